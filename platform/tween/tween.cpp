// Contents:
//   1. Due times, kinds and motion maths
//   2. Records and the system's state: the pool, timing, values, playing, sequences
//   3. The system and its engine hooks
//   4. Handles: tweens and sequences
//   5. Starting animations: the factories, kills and queries

#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace platform {

// ---------------------------------------------------------------------------------------------------
// Due times, kinds and motion maths

namespace {

// Clock sums are rounded, and durations arrive as floats (0.2f is 0.2000000030 s): an animation is due
// when the clock is within the float's own rounding of its end, so it ends on the frame it names. The
// engine's waits use the same rule.
constexpr double kTimeEpsilon = 1e-9;
// One float epsilon below 1, about 0.99999988: a mark of 0.2000000030 shrinks to about 0.19999998,
// so a clock reading 0.2 counts as having reached it.
constexpr double kFloatShort = 1.0 - std::numeric_limits<float>::epsilon();
bool Reached(double time, double mark) { return time + kTimeEpsilon >= mark * kFloatShort; }
// Inside a sequence a part's time is the sequence's time less the part's start, a float too: `slack` is
// that start's own rounding, so a part ends on the frame the whole sequence's clock names.
bool Reached(double time, double mark, double slack) { return Reached(time + slack, mark); }
// The rounding error grows with the size of the number: a start of 10 s gives about 0.0000012 s of
// slack.
double SlackOf(double start) { return start * std::numeric_limits<float>::epsilon(); }

// A step longer than a thousand loops of a sequence skips the loops in between instead of playing them.
constexpr int kMaxLoopsPerStep = 1000;

// The kind decides how the shared fields of a record are read; Capture and Write must agree on
// that for each value.
enum class Kind : uint8_t {
    Move,
    Rotate,
    RotateBy,
    Scale,
    PunchPosition,
    PunchScale,
    PunchRotation,
    Color,
    Fade,
    Fill,
    Anchor,
    Int,
    Float,
    Callback,
    Sequence,
};

glm::vec4 ToVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Color ToColor(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }

// Spherical interpolation; `b` has already been put on a's side, so this is the short way.
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
    // The cosine of half the angle between the two rotations, as both are unit quaternions.
    float c = glm::dot(a, b);
    // For nearly equal rotations the sine below approaches zero and the division would blow up, so
    // a plain blend, normalised again, stands in for it.
    if (c > 0.9995f) return glm::normalize(a * (1.0f - t) + b * t);
    float theta = std::acos(std::clamp(c, -1.0f, 1.0f));
    float s = std::sin(theta);
    return glm::normalize(a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

// The punch offset at time fraction t: `vibrato` swings, shrinking linearly to nothing at the end.
glm::vec3 PunchOffset(const glm::vec3& punch, float t, int vibrato, float elasticity) {
    // Exactly zero at both ends, so a finished punch leaves the target on its start value with no
    // leftover from the sine.
    if (t >= 1.0f || t <= 0.0f) return glm::vec3(0.0f);
    // With vibrato 10, t = 0.025 gives sin(pi/2) = 1, scaled by 0.975 below; t = 0.075 gives -1,
    // scaled by elasticity and then by 0.925.
    float wave = std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(vibrato) * t);
    if (wave < 0.0f) wave *= elasticity;
    return punch * (wave * (1.0f - t));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Records and the system's state

struct TweenPart {
    uint32_t index;
    double start;
};

struct TweenRecord {
    uint32_t generation = 1;
    bool alive = false;
    bool nested = false;
    bool started = false;  // start values read (for a sequence: it has run, and takes no more parts)
    bool unscaled = false;
    Kind kind = Kind::Callback;
    Space space = Space::World;
    uint8_t axes = 7;  // bit 0 x, 1 y, 2 z
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    int loops = 1;
    int vibrato = 10;
    float elasticity = 1.0f;
    float delay = 0.0f;
    double length = 0.0;  // one loop
    ObjectHandle target, link, host;
    void* face = nullptr;  // the target interface (colour, fill, anchored position)
    glm::vec4 from{0.0f}, to{0.0f};
    glm::quat fromRotation{1, 0, 0, 0}, toRotation{1, 0, 0, 0};
    double fromValue = 0.0, toValue = 0.0;  // counters
    double bornGame = 0.0, bornUnscaled = 0.0;
    double last = -1.0;  // the local time it was last brought to
    // The object index: each of target, link and host (roles 0, 1, 2) links the record into the list of
    // records naming that object (links are record index * 4 + role; 0 ends a list), so a kill by
    // object visits only that object's animations. `parent` is the sequence holding it (0 for a root),
    // `serial` the order it was made in, which is also its order in the list of roots.
    uint32_t next[3] = {0, 0, 0}, prev[3] = {0, 0, 0};
    uint32_t parent = 0;
    uint64_t serial = 0;
    // sequences
    std::vector<TweenPart> parts;
    double lastStart = 0.0;
    double position = -1.0;
    long loop = 0;
    TweenCallback onUpdate, onComplete;
    IntCallback onInt;
    FloatCallback onFloat;
};

struct TweenSystem::Impl {
    static constexpr uint32_t kChunk = 256;
    struct RootRef {
        uint32_t index, generation;
    };
    // Identifies the root being run and is handed down to its parts. A part dies only with its
    // root, so checking the root after a callback is enough for the whole tree.
    struct Guard {
        uint32_t index, generation;
    };

    Engine* engine;
    std::vector<std::unique_ptr<TweenRecord[]>> chunks;
    uint32_t count = 1;  // slot 0 is the null handle
    std::vector<uint32_t> freeSlots, pendingFree;
    std::vector<RootRef> roots;
    // By an object's slot in the object table: the first link (see TweenRecord) of the records naming
    // it. Grows only when a higher slot is named.
    std::vector<uint32_t> named;
    uint64_t made = 0;
    struct Match {
        uint64_t serial;
        uint32_t index, generation;
    };
    // Scratch lists of kills by object, one a level deep: a callback run by one may kill by object again.
    std::vector<std::vector<Match>> matchLists;
    size_t killDepth = 0;
    // Entries of `roots` that may have ended or joined a sequence since the list was last compacted.
    size_t staleRoots = 0;
    int busy = 0;
    long animatedFrame = 0;

    // Room for a level's animations is made with the system, before any scene plays: two chunks of
    // records, each with space for a few sequence parts, and the lists that run over them.
    static constexpr uint32_t kReservedChunks = 2;
    static constexpr size_t kPartsEach = 3;
    explicit Impl(Engine& e) : engine(&e), animatedFrame(e.frameCount()) {
        chunks.reserve(16);
        for (uint32_t i = 0; i < kReservedChunks; ++i) AddChunk();
        named.resize(16384, 0);
        matchLists.resize(4);
        for (auto& list : matchLists) list.reserve(64);
        roots.reserve(kReservedChunks * kChunk);
        freeSlots.reserve(kReservedChunks * kChunk);
        pendingFree.reserve(kChunk);
    }
    void AddChunk() {
        chunks.push_back(std::make_unique<TweenRecord[]>(kChunk));
        for (uint32_t i = 0; i < kChunk; ++i) chunks.back()[i].parts.reserve(kPartsEach);
    }

    TweenRecord& At(uint32_t index) { return chunks[index / kChunk][index % kChunk]; }
    TweenRecord* Get(uint32_t index, uint32_t generation) {
        // Slot 0 is refused first, so a default handle resolves to nothing.
        if (index == 0 || index >= count) return nullptr;
        TweenRecord& r = At(index);
        return r.alive && r.generation == generation ? &r : nullptr;
    }
    bool Alive(const Guard& g) { return Get(g.index, g.generation) != nullptr; }

    // --- the pool ---
    uint32_t Alloc() {
        if (!freeSlots.empty()) {
            uint32_t i = freeSlots.back();
            freeSlots.pop_back();
            return i;
        }
        if (count >= chunks.size() * kChunk) AddChunk();
        return count++;
    }
    void Release(uint32_t index) {
        TweenRecord& r = At(index);
        for (const TweenPart& p : r.parts) Release(p.index);
        for (int role = 0; role < 3; ++role) Unname(index, role);
        // Back to a fresh record, keeping the generation and the part list's capacity.
        std::vector<TweenPart> parts = std::move(r.parts);
        parts.clear();
        uint32_t generation = r.generation;
        r = TweenRecord{};
        r.generation = generation;
        r.parts = std::move(parts);
        freeSlots.push_back(index);
    }
    void MarkDead(TweenRecord& r) {
        r.alive = false;
        ++r.generation;
        for (const TweenPart& p : r.parts) MarkDead(At(p.index));
    }
    // Ends a whole tree at once; its memory is reused only after every callback running now has returned.
    void Kill(uint32_t index) {
        TweenRecord& r = At(index);
        if (!r.alive) return;
        MarkDead(r);
        pendingFree.push_back(index);
        ++staleRoots;
        Flush();
    }
    void Flush() {
        if (busy > 0) return;
        for (uint32_t i : pendingFree) Release(i);
        pendingFree.clear();
        // Every walk of the list skips ended entries, so it is compacted only once they are half of it:
        // a kill costs the same with a thousand animations alive as with ten.
        if (staleRoots * 2 < roots.size()) return;
        std::erase_if(roots, [&](const RootRef& ref) {
            TweenRecord* r = Get(ref.index, ref.generation);
            return !r || r->nested;
        });
        staleRoots = 0;
    }

    TweenRecord& Make(Kind kind, uint32_t& index, const Object* target = nullptr) {
        index = Alloc();
        TweenRecord& r = At(index);
        r.alive = true;
        r.kind = kind;
        r.serial = ++made;
        r.bornGame = engine->frameTime();
        r.bornUnscaled = engine->unscaledTime();
        if (target) {
            r.target = target->handle();
            if (auto* c = dynamic_cast<const Component*>(target)) r.host = c->gameObject()->handle();
            Name(index, 0);
            Name(index, 2);
        }
        roots.push_back({index, r.generation});
        return r;
    }

    // Counts from now again and reads its start values afresh, as a record just made would.
    void Restart(TweenRecord& r) {
        // Clearing this makes Goto call Capture again, so the animation sets off from wherever the
        // target is then. The delay is kept and runs again, since the birth times move to now.
        r.started = false;
        r.last = -1.0;
        r.bornGame = engine->frameTime();
        r.bornUnscaled = engine->unscaledTime();
    }

    // --- the object index ---
    static ObjectHandle& Named(TweenRecord& r, int role) { return role == 0 ? r.target : role == 1 ? r.link : r.host; }
    void Name(uint32_t index, int role) {
        TweenRecord& r = At(index);
        const ObjectHandle h = Named(r, role);
        if (h.index == 0) return;
        if (h.index >= named.size()) named.resize(std::max<size_t>(h.index + 1, named.size() * 2), 0);
        const uint32_t self = index * 4 + static_cast<uint32_t>(role), head = named[h.index];
        r.next[role] = head;
        r.prev[role] = 0;
        if (head) At(head / 4).prev[head % 4] = self;
        named[h.index] = self;
    }
    void Unname(uint32_t index, int role) {
        TweenRecord& r = At(index);
        const ObjectHandle h = Named(r, role);
        if (h.index == 0) return;
        const uint32_t before = r.prev[role], after = r.next[role];
        if (before)
            At(before / 4).next[before % 4] = after;
        else
            named[h.index] = after;
        if (after) At(after / 4).prev[after % 4] = before;
        r.next[role] = r.prev[role] = 0;
    }
    // The live roots of every tree naming `h` (as target, link or host of any of its records), in the
    // order of the list of roots.
    void RootsNaming(ObjectHandle h, std::vector<Match>& matches) {
        matches.clear();
        if (h.index == 0 || h.index >= named.size()) return;
        for (uint32_t link = named[h.index]; link; link = At(link / 4).next[link % 4]) {
            TweenRecord& x = At(link / 4);
            if (!(Named(x, static_cast<int>(link % 4)) == h)) continue;  // an earlier object in that slot
            uint32_t top = link / 4;
            while (At(top).parent) top = At(top).parent;
            TweenRecord& root = At(top);
            if (!root.alive || root.nested) continue;
            matches.push_back({root.serial, top, root.generation});
        }
        std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.serial < b.serial; });
        matches.erase(std::unique(matches.begin(), matches.end(),
                                  [](const Match& a, const Match& b) { return a.index == b.index; }),
                      matches.end());
    }

