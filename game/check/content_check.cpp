// Contents:
//   1. The model of the parsed scene
//   2. The rules
//   3. Running the check

#include "game/check/content_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>

#include "game/check/known_tags.h"
#include "game/dressing/env_manager.h"
#include "game/dressing/fog_manager.h"
#include "game/dressing/path_manager.h"
#include "game/crowd/material_with_string.h"
#include "game/crowd/player_controller.h"
#include "game/crowd/triggered_list.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/obstacles/multiplier.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/reflect/content_path.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/component_type.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"

namespace game {

namespace {

using platform::ComponentMessage;
using platform::Json;
using platform::ObjectMessage;
using platform::SceneData;
using ComponentDesc = SceneData::ComponentDesc;
using ObjectDesc = SceneData::ObjectDesc;

// ---------------------------------------------------------------------------------------------------
// The model of the parsed scene

// "<file>: <pointer>" of a line "<file>: <pointer>: <what>".
std::string PlaceOf(const std::string& line) {
    // For "a.json: /objects/3/tag: unknown" the second ": " ends the place, giving "a.json:
    // /objects/3/tag". A line with fewer separators is its own place as a whole.
    size_t first = line.find(": ");
    if (first == std::string::npos) return line;
    size_t second = line.find(": ", first + 2);
    return second == std::string::npos ? line : line.substr(0, second);
}

std::string Number(double value) { return fmt::format("{:g}", value); }

// The parsed scene beside the objects built from it.
class Model {
public:
    // Both arguments are kept by reference and must outlive the model. Objects in the description
    // and in the build report share one index; index_ leads back from a made object to that index,
    // and entries that were not made are left out.
    Model(const SceneData& data, const platform::BuildReport& built) : data(data), built(built) {
        for (size_t i = 0; i < built.objects.size(); ++i)
            if (built.objects[i]) index_.emplace(built.objects[i], static_cast<int>(i));
    }

    const SceneData& data;
    const platform::BuildReport& built;

    size_t size() const { return data.objects.size(); }
    const ObjectDesc& object(int i) const { return data.objects[static_cast<size_t>(i)]; }
    // Null when the object was not made, so callers test the result before using it.
    platform::GameObject* made(int i) const {
        return static_cast<size_t>(i) < built.objects.size() ? built.objects[static_cast<size_t>(i)] : nullptr;
    }
    platform::Component* made(int i, size_t k) const {
        if (static_cast<size_t>(i) >= built.components.size()) return nullptr;
        const auto& list = built.components[static_cast<size_t>(i)];
        return k < list.size() ? list[k] : nullptr;
    }
    // Gives -1 for an object that is not of this scene, and for null too, because null is never
    // put in the index.
    int IndexOf(const platform::GameObject* go) const {
        auto it = index_.find(go);
        return it == index_.end() ? -1 : it->second;
    }

    // Calls f(objectIndex, componentIndex, desc) for every component entry of a type.
    template <class F>
    void ForEachOfType(std::string_view type, F&& f) const {
        // Walks the descriptions, not the made components, so f also sees entries whose component
        // could not be built; As returns null for those. The type name must match exactly.
        for (size_t i = 0; i < data.objects.size(); ++i) {
            const ObjectDesc& o = data.objects[i];
            for (size_t k = 0; k < o.components.size(); ++k)
                if (o.components[k].type->name == type) f(static_cast<int>(i), k, o.components[k]);
        }
    }
    // The made component of a C++ type on entry k of object i, or null.
    template <class T>
    T* As(int i, size_t k) const {
        // dynamic_cast passes null through, so one test by the caller covers both a component that
        // was not made and one of another type.
        return dynamic_cast<T*>(made(i, k));
    }