    // --- checks over a tree ---
    bool TreeAlive(const TweenRecord& r) {
        if (r.target.index && !ObjectTable::Resolve(r.target)) return false;
        if (r.link.index && !ObjectTable::Resolve(r.link)) return false;
        for (const TweenPart& p : r.parts)
            if (!TreeAlive(At(p.index))) return false;
        return true;
    }

    // --- timing ---
    static int LoopCount(const TweenRecord& r) {
        // An endless part counts as a single loop, otherwise its sequence would have no finite
        // length; so does an endless animation of zero length, which has no loops to tell apart.
        if (r.loops < 0) return r.nested || r.length <= 0.0 ? 1 : -1;
        return std::max(1, r.loops);
    }
    static double EndOf(const TweenRecord& r) {
        // The delay is counted once, not per loop: 0.5 s of delay and 3 loops of 2 s end at 6.5 s.
        // An endless root gives infinity, which Reached never reports as reached.
        int n = LoopCount(r);
        return n < 0 ? std::numeric_limits<double>::infinity() : r.delay + n * r.length;
    }
    // Where `in` seconds after the delay fall: loop number, time within it, and whether that is the end.
    static void Locate(const TweenRecord& r, double in, long& loop, double& inLoop, bool& atEnd, double slack = 0.0) {
        int n = LoopCount(r);
        // Zero length has nothing to divide by: it is at its end as soon as its delay is over.
        if (r.length <= 0.0) {
            loop = 0;
            inLoop = 0.0;
            atEnd = true;
            return;
        }
        // With 2 s loops, 3 s falls in loop 1 (counted from 0) at 1 s.
        double k = std::floor(in / r.length);
        double rest = in - k * r.length;
        // A time just short of a boundary, such as 1.9999999 s of 2 s, is moved on to the start of
        // the next loop instead of staying at the tail of this one.
        if (Reached(rest, r.length, slack)) {
            k += 1.0;
            rest = 0.0;
        }
        // Past the last loop the answer is the full length of that loop, not the start of one that
        // does not exist. For 3 loops of 2 s, 6 s gives loop 2 at 2 s, so the final value is
        // written.
        if (n >= 0 && k >= n) {
            loop = n - 1;
            inLoop = r.length;
            atEnd = true;
        } else {
            loop = static_cast<long>(k);
            inLoop = std::max(0.0, rest);
            atEnd = false;
        }
    }

    // --- values ---
    Transform* TargetTransform(const TweenRecord& r) { return static_cast<Transform*>(ObjectTable::Resolve(r.target)); }

    // Reads the start values. False when the target is gone (the tree has been ended).
    bool Capture(const Guard& g, TweenRecord& r) {
        // These have no object to read from: counters were given their start value when made, and
        // a sequence's parts capture for themselves.
        if (r.kind == Kind::Int || r.kind == Kind::Float || r.kind == Kind::Callback || r.kind == Kind::Sequence)
            return true;
        if (!ObjectTable::Resolve(r.target)) {
            // The guard names the root, so a missing target in one part ends the entire tree.
            Kill(g.index);
            return false;
        }
        switch (r.kind) {
            case Kind::Move: {
                Transform* t = TargetTransform(r);
                r.from = glm::vec4(r.space == Space::World ? t->position() : t->localPosition(), 0.0f);
                break;
            }
            case Kind::Rotate: {
                Transform* t = TargetTransform(r);
                r.fromRotation = r.space == Space::World ? t->rotation() : t->localRotation();
                // q and -q are the same rotation; choosing the sign nearer to the start makes
                // Slerp take the shorter arc.
                if (glm::dot(r.fromRotation, r.toRotation) < 0.0f) r.toRotation = -r.toRotation;
                break;
            }
            case Kind::RotateBy:
                r.from = glm::vec4(0.0f);  // x: the angle applied so far
                break;
            case Kind::Scale:
            case Kind::PunchScale:
                r.from = glm::vec4(TargetTransform(r)->localScale(), 0.0f);
                break;
            case Kind::PunchPosition:
                r.from = glm::vec4(TargetTransform(r)->localPosition(), 0.0f);
                break;
            case Kind::PunchRotation:
                r.fromRotation = TargetTransform(r)->localRotation();
                break;
            case Kind::Color:
            case Kind::Fade:
                r.from = ToVec(static_cast<ColorTarget*>(r.face)->GetColor());
                break;
            case Kind::Fill:
                r.from.x = static_cast<FillTarget*>(r.face)->GetFill();
                break;
            case Kind::Anchor: {
                glm::vec2 p = static_cast<AnchoredTarget*>(r.face)->GetAnchoredPosition();
                r.from = glm::vec4(p, 0.0f, 0.0f);
                break;
            }
            default:
                break;
        }
        return true;
    }

    // Writes the value at eased fraction e. False when the tree has ended (target gone, or a callback
    // ended it).
    bool Write(const Guard& g, TweenRecord& r, float e) {
        // Counters come first because they have no target to check. Their callback may end this
        // very animation, hence the Alive result.
        switch (r.kind) {
            case Kind::Int: {
                double v = r.fromValue + (r.toValue - r.fromValue) * static_cast<double>(e);
                // At the end the exact goal is passed on, free of rounding. Before it the nearest
                // integer is used: from 0 to 10 at e = 0.26 gives 2.6, reported as 3.
                int value = e == 1.0f ? static_cast<int>(r.toValue) : static_cast<int>(std::lround(v));
                if (r.onInt) r.onInt(value);
                return Alive(g);
            }
            case Kind::Float: {
                double v = e == 1.0f ? r.toValue : r.fromValue + (r.toValue - r.fromValue) * static_cast<double>(e);
                if (r.onFloat) r.onFloat(static_cast<float>(v));
                return Alive(g);
            }
            case Kind::Callback:
            case Kind::Sequence:
                return true;
            default:
                break;
        }
        // Checked again on each write: a callback run earlier in the same step may have destroyed
        // the object since TreeAlive looked.
        if (!ObjectTable::Resolve(r.target)) {
            Kill(g.index);
            return false;
        }
        switch (r.kind) {
            case Kind::Move: {
                Transform* t = TargetTransform(r);
                // Starting from the current position and replacing only the chosen axes lets a
                // MoveX and a MoveY run on one object together.
                glm::vec3 now = r.space == Space::World ? t->position() : t->localPosition();
                glm::vec3 v = glm::mix(glm::vec3(r.from), glm::vec3(r.to), e);
                for (int a = 0; a < 3; ++a)
                    if (r.axes & (1 << a)) now[a] = v[a];
                if (r.space == Space::World)
                    t->SetPosition(now);
                else
                    t->SetLocalPosition(now);
                break;
            }
            case Kind::Rotate: {
                Transform* t = TargetTransform(r);
                glm::quat q = Slerp(r.fromRotation, r.toRotation, e);
                if (r.space == Space::World)
                    t->SetRotation(q);
                else
                    t->SetLocalRotation(q);
                break;
            }
            case Kind::RotateBy: {
                // Applied as the change since the last frame, so turns added to one object at the same
                // time add up instead of the last one overwriting the others.
                Transform* t = TargetTransform(r);
                // For 90 degrees, e going from 0.25 to 0.5 adds 22.5. When a restarting loop goes
                // from e = 1 to 0.1, the difference is -81, which turns back to 9 degrees.
                const float angle = r.to.w * e;
                // The world turn is multiplied on the left and the local one on the right, so the
                // axis is read in parent-independent or in the object's own directions.
                glm::quat turn = glm::angleAxis(glm::radians(angle - r.from.x), glm::vec3(r.to));
                r.from.x = angle;
                if (r.space == Space::World)
                    t->SetRotation(turn * t->rotation());
                else
                    t->SetLocalRotation(t->localRotation() * turn);
                break;
            }
            case Kind::Scale:
                TargetTransform(r)->SetLocalScale(glm::mix(glm::vec3(r.from), glm::vec3(r.to), e));
                break;
            case Kind::PunchPosition:
                // `to` is the size of the swing, not a destination, and the offset is zero at the
                // end, so the target comes back to where it started.
                TargetTransform(r)->SetLocalPosition(glm::vec3(r.from) +
                                                     PunchOffset(glm::vec3(r.to), e, r.vibrato, r.elasticity));
                break;
            case Kind::PunchScale:
                TargetTransform(r)->SetLocalScale(glm::vec3(r.from) +
                                                  PunchOffset(glm::vec3(r.to), e, r.vibrato, r.elasticity));
                break;
            case Kind::PunchRotation:
                TargetTransform(r)->SetLocalRotation(
                    r.fromRotation * EulerToQuat(PunchOffset(glm::vec3(r.to), e, r.vibrato, r.elasticity)));
                break;
            case Kind::Color:
                static_cast<ColorTarget*>(r.face)->SetColor(ToColor(glm::mix(r.from, r.to, e)));
                break;
            case Kind::Fade: {
                auto* face = static_cast<ColorTarget*>(r.face);
                // The colour is read afresh on each write, so a colour change made by something
                // else during the fade survives, apart from its alpha.
                Color c = face->GetColor();
                c.a = r.from.w + (r.to.w - r.from.w) * e;
                face->SetColor(c);
                break;
            }
            case Kind::Fill:
                static_cast<FillTarget*>(r.face)->SetFill(r.from.x + (r.to.x - r.from.x) * e);
                break;
            case Kind::Anchor: {
                auto* face = static_cast<AnchoredTarget*>(r.face);
                glm::vec2 now = face->GetAnchoredPosition();
                glm::vec2 v = glm::mix(glm::vec2(r.from), glm::vec2(r.to), e);
                // Bit 0 is x and bit 1 is y; the other coordinate goes back as it was just read.
                if (r.axes & 1) now.x = v.x;
                if (r.axes & 2) now.y = v.y;
                face->SetAnchoredPosition(now);
                break;
            }
            default:
                break;
        }
        return true;
    }