    bool Has(int i, std::string_view type) const {
        for (const ComponentDesc& c : object(i).components)
            if (c.type->name == type) return true;
        return false;
    }
    // Object i and everything below it, parents first.
    void ForEachBelow(int i, const std::function<void(int)>& f) const {
        // Object i itself is visited first; a caller that wants only what lies below must skip it,
        // as CheckPlatforms does.
        f(i);
        for (int child : object(i).children) ForEachBelow(child, f);
    }
    bool IsTrigger(int i) const {
        // Needs a built collider: a trigger that is described but was not made does not count.
        for (size_t k = 0; k < object(i).components.size(); ++k)
            if (auto* collider = As<platform::Collider>(i, k); collider && collider->isTrigger()) return true;
        return false;
    }

private:
    std::unordered_map<const platform::GameObject*, int> index_;
};

// The value a component's entries give a key: the last layer that has it, or null (the default).
const Json* RawValue(const ComponentDesc& c, std::string_view key) {
    // Searched from the last layer to the first, so a key given in layers 0 and 2 yields the value
    // of layer 2. The pointer leads into the parsed scene and lives as long as it does.
    for (auto l = c.layers.rbegin(); l != c.layers.rend(); ++l) {
        auto it = l->object->find(key);
        if (it != l->object->end()) return &*it;
    }
    return nullptr;
}

// What the rules found, with the components they found fault with.
struct RuleFindings {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;  // the level still plays, not as its file means
    std::set<const ComponentDesc*> faulted;