    // --- playing ---
    // Brings r (the root of g, or a part of it) to `local` seconds after its own start, delay included.
    bool Goto(const Guard& g, TweenRecord& r, double local, bool fire, double slack = 0.0) {
        // Kept for the completion test below, which needs to know on which side of the end the
        // previous step was.
        double previous = r.last;
        r.last = local;
        if (!Reached(local, r.delay, slack)) {
            // Before its start: a part a sequence has gone back over returns to its start values.
            if (r.started) return Apply(g, r, 0, 0.0, slack);
            // Still waiting for its delay: nothing is captured, so the target may be moved freely
            // until then.
            return true;
        }
        // Start values are read on the first step that reaches the end of the delay, not when the
        // animation was made, so a part begins from what earlier parts left behind.
        if (!r.started) {
            if (!Capture(g, r)) return false;
            r.started = true;
        }
        long loop;
        double inLoop;
        bool atEnd;
        // The delay is a float as well, and subtracting it adds its own rounding to what the
        // caller already allows for.
        const double inner = slack + SlackOf(r.delay);
        Locate(r, std::max(0.0, local - r.delay), loop, inLoop, atEnd, inner);
        if (!Apply(g, r, loop, inLoop, inner)) return false;
        if (fire && r.onUpdate) {
            r.onUpdate();
            // The record's memory is still there after the callback, as Run is only reached with
            // `busy` raised; it may have ended, though, and must not be played further.
            if (!Alive(g)) return false;
        }
        // A part's completion; a root's is run by Finish once it is off the books.
        if (fire && r.nested && atEnd && !Reached(previous, EndOf(r), slack) && r.onComplete) {
            // Runs on the step that crosses the end, not on later ones: by then the previous time
            // is past the end too. A callback part has zero length, so its call happens here when
            // the playhead gets to it.
            r.onComplete();
            if (!Alive(g)) return false;
        }
        return true;
    }

    bool Apply(const Guard& g, TweenRecord& r, long loop, double inLoop, double slack) {
        if (r.kind == Kind::Sequence) return SequenceTo(g, r, loop, inLoop, slack);
        // A zero-length animation jumps straight to its goal.
        double fraction = r.length > 0.0 ? std::clamp(inLoop / r.length, 0.0, 1.0) : 1.0;
        // Odd loops are mirrored before easing, so the way back retraces the same curve: in loop
        // 1, 0.5 s of 2 s gives 0.25, mirrored to 0.75.
        if (r.loopType == LoopType::Yoyo && (loop & 1)) fraction = 1.0 - fraction;
        return Write(g, r, Evaluate(r.ease, static_cast<float>(fraction)));
    }

    bool SequenceTo(const Guard& g, TweenRecord& r, long loop, double inLoop, double slack) {
        const bool yoyo = r.loopType == LoopType::Yoyo;
        int crossed = 0;
        // Loops are played out one at a time, so a long frame that spans several still runs the
        // callbacks of each.
        while (r.loop < loop) {
            // Finish the loop it is in, then start the next from the start values.
            bool backward = yoyo && (r.loop & 1);
            // Going back aims at -1, not 0, so that even a part at 0 s ends up before its start
            // and counts as unplayed on the next forward pass.
            if (!Move(g, r, backward ? -1.0 : r.length, true, slack)) return false;
            ++r.loop;
            if (!yoyo) {
                // The rewind is silent: it puts back start values and must not run callbacks.
                if (!Move(g, r, -1.0, false, slack)) return false;
                ForgetPlayed(r);
            }
            // The playhead stays where the last played loop left it, and the Move after this loop
            // takes it to its target.
            if (++crossed >= kMaxLoopsPerStep) {
                r.loop = loop;
                break;
            }
        }
        if (r.loop > loop) r.loop = loop;  // a parent playing backward
        // In a backward loop the playhead falls: with a length of 4 s, 1 s into loop 1 is position
        // 3.
        double target = yoyo && (loop & 1) ? r.length - inLoop : inLoop;
        return Move(g, r, target, true, slack);
    }

    // After a restart every part plays (and calls back) afresh; its start values stay.
    void ForgetPlayed(TweenRecord& r) {
        // Only the progress marks are cleared. `started` stays set, so Capture is not repeated and
        // each loop begins from the same values as the first.
        for (const TweenPart& p : r.parts) {
            TweenRecord& c = At(p.index);
            c.last = -1.0;
            if (c.kind == Kind::Sequence) {
                c.position = -1.0;
                c.loop = 0;
                ForgetPlayed(c);
            }
        }
        r.position = -1.0;
    }

    // Moves a sequence's playhead. Forward: parts in start order, up to the ones not begun yet. Backward:
    // the reverse, so the earliest part writes last and its start values are what remain.
    bool Move(const Guard& g, TweenRecord& r, double to, bool fire, double slack) {
        double from = r.position;
        r.position = to;
        // The direction follows from the old playhead alone; an equal position counts as forward.
        if (to >= from) {
            for (size_t i = 0; i < r.parts.size(); ++i) {
                TweenPart p = r.parts[i];
                // Parts are sorted by start, so none after this one can have begun.
                if (!Reached(to, p.start, slack)) break;
                TweenRecord& c = At(p.index);
                double s = slack + SlackOf(p.start), end = EndOf(c), local = to - p.start;
                // Skipped only if it was past its end before as well as now. A part ending at 1 s
                // still gets its final value when a frame jumps from 0.9 to 1.3, and from the next
                // frame on it leaves its target alone.
                if (Reached(c.last, end, s) && Reached(local, end, s)) continue;  // done with already
                if (!Goto(g, c, local, fire, s)) return false;
            }
        } else {
            // Take moves 0 to 1 and then 1 to 5 on one object: the later part writes 1 first and
            // the earlier one then writes 0, the true beginning.
            for (size_t i = r.parts.size(); i-- > 0;) {
                TweenPart p = r.parts[i];
                TweenRecord& c = At(p.index);
                // A part that never captured start values has nothing to put back.
                if (!c.started) continue;
                double s = slack + SlackOf(p.start), end = EndOf(c), local = to - p.start;
                if (!Reached(c.last, c.delay, s) && !Reached(local, c.delay, s)) continue;  // at its start already
                if (Reached(c.last, end, s) && Reached(local, end, s)) continue;
                // Going backward fires no callbacks, whatever the caller passed.
                if (!Goto(g, c, local, false, s)) return false;
            }
        }
        return true;
    }

    // Runs a root to `local`; ends it when that is its end.
    void Run(uint32_t index, double local) {
        TweenRecord& r = At(index);
        Guard g{index, r.generation};
        if (!TreeAlive(r)) {
            Kill(index);
            return;
        }
        // A sequence still before its first part (a stagger's leading interval) only moves its clock:
        // what Goto would do there, without the walk.
        if (r.kind == Kind::Sequence && r.started && r.loop == 0 && r.delay == 0.0f && !r.onUpdate &&
            !r.parts.empty() && local >= 0.0 && local < r.length && !Reached(local, r.parts[0].start)) {
            r.last = local;
            r.position = local;
            return;
        }
        // Most animations are one loop without delay or per-frame callback: what Goto, Locate and Apply
        // work out for them, in the same arithmetic, without their generality.
        if (r.kind != Kind::Sequence && r.delay == 0.0f && (r.loops == 1 || r.loops == 0) && !r.onUpdate &&
            r.length > 0.0 && local >= 0.0) {
            const bool done = Reached(local, r.length);
            if (done) local = r.length;
            r.last = local;
            if (!r.started) {
                if (!Capture(g, r)) return;
                r.started = true;
            }
            const double q = local / r.length;
            double k = q < 1.0 ? 0.0 : std::floor(q);
            double rest = local - k * r.length;
            if (Reached(rest, r.length)) {
                k += 1.0;
                rest = 0.0;
            }
            const double inLoop = k >= 1.0 ? r.length : std::max(0.0, rest);
            const double fraction = std::clamp(inLoop / r.length, 0.0, 1.0);
            if (!Write(g, r, Evaluate(r.ease, static_cast<float>(fraction)))) return;
            if (done) Finish(g);
            return;
        }
        double end = EndOf(r);
        bool done = Reached(local, end);
        if (done) local = end;
        if (!Goto(g, r, local, true)) return;
        if (done) Finish(g);
    }

    void Finish(const Guard& g) {
        TweenRecord& r = At(g.index);
        // Off the books first: during OnComplete the handle reads inactive and a kill cannot reach it.
        MarkDead(r);
        pendingFree.push_back(g.index);
        ++staleRoots;
        // The callback about to run is stored in this record, so the slot must not be released
        // before it returns.
        ++busy;
        if (r.onComplete) r.onComplete();
        --busy;
        Flush();
    }

    void Complete(uint32_t index) {
        TweenRecord& r = At(index);
        // The infinite end has to be replaced by a finite one before Run can reach it.
        if (r.loops < 0) {
            // An endless one completes the loop it is in.
            double now = r.unscaled ? engine->unscaledTime() : engine->frameTime();
            double in = now - (r.unscaled ? r.bornUnscaled : r.bornGame) - r.delay;
            long loop = 0;
            double inLoop;
            bool atEnd;
            if (in > 0.0) Locate(r, in, loop, inLoop, atEnd);
            // With 2 s loops and 5 s played, the current loop is 2, so the count becomes 3 and the
            // end falls at 6 s. Still in its delay, it gets one loop.
            r.loops = static_cast<int>(std::min<long>(loop + 1, std::numeric_limits<int>::max()));
        }
        ++busy;
        // Going through Run plays everything that is left: uncaptured start values are read, the
        // callbacks of remaining parts fire, and OnComplete comes last.
        Run(index, EndOf(r));
        --busy;
        Flush();
    }

    template <class Match>
    int KillWhere(Match match, bool complete) {
        int n = 0;
        ++busy;
        // The size is taken beforehand, so animations started by completion callbacks are not
        // caught by the same call.
        const size_t size = roots.size();
        for (size_t i = 0; i < size; ++i) {
            // A copy, because a callback that starts an animation may reallocate the list.
            RootRef ref = roots[i];
            TweenRecord* r = Get(ref.index, ref.generation);
            if (!r || r->nested || !match(*r)) continue;
            ++n;
            if (complete)
                Complete(ref.index);
            else
                Kill(ref.index);
        }
        --busy;
        Flush();
        return n;
    }

    void Advance(const Clock& clock) {
        ++busy;
        // Animations started by callbacks during this walk join it (at 0 s); none is dropped from the list
        // while it runs.
        for (size_t i = 0; i < roots.size(); ++i) {
            RootRef ref = roots[i];
            TweenRecord* r = Get(ref.index, ref.generation);
            if (!r || r->nested) continue;
            // Derived from the birth time on every frame rather than summed up, so no error
            // accumulates. One made during this walk has a birth time of now.
            double local = r->unscaled ? clock.unscaledTime - r->bornUnscaled : clock.gameTime - r->bornGame;
            Run(ref.index, local);
        }
        --busy;
        Flush();
    }