    // Also remembers the component, so that CheckContent can drop the builder's own errors about
    // it. The set holds addresses, so c must be the entry inside the parsed scene, not a copy.
    void At(const ComponentDesc& c, const std::string& why) {
        errors.push_back(ComponentMessage(c, why));
        faulted.insert(&c);
    }
    void At(const ObjectDesc& o, const std::string& why) { errors.push_back(ObjectMessage(o, why)); }
    void Warn(const ComponentDesc& c, const std::string& why) { warnings.push_back(ComponentMessage(c, why)); }
    void Warn(const ObjectDesc& o, const std::string& why) { warnings.push_back(ObjectMessage(o, why)); }
};



// ---------------------------------------------------------------------------------------------------
// The rules

void CheckGates(const Model& m, RuleFindings& out) {
    m.ForEachOfType("Multiplier", [&](int i, size_t k, const ComponentDesc& c) {
        const Multiplier* gate = m.As<Multiplier>(i, k);
        // The divisor matters only for a gate that divides: 1 passes, 0 is reported, and gates of
        // other types may hold any value.
        if (gate && gate->type == MultiplierType::Divide && gate->value < 1)
            out.At(c, fmt::format("/value: a gate that divides needs a divisor of at least 1, not {}", gate->value));
    });
}

void CheckKnockback(const Model& m, RuleFindings& out) {
    // The same rules the scene builder holds the runner to, at the engine's fixed step.
    const float step = platform::Time::fixedDeltaTime();
    m.ForEachOfType("PlayerController", [&](int i, size_t k, const ComponentDesc& c) {
        const PlayerController* p = m.As<PlayerController>(i, k);
        if (!p) return;
        // Each fault is reported under its own key, so faults of different keys have different
        // places and all survive the merge in CheckContent.
        for (const RunnerMotion::Fault& f : p->motion().Faults(step)) out.At(c, fmt::format("/{}: {}", f.key, f.why));
    });
}

void CheckColourNames(const Model& m, RuleFindings& out) {
    const MaterialWithString* table = nullptr;
    // The first table in object order serves the whole scene; both loops stop as soon as it is
    // found.
    for (size_t i = 0; i < m.size() && !table; ++i)
        for (size_t k = 0; k < m.object(static_cast<int>(i)).components.size() && !table; ++k)
            table = m.As<MaterialWithString>(static_cast<int>(i), k);
    for (const ColourField& field : kColourFields) {
        m.ForEachOfType(field.type, [&](int i, size_t k, const ComponentDesc& c) {
            // Read from the file's own layers rather than from the built component, so a key the
            // file leaves out is passed over instead of having its default checked.
            const Json* value = RawValue(c, field.key);
            if (!value || !value->is_string()) return;
            const std::string& name = value->get_ref<const std::string&>();
            // An empty string, or one of blanks alone, has no other character to find and names no
            // colour, which is allowed.
            if (name.find_first_not_of(" \t\r\n") == std::string::npos) return;  // no colour
            // With no table, every named colour is an error in itself, and there is nothing for
            // CheckColorName to be asked.
            if (!table) {
                out.At(c, fmt::format("/{}: no colour \"{}\": the scene has no colour table (MaterialWithString)",
                                      field.key, name));
                return;
            }
            const platform::Component* component = m.made(i, k);
            if (!component) return;
            std::vector<std::string> why;
            CheckColorName(*component, std::string(field.key).c_str(), name, why);
            for (const std::string& w : why) out.At(c, w);
        });
    }
}

// The levels the level manager plays: each needs a finish line, an end system and bonus tiles.
void CheckLevels(const Model& m, RuleFindings& out) {
    m.ForEachOfType("LevelManager", [&](int i, size_t k, const ComponentDesc&) {
        const LevelManager* manager = m.As<LevelManager>(i, k);
        if (!manager) return;
        std::set<int> seen;
        for (const auto& ref : manager->levels) {
            const LevelDetailScript* level = ref.Get();
            const int at = level ? m.IndexOf(level->gameObject()) : -1;
            // Passes over empty references and levels outside this scene, and checks a level that
            // is listed twice only once.
            if (at < 0 || !seen.insert(at).second) continue;
            bool finish = false, bonus = false;
            auto look = [&](int o) {
                const std::string& tag = m.object(o).header.tag;
                // The tag alone is not enough: a solid object tagged "FinishLine" does not count
                // as a finish line.
                if (tag == "FinishLine" && m.IsTrigger(o)) finish = true;
                if (m.Has(o, "BonusTile") || (tag == "Bonus" && m.IsTrigger(o))) bonus = true;
            };
            // look only ever sets its flags, so walking the end system again below does no harm
            // when it lies inside the level, and finds its bonus tiles when it lies outside.
            m.ForEachBelow(at, look);
            // The reference comes first. Only when it leads to no object of this scene is a direct
            // child named "EndSystem" taken, the last one if there are several.
            int end = level->endSystem ? m.IndexOf(level->endSystem.Get()) : -1;
            if (end < 0)
                for (int child : m.object(at).children)
                    if (m.object(child).name == "EndSystem") end = child;
            if (end >= 0) m.ForEachBelow(end, look);
            std::vector<std::string> missing;
            if (!finish) missing.push_back("no finish line (a trigger volume tagged \"FinishLine\")");
            if (end < 0) missing.push_back("no end system (its _EndSystem, or a child \"EndSystem\")");
            if (!bonus)
                missing.push_back(
                    "no bonus tiles (a BonusTile, or a trigger volume tagged \"Bonus\", in the level or its end "
                    "system)");
            // Everything missing from a level goes into one message, since separate errors on the
            // same object would share a place and only the first would be kept.
            if (missing.empty()) continue;
            std::string what = fmt::format("level \"{}\" has {}", m.object(at).name, missing[0]);
            // Joins the parts as a sentence: two give "A and B", three give "A, B and C".
            for (size_t n = 1; n < missing.size(); ++n) what += (n + 1 == missing.size() ? " and " : ", ") + missing[n];
            out.At(m.object(at), what);
        }
    });
}

// A component of `type` where `where` says, from object i.
bool HasComponent(const Model& m, int i, std::string_view type, KnownTag::Where where) {
    // The object itself counts for every value of where; only the search beyond it differs.
    if (m.Has(i, type)) return true;
    if (where == KnownTag::Where::SelfOrAncestor) {
        // Climbs by parent index until it turns negative, which marks a root object.
        for (int p = m.object(i).parent; p >= 0; p = m.object(p).parent)
            if (m.Has(p, type)) return true;
    } else if (where == KnownTag::Where::SelfOrDescendant) {
        bool found = false;
        // ForEachBelow cannot stop early, so found is tested first to spare the lookup once the
        // type has turned up.
        m.ForEachBelow(i, [&](int o) { found = found || m.Has(o, type); });
        return found;
    }
    return false;
}

// Whether object i holds a component that acts on the contacts of trigger volumes by itself.
bool ReactsToContacts(const Model& m, int i) {
    using C = platform::ComponentType::Callback;
    // Asks the component's type which trigger callbacks it overrides, so it also answers for
    // components that were described but not made.
    for (const ComponentDesc& c : m.object(i).components)
        if (c.type->Overrides(C::TriggerEnter) || c.type->Overrides(C::TriggerStay) ||
            c.type->Overrides(C::TriggerExit))
            return true;
    return false;
}

void CheckTriggerTags(const Model& m, RuleFindings& out) {
    std::set<std::string> recorded;  // tags a TriggeredList of this scene records
    // Gathered over the whole scene before any volume is judged, because a list may stand after
    // the volumes whose tag it records.
    m.ForEachOfType("TriggeredList", [&](int i, size_t k, const ComponentDesc&) {
        if (const TriggeredList* list = m.As<TriggeredList>(i, k)) recorded.insert(list->tagToRecord);
    });
    std::string known;
    for (const KnownTag& t : KnownTags()) known += (known.empty() ? "" : ", ") + std::string(t.tag);
    for (size_t n = 0; n < m.size(); ++n) {
        const int i = static_cast<int>(n);
        if (!m.IsTrigger(i)) continue;
        const ObjectDesc& o = m.object(i);
        const std::string& tag = o.header.tag;
        // A known tag is settled in this branch, whether or not its component is found; the tests
        // further down are for tags that no reader is listed for.
        if (const KnownTag* reader = FindKnownTag(tag)) {
            // A reader that names no component needs nothing beside the tag.
            if (!reader->component.empty() && !HasComponent(m, i, reader->component, reader->where)) {
                const char* where = reader->where == KnownTag::Where::Self             ? "on its object"
                                    : reader->where == KnownTag::Where::SelfOrAncestor ? "on it or above it"
                                                                                       : "on it or below it";
                out.At(o, fmt::format("/tag: a trigger volume tagged \"{}\" needs a {} {}: {} finds none and the "
                                      "contact does nothing",
                                      tag, reader->component, where, reader->readBy));
            }
            continue;
        }
        // An unlisted tag is still of use when a TriggeredList records it or when the volume's own
        // object handles trigger contacts.
        if (recorded.count(tag) || ReactsToContacts(m, i)) continue;
        const platform::GameObject* go = m.made(i);
        // The volume may belong to a rigidbody further up, whose object can handle the contact in
        // its place. When the body sits on the volume's own object, that was tested just above.
        const platform::Rigidbody* body = go ? go->GetComponentInParent<platform::Rigidbody>() : nullptr;
        const int bodyAt = body ? m.IndexOf(body->gameObject()) : -1;
        if (bodyAt >= 0 && bodyAt != i && ReactsToContacts(m, bodyAt)) continue;
        out.At(o, fmt::format("/tag: a trigger volume tagged \"{}\", which nothing compares (known tags: {})", tag,
                              known));
    }
}

void CheckButtons(const Model& m, RuleFindings& out) {
    m.ForEachOfType("Button", [&](int i, size_t k, const ComponentDesc& c) {
        const platform::Button* button = m.As<platform::Button>(i, k);
        if (!button) return;
        // Every entry is tried, so one button can give several errors; n counts from 0, as an
        // array index in a JSON pointer does.
        for (size_t n = 0; n < button->onClick.size(); ++n) {
            platform::Component* found = nullptr;
            std::string key, why;
            if (!button->onClick[n].Find(found, key, why)) out.At(c, fmt::format("/onClick/{}/{}: {}", n, key, why));
        }
    });
}

void CheckColorPatterns(const Model& m, RuleFindings& out) {
    m.ForEachOfType("ColorPattern", [&](int, size_t, const ComponentDesc& c) {
        const Json* colours = RawValue(c, "_Colors");
        // A key that is missing or is not an array counts as no colours and is reported as 0.
        const size_t count = colours && colours->is_array() ? colours->size() : 0;
        if (count < 2)
            out.At(c, fmt::format("/_Colors: a colour pattern needs at least 2 colours to run between, not {}", count));
        // Optional, unlike the colours: a file that leaves it out gets the default and passes. A
        // value of 1 is accepted, 0.5 is reported.
        const Json* perColour = RawValue(c, "_TilesPerColor");
        if (perColour && perColour->is_number() && perColour->get<double>() < 1)
            out.At(c, fmt::format("/_TilesPerColor: must be at least 1, not {}", Number(perColour->get<double>())));
    });
}

// One raised platform as an axis-aligned box, with the index of its object so that a finding can
// name it. In the checks here x tells lanes apart and z runs along the level.
struct PlatformBox {
    int object;
    float bottom, top, minX, maxX, minZ, maxZ;
};

// The box the runner's casts meet: the object's first solid collider. False when it has none.
bool BoxOf(const Model& m, int i, PlatformBox& out) {
    // Trigger volumes are stepped over and further solid colliders are ignored. out is written
    // only on success, so a caller may read it only after true.
    for (size_t k = 0; k < m.object(i).components.size(); ++k) {
        const auto* collider = m.As<platform::Collider>(i, k);
        if (!collider || collider->isTrigger()) continue;
        const platform::Bounds b = collider->bounds();
        out = {i, b.min().y, b.max().y, b.min().x, b.max().x, b.min().z, b.max().z};
        return true;
    }
    return false;
}

// Raised platforms of one level that continue one another at one height.
void CheckPlatforms(const Model& m, RuleFindings& out) {
    // The slack for heights and for ends that meet: platforms ending at 10 and starting at 10.005
    // touch, those with a gap of 0.02 do not.
    constexpr float kTouch = 0.01f;
    m.ForEachOfType("LevelManager", [&](int i, size_t k, const ComponentDesc&) {
        const LevelManager* manager = m.As<LevelManager>(i, k);
        if (!manager) return;
        std::set<int> seen;
        for (const auto& ref : manager->levels) {
            const LevelDetailScript* level = ref.Get();
            const int at = level ? m.IndexOf(level->gameObject()) : -1;
            // A level listed more than once is checked once, so its platforms are not compared
            // again.
            if (at < 0 || !seen.insert(at).second) continue;
            // The ground is the start platform's top face: the runner's body runs there at its root's height.
            const int start = level->startPlatform ? m.IndexOf(level->startPlatform.Get()) : -1;
            PlatformBox box{};
            // Without a start platform, or when it has no solid collider, the ground is taken to
            // be at height 0.
            const float ground = start >= 0 && BoxOf(m, start, box) ? box.top : 0.0f;
            std::vector<PlatformBox> raised;
            for (int child : m.object(at).children) {
                if (m.object(child).name != "Platforms") continue;
                m.ForEachBelow(child, [&](int o) {
                    // Leaves out the "Platforms" object itself, the start platform and whatever
                    // rises no more than 0.1 above the ground: with the ground at 0, a top at 0.05
                    // is not raised.
                    if (o != child && o != start && BoxOf(m, o, box) && box.top > ground + 0.1f) raised.push_back(box);
                });
            }
            // Compares each pair once, the later platform against those before it. Two with equal
            // tops at z 0..10 and 10..20 in one lane meet at 10, and the error goes to the second.
            for (size_t b = 0; b < raised.size(); ++b)
                for (size_t a = 0; a < b; ++a) {
                    const PlatformBox &p = raised[a], &q = raised[b];
                    // Either face is enough: equal tops or equal bottoms make two platforms one
                    // height, even if they differ in thickness.
                    const bool sameHeight = std::abs(p.top - q.top) < kTouch || std::abs(p.bottom - q.bottom) < kTouch;
                    // Strict on purpose of the lane test: boxes at x -1..1 and 1..3 share only an
                    // edge and are not in one lane.
                    const bool sameLane = p.minX < q.maxX && q.minX < p.maxX;
                    const bool touching = p.minZ <= q.maxZ + kTouch && q.minZ <= p.maxZ + kTouch;
                    if (!sameHeight || !sameLane || !touching) continue;
                    out.At(m.object(q.object),
                           fmt::format("platform \"{}\" continues \"{}\" at the same height (top {}, z {}..{} and "
                                       "{}..{}): make them one platform, or the runner drops onto the second",
                                       m.object(q.object).name, m.object(p.object).name, Number(q.top), Number(p.minZ),
                                       Number(p.maxZ), Number(q.minZ), Number(q.maxZ)));
                    // One error for each platform is enough, however many earlier ones it
                    // continues.
                    break;
                }
        }
    });
}

// A dressing manager's forced group names one of its list (0 forces none); any other number is passed
// over at run time for the level's own group, so the file does not do what it says.
void CheckForcedGroups(const Model& m, RuleFindings& out) {
    auto check = [&](const ComponentDesc& c, int forced, size_t groups) {
        // Group 0 cannot be forced, since 0 means no forcing. With 3 groups, 1 and 2 pass while 3
        // and -1 are warned about.
        if (forced == 0 || (forced > 0 && static_cast<size_t>(forced) < groups)) return;
        // With two or more groups the message gives the range that works; with one or none it says
        // that there is nothing to force.
        const std::string which = groups > 1 ? fmt::format("1 to {} force one of its {} groups", groups - 1, groups)
                                             : fmt::format("it has {} group{}, none to force", groups,
                                                           groups == 1 ? "" : "s");
        out.Warn(c, fmt::format("/_ForceGroup: {} names no group ({}; 0 forces none): the level's own group is used",
                                forced, which));
    };
    m.ForEachOfType("EnvManager", [&](int i, size_t k, const ComponentDesc& c) {
        if (const EnvManager* e = m.As<EnvManager>(i, k)) check(c, e->forceGroup, e->envGroups.size());
    });
    m.ForEachOfType("PathManager", [&](int i, size_t k, const ComponentDesc& c) {
        if (const PathManager* p = m.As<PathManager>(i, k)) check(c, p->forceGroup, p->pathGroups.size());
    });
    m.ForEachOfType("FogManager", [&](int i, size_t k, const ComponentDesc& c) {
        if (const FogManager* f = m.As<FogManager>(i, k)) check(c, f->forceGroup, f->envGroups.size());
    });
}

// The box of object i's own trigger volume. False when it has none.
bool TriggerBoxOf(const Model& m, int i, platform::Bounds& out) {
    // The first trigger collider is the one measured; out stays untouched when the object has
    // none.
    for (size_t k = 0; k < m.object(i).components.size(); ++k)
        if (const auto* collider = m.As<platform::Collider>(i, k); collider && collider->isTrigger()) {
            out = collider->bounds();
            return true;
        }
    return false;
}

// An enemy standing in a waiting ally's volume: the enemy answers any volume tagged "Ally" as the
// crowd's, so the two meet where they stand and the crowd pays for it before the runner is near.
void CheckEnemiesOnAllies(const Model& m, RuleFindings& out) {
    // A waiting ally: its object, the object of the level it stands in (-1 outside any level) and
    // its trigger box.
    struct Volume {
        int object;
        int level;
        platform::Bounds box;
    };
    // The nearest object above (or at) i holding `type`, or -1.
    auto holder = [&](int i, std::string_view type) {
        // The search begins at i itself, so an object that holds the type is its own holder.
        for (int p = i; p >= 0; p = m.object(p).parent)
            if (m.Has(p, type)) return p;
        return -1;
    };
    // Collected before any enemy is looked at, so the order of allies and enemies in the scene
    // does not matter.
    std::vector<Volume> allies;
    m.ForEachOfType("AllyCharController", [&](int i, size_t, const ComponentDesc&) {
        platform::Bounds box;
        // An ally at or below a PlayerController is part of the crowd already and is not waiting.
        if (holder(i, "PlayerController") < 0 && TriggerBoxOf(m, i, box))
            allies.push_back({i, holder(i, "LevelDetailScript"), box});
    });
    m.ForEachOfType("EnemyCharController", [&](int i, size_t, const ComponentDesc&) {
        platform::Bounds box;
        if (!TriggerBoxOf(m, i, box)) return;
        // Level templates share the same stretch of the world, one at a time: only one level's meet.
        const int level = holder(i, "LevelDetailScript");
        for (const Volume& ally : allies) {
            const platform::Bounds& a = ally.box;
            // Both level indices are compared as they are, so an ally and an enemy that both stand
            // outside any level (-1) are still tested against each other.
            if (ally.level != level || !box.Intersects(a)) continue;
            out.Warn(m.object(i),
                     fmt::format("enemy \"{}\"'s volume overlaps waiting ally \"{}\"'s (z {}..{} and {}..{}): the "
                                 "enemy takes the ally for the crowd and the crowd loses a member before it gets there",
                                 m.object(i).name, m.object(ally.object).name, Number(box.min().z),
                                 Number(box.max().z), Number(a.min().z), Number(a.max().z)));
            // One warning for each enemy, naming the first ally it overlaps.
            break;
        }
    });
}

// ---------------------------------------------------------------------------------------------------
// Running the check

// Warnings and errors logged while the files are read and built (asset readers and the like).
class LogGather {
public:
    LogGather() {
        // The sink captures this, so the object must stay where it is; that is why copying is
        // deleted and the destructor removes the sink.
        id_ = platform::Log::AddSink([this](platform::LogLevel level, std::string_view message) {
            if (level == platform::LogLevel::Info) return;
            // The lock is shared with Take, so a message arriving while the lines are handed over
            // cannot disturb the list.
            std::lock_guard lock(mutex_);
            lines_.emplace_back(message);
        });
    }
    ~LogGather() { platform::Log::RemoveSink(id_); }
    LogGather(const LogGather&) = delete;
    LogGather& operator=(const LogGather&) = delete;
    std::vector<std::string> Take() {
        // Moves the lines out, so a second call gives only what was logged since the first.
        std::lock_guard lock(mutex_);
        return std::move(lines_);
    }

private:
    int id_ = 0;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace

ContentReport CheckContent(platform::FileSceneSource& source, const std::string& sceneName) {
    ContentReport report;
    // Tested before a path is made from the name, so an invalid name never reaches the file
    // source.
    if (!platform::ValidContentName(sceneName)) {
        report.sceneFound = false;
        report.errors.push_back(platform::BadContentNameMessage("scene", sceneName));
        return report;
    }
    {
        std::string text, why;
        const std::string path = source.ScenePath(sceneName);
        // Reads the file only to tell a scene that cannot be read from one that does not parse;
        // the text is not used, and Parse is given the name again.
        if (!source.ReadText(path, text, why)) {
            report.sceneFound = false;
            report.errors.push_back(fmt::format("no scene \"{}\" ({}: {})", sceneName, path, why));
            return report;
        }
    }

    // Must be in place before parsing and building, whose log messages it collects. Being declared
    // ahead of the engine and the scene, it is also destroyed after them.
    LogGather logged;
    platform::Engine engine;
    std::string error;
    std::shared_ptr<const SceneData> data = source.Parse(sceneName, error);
    if (!data) {
        // The file was found, so sceneFound is left as it is; the report holds the parse error and
        // whatever was logged up to here.
        report.errors.push_back(error);
        report.warnings = logged.Take();
        return report;
    }
    platform::Scene scene(sceneName);
    platform::BuildReport built;
    source.BuildForReport(*data, scene, built);

    RuleFindings rules;
    // The rules match descriptions to made objects by index, which holds only when the build
    // report has an entry for every object. Otherwise they are skipped and the builder's own
    // messages stand alone.
    if (built.objects.size() == data->objects.size()) {
        const Model model(*data, built);
        // The rules do not depend on one another; their order is the order of the findings, and so
        // decides which of two errors at one place is kept.
        CheckGates(model, rules);
        CheckKnockback(model, rules);
        CheckColourNames(model, rules);
        CheckLevels(model, rules);
        CheckTriggerTags(model, rules);
        CheckButtons(model, rules);
        CheckColorPatterns(model, rules);
        CheckPlatforms(model, rules);
        CheckForcedGroups(model, rules);
        CheckEnemiesOnAllies(model, rules);
    }
    // Only now, as the model points at the scene's objects. The findings hold text and addresses
    // of descriptions, which data still owns, so the merge below can go on using them.
    scene.Clear();

    std::set<std::string> places;
    auto add = [&](const std::string& line) {
        // Only the first error at a place is reported, so the order of the calls below decides
        // whose wording wins.
        if (places.insert(PlaceOf(line)).second) report.errors.push_back(line);
    };
    // Where a rule found fault with a component, the rule's wording replaces every builder error
    // about that component. Errors tied to no component are kept.
    for (const platform::BuildReport::Entry& e : built.errors)
        if (!e.component || !rules.faulted.count(e.component)) add(e.message);
    for (const std::string& line : rules.errors) add(line);

    std::set<std::string> warned;
    auto warn = [&](const std::string& line) {
        // Runs after all errors are in, since a place that has an error gets no warning as well.
        // Among themselves warnings are compared by full text, so two different ones at one place
        // both stay.
        if (!places.count(PlaceOf(line)) && warned.insert(line).second) report.warnings.push_back(line);
    };
    for (const platform::BuildReport::Entry& e : built.warnings) warn(e.message);
    for (const std::string& line : rules.warnings) warn(line);
    // Logged lines come last, so one that repeats a builder's or a rule's warning word for word is
    // dropped in favour of the earlier one.
    for (const std::string& line : logged.Take()) warn(line);
    return report;
}

}  // namespace game