    // --- sequences ---
    TweenRecord* OpenSequence(uint32_t index, uint32_t generation) {
        TweenRecord* s = Get(index, generation);
        if (!s || s->kind != Kind::Sequence) return nullptr;
        if (s->started || s->nested) {
            Log::Error("Sequence: parts can only be added in the frame the sequence was made in, before it runs");
            return nullptr;
        }
        return s;
    }
    void Place(uint32_t seqIndex, uint32_t partIndex, double start) {
        TweenRecord& s = At(seqIndex);
        TweenRecord& p = At(partIndex);
        p.nested = true;
        p.parent = seqIndex;
        ++staleRoots;
        auto at = std::upper_bound(s.parts.begin(), s.parts.end(), start,
                                   [](double t, const TweenPart& q) { return t < q.start; });
        s.parts.insert(at, TweenPart{partIndex, start});
        s.lastStart = start;
        s.length = std::max(s.length, start + EndOf(p));
    }
    // mode 0 appends, 1 joins, 2 inserts at `at`.
    void Add(uint32_t seqIndex, uint32_t seqGeneration, uint32_t pi, uint32_t partGeneration, int mode, double at) {
        TweenRecord* s = OpenSequence(seqIndex, seqGeneration);
        if (!s) return;
        TweenRecord* p = Get(pi, partGeneration);
        if (!p) return;
        if (p == s || p->nested || p->started) {
            Log::Error("Sequence: a part must be a fresh animation that is in no sequence yet and has not run");
            return;
        }
        double start = mode == 0 ? s->length : mode == 1 ? s->lastStart : std::max(0.0, at);
        Place(seqIndex, pi, start);
    }
};

// ---------------------------------------------------------------------------------------------------
// The system and its engine hooks

TweenSystem::TweenSystem(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
// Defined here, where Impl is a complete type, as unique_ptr needs it to delete the object.
TweenSystem::~TweenSystem() = default;

// Creates the system on first use; later calls for the same engine find the registered one.
TweenSystem& TweenSystem::Of(Engine& engine) {
    if (auto* s = engine.System<TweenSystem>()) return *s;
    return engine.AddSystem(std::make_unique<TweenSystem>(engine), SystemOrder::Tweens);
}

void TweenSystem::Animate(const FrameInfo& frame) {
    impl_->animatedFrame = frame.frame;
    // Animations run on the engine's clock itself (not on summed frame lengths), so they cannot drift.
    Advance({impl_->engine->frameTime(), impl_->engine->unscaledTime()});
}

void TweenSystem::SceneLoaded(Scene& /*scene*/) {
    // The object index covers every slot the object table has made room for, so naming an object made
    // in play (a crowd member, a floating text) never grows it.
    const size_t slots = ObjectTable::SlotCapacity();
    if (impl_->named.size() < slots) impl_->named.resize(slots, 0);
}

void TweenSystem::SceneUnloading(Scene& /*scene*/) {
    // The old scene's animations go with it, counters and callbacks included: what they would call is
    // about to be destroyed.
    impl_->KillWhere([](const TweenRecord&) { return true; }, false);
}

void TweenSystem::Advance(const Clock& clock) { impl_->Advance(clock); }

long TweenSystem::animatedFrame() const { return impl_->animatedFrame; }

// A sequence counts as one however many parts it has, and animations waiting for their delay are
// included.
int TweenSystem::activeCount() const {
    int n = 0;
    for (const auto& ref : impl_->roots) {
        TweenRecord* r = impl_->Get(ref.index, ref.generation);
        if (r && !r->nested) ++n;
    }
    return n;
}

// Slots ever handed out, less the null one. Freed slots are reused, but the number does not go
// down.
size_t TweenSystem::pooledCount() const { return impl_->count - 1; }

// ---------------------------------------------------------------------------------------------------
// Handles

namespace {
// Looks without creating, so using a handle after the engine is gone does nothing.
TweenSystem* CurrentSystemOrNull() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? engine->System<TweenSystem>() : nullptr;
}
}  // namespace

// Leaves the calling method early when the handle is stale, which makes calls on an ended
// animation harmless no-ops; otherwise it defines `system` and `r` for the lines after it.
#define FLIPCROWD_TWEEN_RECORD(result)                        \
    TweenSystem* system = CurrentSystemOrNull();              \
    if (!system) return result;                               \
    TweenRecord* r = system->impl_->Get(index_, generation_); \
    if (!r) return result

bool Tween::IsActive() const {
    TweenSystem* system = CurrentSystemOrNull();
    return system && system->impl_->Get(index_, generation_) != nullptr;
}

Tween& Tween::SetEase(Ease ease) {
    FLIPCROWD_TWEEN_RECORD(*this);
    r->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    FLIPCROWD_TWEEN_RECORD(*this);
    // Written so that NaN fails the comparison and becomes 0 along with negative delays.
    r->delay = seconds > 0.0f ? seconds : 0.0f;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    FLIPCROWD_TWEEN_RECORD(*this);
    // Stored as given: LoopCount reads a negative number as endless and 0 as one loop.
    r->loops = loops;
    r->loopType = type;
    return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
    FLIPCROWD_TWEEN_RECORD(*this);
    r->unscaled = unscaledTime;
    return *this;
}

Tween& Tween::SetLink(const Object* link) {
    FLIPCROWD_TWEEN_RECORD(*this);
    system->impl_->Unname(index_, 1);
    r->link = link ? link->handle() : ObjectHandle{};
    system->impl_->Name(index_, 1);
    return *this;
}

Tween& Tween::OnUpdate(TweenCallback callback) {
    FLIPCROWD_TWEEN_RECORD(*this);
    r->onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(TweenCallback callback) {
    FLIPCROWD_TWEEN_RECORD(*this);
    r->onComplete = std::move(callback);
    return *this;
}

void Tween::Kill(bool complete) {
    FLIPCROWD_TWEEN_RECORD();
    // The sequence refers to its parts by slot, so freeing one on its own would leave it pointing
    // at a slot that another animation may take over.
    if (r->nested) {
        Log::Error("Tween::Kill on a part of a sequence: kill or complete the sequence instead");
        return;
    }
    // Completing writes the final value and runs OnComplete; a plain kill does neither and leaves
    // the target as it is.
    if (complete)
        system->impl_->Complete(index_);
    else
        system->impl_->Kill(index_);
}

bool Tween::RestartTo(const glm::vec3& to) {
    FLIPCROWD_TWEEN_RECORD(false);
    // These are the kinds whose goal is a plain vector. False means nothing was changed; on
    // success duration, ease, axes and callbacks are kept.
    if (r->nested || (r->kind != Kind::Move && r->kind != Kind::Scale)) return false;
    r->to = glm::vec4(to, 0.0f);
    system->impl_->Restart(*r);
    return true;
}

bool Tween::RestartTo(const glm::quat& to) {
    FLIPCROWD_TWEEN_RECORD(false);
    if (r->nested || r->kind != Kind::Rotate) return false;
    // Capture picks the sign that gives the shorter way when the start is read again.
    r->toRotation = glm::normalize(to);
    system->impl_->Restart(*r);
    return true;
}

bool Tween::RestartTo(float from, float to) {
    FLIPCROWD_TWEEN_RECORD(false);
    if (r->nested || r->kind != Kind::Float) return false;
    r->fromValue = from;
    r->toValue = to;
    system->impl_->Restart(*r);
    return true;
}

bool Tween::RestartTo(int from, int to) {
    FLIPCROWD_TWEEN_RECORD(false);
    if (r->nested || r->kind != Kind::Int) return false;
    r->fromValue = from;
    r->toValue = to;
    system->impl_->Restart(*r);
    return true;
}

float Tween::Duration() const {
    FLIPCROWD_TWEEN_RECORD(0.0f);
    // The length of one loop without the delay; for a sequence it grows as parts are added.
    return static_cast<float>(r->length);
}

Sequence& Sequence::Append(Tween part) {
    if (TweenSystem* s = CurrentSystemOrNull())
        s->impl_->Add(index_, generation_, part.index_, part.generation_, 0, 0.0);
    return *this;
}

Sequence& Sequence::Join(Tween part) {
    if (TweenSystem* s = CurrentSystemOrNull())
        s->impl_->Add(index_, generation_, part.index_, part.generation_, 1, 0.0);
    return *this;
}

Sequence& Sequence::Insert(float atSeconds, Tween part) {
    // A negative time is raised to 0 in Add.
    if (TweenSystem* s = CurrentSystemOrNull())
        s->impl_->Add(index_, generation_, part.index_, part.generation_, 2, atSeconds);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    TweenSystem* system = CurrentSystemOrNull();
    if (!system) return *this;
    if (TweenRecord* s = system->impl_->OpenSequence(index_, generation_)) {
        // The interval counts as the latest thing placed: after adding 1 s to a 2 s sequence, Join
        // starts at 2 and Append at 3.
        s->lastStart = s->length;
        s->length += std::max(0.0f, seconds);
    }
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    TweenSystem* system = CurrentSystemOrNull();
    if (!system) return *this;
    if (TweenRecord* s = system->impl_->OpenSequence(index_, generation_)) {
        double d = std::max(0.0f, seconds);
        // Every start moves by the same amount, so the list stays sorted.
        for (TweenPart& p : s->parts) p.start += d;
        s->length += d;
        s->lastStart += d;
    }
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
    TweenSystem* system = CurrentSystemOrNull();
    if (!system) return *this;
    TweenRecord* s = system->impl_->OpenSequence(index_, generation_);
    // At the present end, so parts appended afterwards follow the callback.
    if (s) InsertCallback(static_cast<float>(s->length), std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, TweenCallback callback) {
    TweenSystem* system = CurrentSystemOrNull();
    if (!system) return *this;
    auto& impl = *system->impl_;
    if (!impl.OpenSequence(index_, generation_)) return *this;
    uint32_t ci;
    TweenRecord& c = impl.Make(Kind::Callback, ci);
    c.onComplete = std::move(callback);
    // Make may have grown the pool; the sequence's record has not moved (records live in fixed chunks).
    impl.Place(index_, ci, std::max(0.0f, atSeconds));
    return *this;
}

#undef FLIPCROWD_TWEEN_RECORD

// ---------------------------------------------------------------------------------------------------
// Starting animations

namespace {

// Zero, negative and NaN durations all become 0, an animation that reaches its goal the first time
// it is played.
double Seconds(float duration) { return duration > 0.0f ? static_cast<double>(duration) : 0.0; }

}  // namespace

// The factories below share one shape: refuse a missing target, make the record, set what it aims at.
#define FLIPCROWD_TWEEN_START(kind, targetObject)                                       \
    if (!(targetObject)) {                                                              \
        Log::Error("Tweens: an animation was started without a target; it is skipped"); \
        return Tween{};                                                                 \
    }                                                                                   \
    TweenSystem& system = TweenSystem::Current();                                       \
    uint32_t index;                                                                     \
    TweenRecord& r = system.impl_->Make(kind, index, targetObject);                     \
    r.length = Seconds(duration)

Tween Tweens::Move(Transform* target, const glm::vec3& to, float duration, Space space) {
    FLIPCROWD_TWEEN_START(Kind::Move, target);
    r.to = glm::vec4(to, 0.0f);
    r.space = space;
    return Tween(index, r.generation);
}

Tween Tweens::MoveX(Transform* target, float to, float duration, Space space) {
    FLIPCROWD_TWEEN_START(Kind::Move, target);
    r.to.x = to;
    // Only bit 0 is set, so the zeros left in to.y and to.z are not written.
    r.axes = 1;
    r.space = space;
    return Tween(index, r.generation);
}

Tween Tweens::MoveY(Transform* target, float to, float duration, Space space) {
    FLIPCROWD_TWEEN_START(Kind::Move, target);
    r.to.y = to;
    r.axes = 2;
    r.space = space;
    return Tween(index, r.generation);
}

Tween Tweens::MoveZ(Transform* target, float to, float duration, Space space) {
    FLIPCROWD_TWEEN_START(Kind::Move, target);
    r.to.z = to;
    r.axes = 4;
    r.space = space;
    return Tween(index, r.generation);
}

// As a quaternion the goal loses its number of turns and the shorter way is taken: 270 degrees
// about one axis from rest turns 90 the other way. RotateBy keeps the full angle.
Tween Tweens::Rotate(Transform* target, const glm::vec3& toEulerDegrees, float duration, Space space) {
    return Rotate(target, EulerToQuat(toEulerDegrees), duration, space);
}

Tween Tweens::Rotate(Transform* target, const glm::quat& to, float duration, Space space) {
    FLIPCROWD_TWEEN_START(Kind::Rotate, target);
    r.toRotation = glm::normalize(to);
    r.space = space;
    return Tween(index, r.generation);
}

Tween Tweens::RotateBy(Transform* target, const glm::vec3& axis, float degrees, float duration, Space space) {
    FLIPCROWD_TWEEN_START(Kind::RotateBy, target);
    float len = glm::length(axis);
    // An axis of zero length cannot be normalised, so z stands in for it.
    r.to = glm::vec4(len > 0.0f ? axis / len : glm::vec3(0, 0, 1), degrees);
    r.space = space;
    return Tween(index, r.generation);
}

Tween Tweens::Scale(Transform* target, const glm::vec3& to, float duration) {
    FLIPCROWD_TWEEN_START(Kind::Scale, target);
    r.to = glm::vec4(to, 0.0f);
    return Tween(index, r.generation);
}

namespace {
void SetPunch(TweenRecord& r, const glm::vec3& punch, int vibrato, float elasticity) {
    r.to = glm::vec4(punch, 0.0f);
    // With 0 swings the sine would be zero throughout and the punch would not show.
    r.vibrato = std::max(1, vibrato);
    // At 0 the target swings only along the punch; at 1 it swings equally far to the other side.
    r.elasticity = std::clamp(elasticity, 0.0f, 1.0f);
}
}  // namespace

Tween Tweens::PunchPosition(Transform* target, const glm::vec3& punch, float duration, int vibrato, float elasticity) {
    FLIPCROWD_TWEEN_START(Kind::PunchPosition, target);
    SetPunch(r, punch, vibrato, elasticity);
    return Tween(index, r.generation);
}

Tween Tweens::PunchScale(Transform* target, const glm::vec3& punch, float duration, int vibrato, float elasticity) {
    FLIPCROWD_TWEEN_START(Kind::PunchScale, target);
    SetPunch(r, punch, vibrato, elasticity);
    return Tween(index, r.generation);
}

Tween Tweens::PunchRotation(Transform* target, const glm::vec3& punchDegrees, float duration, int vibrato,
                            float elasticity) {
    FLIPCROWD_TWEEN_START(Kind::PunchRotation, target);
    SetPunch(r, punchDegrees, vibrato, elasticity);
    return Tween(index, r.generation);
}

Tween Tweens::ColorTo(ColorTarget* target, const Object* owner, const Color& to, float duration) {
    // Passing either pointer as null ends in the same refusal, since the check below looks at the
    // owner. The owner must be the object that holds the target, as its handle is what guards the
    // raw pointer.
    if (!target) owner = nullptr;
    FLIPCROWD_TWEEN_START(Kind::Color, owner);
    r.face = target;
    r.to = ToVec(to);
    return Tween(index, r.generation);
}

Tween Tweens::Fade(ColorTarget* target, const Object* owner, float alpha, float duration) {
    if (!target) owner = nullptr;
    FLIPCROWD_TWEEN_START(Kind::Fade, owner);
    r.face = target;
    // Just the alpha is set, because Write reads nothing else of `to` for a fade.
    r.to.w = alpha;
    return Tween(index, r.generation);
}

Tween Tweens::Fill(FillTarget* target, const Object* owner, float to, float duration) {
    if (!target) owner = nullptr;
    FLIPCROWD_TWEEN_START(Kind::Fill, owner);
    r.face = target;
    r.to.x = to;
    return Tween(index, r.generation);
}

Tween Tweens::AnchorPos(AnchoredTarget* target, const Object* owner, const glm::vec2& to, float duration, int axes) {
    if (!target) owner = nullptr;
    FLIPCROWD_TWEEN_START(Kind::Anchor, owner);
    r.face = target;
    r.to = glm::vec4(to, 0.0f, 0.0f);
    // 1 moves x, 2 moves y and 3 both; other bits are dropped.
    r.axes = static_cast<uint8_t>(axes & 3);
    return Tween(index, r.generation);
}

#undef FLIPCROWD_TWEEN_START

Tween Tweens::Count(int from, int to, float duration, IntCallback onValue, const Object* link) {
    TweenSystem& system = TweenSystem::Current();
    uint32_t index;
    TweenRecord& r = system.impl_->Make(Kind::Int, index);
    r.length = Seconds(duration);
    r.fromValue = from;
    r.toValue = to;
    r.onInt = std::move(onValue);
    if (link) r.link = link->handle();
    system.impl_->Name(index, 1);
    return Tween(index, r.generation);
}

Tween Tweens::Value(float from, float to, float duration, FloatCallback onValue, const Object* link) {
    TweenSystem& system = TweenSystem::Current();
    uint32_t index;
    TweenRecord& r = system.impl_->Make(Kind::Float, index);
    r.length = Seconds(duration);
    r.fromValue = from;
    r.toValue = to;
    r.onFloat = std::move(onValue);
    if (link) r.link = link->handle();
    system.impl_->Name(index, 1);
    return Tween(index, r.generation);
}

// The sequence is a root from the start and needs no call to play; parts have to be added before
// its first step. Left empty, it has zero length and ends on that step.
Sequence Tweens::NewSequence() {
    TweenSystem& system = TweenSystem::Current();
    uint32_t index;
    TweenRecord& r = system.impl_->Make(Kind::Sequence, index);
    r.ease = Ease::Linear;
    return Sequence(index, r.generation);
}

int Tweens::Kill(const Object* target, bool complete) {
    TweenSystem* system = CurrentSystemOrNull();
    if (!system || !target) return 0;
    auto& impl = *system->impl_;
    // Only the trees naming the object, through its own list: the cost follows its animations, not
    // every animation alive. Found first, then ended in the order a walk of the roots would meet them.
    if (impl.matchLists.size() <= impl.killDepth) impl.matchLists.resize(impl.killDepth + 1);
    std::vector<TweenSystem::Impl::Match>& found = impl.matchLists[impl.killDepth];
    impl.RootsNaming(target->handle(), found);
    if (found.empty()) return 0;
    int n = 0;
    ++impl.busy;
    ++impl.killDepth;
    // Read through the list of lists each time: a deeper kill may grow it, moving the lists.
    for (size_t i = 0; i < impl.matchLists[impl.killDepth - 1].size(); ++i) {
        const TweenSystem::Impl::Match m = impl.matchLists[impl.killDepth - 1][i];
        if (!impl.Get(m.index, m.generation)) continue;
        ++n;
        if (complete)
            impl.Complete(m.index);
        else
            impl.Kill(m.index);
    }
    --impl.killDepth;
    --impl.busy;
    impl.Flush();
    return n;
}

int Tweens::KillAll(bool complete) {
    TweenSystem* system = CurrentSystemOrNull();
    if (!system) return 0;
    return system->impl_->KillWhere([](const TweenRecord&) { return true; }, complete);
}

bool Tweens::IsTweening(const Object* target) {
    TweenSystem* system = CurrentSystemOrNull();
    if (!system || !target) return false;
    auto& impl = *system->impl_;
    if (impl.matchLists.size() <= impl.killDepth) impl.matchLists.resize(impl.killDepth + 1);
    impl.RootsNaming(target->handle(), impl.matchLists[impl.killDepth]);
    return !impl.matchLists[impl.killDepth].empty();
}

int Tweens::ActiveCount() {
    TweenSystem* system = CurrentSystemOrNull();
    return system ? system->activeCount() : 0;
}

}  // namespace platform
