// Contents:
//   1. Script commands as timed input
//   2. Scripted presses
//   3. The headless command
//   4. One run: its input, checks, pictures and outputs
//   5. Narration

#include "app/headless.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>

#include "app/input_script.h"
#include "app/invariants.h"
#include "app/replay.h"
#include "app/session.h"
#include "game/util/data_strings.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/wav_recorder.h"
#include "platform/backend/headless/egl_context.h"
#include "platform/backend/headless/virtual_clock.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/image.h"
#include "platform/render/render_system.h"
#include "platform/render/render_target.h"
#include "platform/runtime/loop.h"
#include "platform/services/app.h"
#include "platform/services/haptics.h"
#include "platform/services/trace.h"
#include "platform/ui/button.h"

namespace app {

namespace {

using platform::InputEvent;

// ---------------------------------------------------------------------------------------------------
// Script commands as timed input

// A scripted command becomes timed input events, the same ones a finger or a keyboard would give.
struct TimedEvent {
    // Seconds on the run's virtual clock; compared with the start of each frame.
    double time;
    InputEvent event;
};

// Gestures are laid out in whole frames from the command's time, so each of their events lands in its
// own frame, one frame after the one before, whatever the frame rate.
void Expand(const ScriptCommand& c, double frameLength, std::vector<TimedEvent>& out) {
    // An input with `frame` 3 of a command at 2.0 s lands at 2.05 s when a frame is 1/60 s. The
    // screen size is read here, so it must be set before any command is expanded.
    for (const ScriptInput& input : InputEventsFor(c, platform::Input::screenWidth(), platform::Input::screenHeight()))
        out.push_back({c.time + input.frame * frameLength, input.event});
}

int RunSession(const Options& options, const std::vector<ScriptCommand>& script, const Replay* replay,
               platform::HeadlessGlContext* gl, platform::WavRecorder* audioOut,
               const std::function<void(GameSession&)>& watch);

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Scripted presses

std::string WhyNotPressable(const platform::Button& button) {
    if (!button.isActiveAndEnabled()) return "it is switched off";
    if (!button.interactable) return "it is not interactable";
    const glm::vec2 screen(platform::Input::screenWidth(), platform::Input::screenHeight());
    const glm::vec4 a = button.ScreenArea(screen);
    // The area is in fractions of the screen: x and y its corner, z and w its size. Partly visible
    // is enough: x = -0.1 with width 0.2 passes, while x = -0.2 with width 0.2 only touches the
    // edge and is refused.
    if (a.z <= 0.0f || a.w <= 0.0f || a.x >= 1.0f || a.y >= 1.0f || a.x + a.z <= 0.0f || a.y + a.w <= 0.0f)
        return "it is not on the screen";
    return "";
}

bool PressButtonNamed(const std::string& name, int line) {
    std::string why = "there is no button on an object of that name";
    for (platform::Button* button :
         platform::Engine::Current().ActiveScene().FindObjectsOfType<platform::Button>(true)) {
        if (button->gameObject()->name != name) continue;
        std::string reason = WhyNotPressable(*button);
        if (reason.empty()) {
            button->Press();
            return true;
        }
        why = reason;
    }
    std::cerr << fmt::format("flipcrowd: input script line {}: the button '{}' was not pressed: {}\n", line, name, why);
    platform::Trace::Emit("button-refused", {{"object", name}, {"why", why}, {"line", line}});
    return false;
}

// ---------------------------------------------------------------------------------------------------
// The headless command

namespace {

// The result is dropped: a refused press has been reported by then, and the run goes on.
void PressScripted(const ScriptCommand& c) { PressButtonNamed(c.argument, c.line); }

}  // namespace

int RunHeadless(const Options& given) { return RunHeadlessWatched(given, {}); }

int RunHeadlessWatched(const Options& given, const std::function<void(GameSession&)>& watch) {
    Options options = given;
    std::optional<Replay> replay;
    if (!options.replayPath.empty()) {
        std::string error;
        replay = LoadReplay(options.replayPath, error);
        if (!replay) {
            std::cerr << "flipcrowd: " << error << "\n";
            return kUsageError;
        }
        if (!ApplyReplay(*replay, options, error)) {
            std::cerr << "flipcrowd: " << options.replayPath << ": " << error << "\n";
            return kUsageError;
        }
    }
    // A run written down must be replayable: without a seed of its own it takes one, and says which.
    if (!options.recordPath.empty() && !options.seed) options.seed = std::random_device{}();
    std::vector<ScriptCommand> script;
    if (!options.inputPath.empty()) {
        std::string error;
        auto parsed = LoadInputScript(options.inputPath, error);
        if (!parsed) {
            std::cerr << "flipcrowd: " << error << "\n";
            return kUsageError;
        }
        script = std::move(*parsed);
    }
    // No real device is touched in a headless run; the trace still records every link and haptic.
    platform::Application::SetOpenUrlBackendEnabled(false);
    platform::Haptics::SetBackendEnabled(false);

    // What the run would sound like, mixed on the virtual clock; opened before the session so the
    // first frame is heard, and closed after the session's last frame.
    std::unique_ptr<platform::WavRecorder> audioOut;
    if (!options.audioOutPath.empty()) {
        audioOut = std::make_unique<platform::WavRecorder>();
        std::string error;
        if (!audioOut->Open(options.audioOutPath, error)) {
            std::cerr << "flipcrowd: " << error << "\n";
            return kUsageError;
        }
        platform::Audio::SetOutput(audioOut.get());
    }
    struct OutputGuard {
        ~OutputGuard() { platform::Audio::SetOutput(nullptr); }
    } outputGuard;

    // Pictures need a GL ES 3 context before anything draws; it outlives the session's drawing systems.
    platform::HeadlessGlContext* gl = nullptr;
    if (!options.pictures.empty()) {
        std::string why;
        std::unique_ptr<platform::HeadlessGlContext> made = platform::HeadlessGlContext::Create(why);
        if (!made) {
            std::cerr << "flipcrowd: --screenshot needs an OpenGL ES 3.0 context and none could be made: " << why
                      << "\n";
            return 1;
        }
        // Kept to the end of the process, never ended: ending it unloads Mesa's driver before the leak
        // checker runs at exit, and the driver's own small leaks would then show without the library
        // names tests/lsan.supp matches.
        static std::vector<std::unique_ptr<platform::HeadlessGlContext>>* kept =
            new std::vector<std::unique_ptr<platform::HeadlessGlContext>>();
        kept->push_back(std::move(made));
        gl = kept->back().get();
    }
    return RunSession(options, script, replay ? &*replay : nullptr, gl, audioOut.get(), watch);
}

namespace {

// ---------------------------------------------------------------------------------------------------
// One run: its input, checks, pictures and outputs

// One headless run once its session has started: what goes into each frame (script, replay), what comes
// out after it (checks, pictures) and what is written when it ends.
class HeadlessRun {
public:
    HeadlessRun(const Options& options, const std::vector<ScriptCommand>& script, const Replay* replay,
                GameSession& session, InvariantChecker* checker, std::optional<Replay> record,
                const std::function<void(GameSession&)>& watch)
        : options_(options),
          script_(script),
          replay_(replay),
          session_(session),
          checker_(checker),
          record_(std::move(record)),
          watch_(watch),
          clock_(1.0 / options.fps),
          loop_(session.engine(), clock_) {}

    // A picture target when pictures are drawn; false (said on stderr) when there cannot be one.
    bool PreparePictures(bool drawing) {
        render_ = session_.engine().System<platform::RenderSystem>();
        if (!drawing) return true;
        std::string why;
        if (target_.Create(PictureSize(), why)) return true;
        std::cerr << "flipcrowd: cannot draw a " << options_.pictureWidth << "x" << options_.pictureHeight
                  << " picture: " << why << "\n";
        return false;
    }

    void LayOutScript() {
        for (const ScriptCommand& c : script_) Expand(c, 1.0 / options_.fps, events_);
        std::stable_sort(events_.begin(), events_.end(),
                         [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
        loop_.SetBeforeFrame([this] { return BeforeFrame(); });
        loop_.SetAfterFrame([this] { AfterFrame(); });
    }

    // Runs the frames asked for; a status when the run cannot go on (stuck on the loading screen).
    std::optional<int> Play() {
        const long frames = std::lround(options_.seconds * options_.fps);
        while (loop_.framesRun() < frames && loop_.Step()) {
            if (!session_.stuckOnLoading().empty()) {
                std::cerr << "flipcrowd: " << session_.stuckOnLoading() << "\n";
                platform::Trace::Emit("end");
                return kUsageError;
            }
        }
        platform::Trace::Emit("end");
        return std::nullopt;
    }

    bool WriteRecord(std::ofstream& file) {
        if (!record_) return true;
        record_->frames = loop_.framesRun();
        file << WriteReplay(*record_);
        file.flush();
        if (file) return true;
        std::cerr << "flipcrowd: could not write the whole replay to " << options_.recordPath << "\n";
        return false;
    }

    void ReportMissedPictures() {
        for (; nextPicture_ < options_.pictures.size(); ++nextPicture_) {
            std::cerr << "flipcrowd: the run ended at " << clock_.frameStart() << " s, before the picture at "
                      << options_.pictures[nextPicture_].at << " s\n";
            pictureFailed_ = true;
        }
    }

    bool broken() const { return !broken_.empty(); }
    bool pictureFailed() const { return pictureFailed_; }

private:
    glm::ivec2 PictureSize() const { return {options_.pictureWidth, options_.pictureHeight}; }

    // Every input goes in through these, so that a recording sees exactly what the run was given.
    void Push(const platform::InputEvent& event) {
        platform::Input::Push(event);
        if (record_) record_->events.push_back({loop_.framesRun() + 1, ReplayEvent::Kind::Input, event, "", 0});
    }
    void Press(const ScriptCommand& c) {
        PressScripted(c);
        if (record_)
            record_->events.push_back({loop_.framesRun() + 1, ReplayEvent::Kind::Button, {}, c.argument, c.line});
    }
    bool Quit() {
        if (record_) record_->events.push_back({loop_.framesRun() + 1, ReplayEvent::Kind::Quit, {}, "", 0});
        return false;
    }

    // Before each frame: the input due by the time it starts goes into it; a quit ends the run there.
    bool BeforeFrame() {
        // A picture due by the end of this frame draws this frame into the target, world and interface.
        if (render_ && nextPicture_ < options_.pictures.size() &&
            options_.pictures[nextPicture_].at <= clock_.frameStart() + clock_.frameSeconds() + 1e-9)
            render_->SetOutput(target_.framebuffer(), PictureSize());
        return replay_ ? FeedReplay() : FeedScript();
    }

    bool FeedReplay() {
        const long frame = loop_.framesRun() + 1;
        for (; nextEvent_ < replay_->events.size() && replay_->events[nextEvent_].frame <= frame; ++nextEvent_) {
            const ReplayEvent& e = replay_->events[nextEvent_];
            if (e.kind == ReplayEvent::Kind::Quit) return Quit();
            if (e.kind == ReplayEvent::Kind::Input) Push(e.input);
            if (e.kind == ReplayEvent::Kind::Button) Press({0.0, ScriptCommand::Kind::Button, e.object, e.line});
        }
        return true;
    }

    bool FeedScript() {
        const double now = clock_.frameStart() + 1e-9;
        while (nextEvent_ < events_.size() && events_[nextEvent_].time <= now) Push(events_[nextEvent_++].event);
        bool quitting = false;
        while (nextCommand_ < script_.size() && script_[nextCommand_].time <= now) {
            const ScriptCommand& c = script_[nextCommand_++];
            if (c.kind == ScriptCommand::Kind::Quit) quitting = true;
            if (c.kind == ScriptCommand::Kind::Button) Press(c);
        }
        return quitting ? Quit() : true;
    }

    void AfterFrame() {
        session_.EndFrame();
        if (watch_) watch_(session_);
        Check();
        TakePictures();
    }

    void Check() {
        if (!checker_ || !broken_.empty()) return;
        broken_ = checker_->AfterFrame();
        if (broken_.empty()) return;
        std::cerr << fmt::format("flipcrowd: frame {}: {}\n", loop_.framesRun(), broken_);
        loop_.Stop();
    }

    void TakePictures() {
        if (!render_ || !render_->hasOutput()) return;
        render_->ClearOutput();
        platform::Image image;
        std::string why;
        const bool drawn = !render_->failed() && target_.Read(image, why);
        if (render_->failed()) why = "the world could not be drawn (see the log above)";
        const double end = clock_.frameStart() + 1e-9;
        while (nextPicture_ < options_.pictures.size() && options_.pictures[nextPicture_].at <= end) {
            const PictureRequest& picture = options_.pictures[nextPicture_++];
            if (!drawn || !platform::WritePng(picture.path, image, why)) {
                std::cerr << "flipcrowd: the picture at " << picture.at << " s was not taken: " << why << "\n";
                pictureFailed_ = true;
                continue;
            }
            platform::Trace::Emit("picture", {{"file", picture.path}, {"at", picture.at}});
        }
    }

    const Options& options_;
    const std::vector<ScriptCommand>& script_;
    const Replay* replay_;
    GameSession& session_;
    InvariantChecker* checker_;
    std::optional<Replay> record_;
    const std::function<void(GameSession&)>& watch_;
    platform::backend::VirtualClock clock_;
    platform::Loop loop_;
    platform::RenderTarget target_;
    platform::RenderSystem* render_ = nullptr;
    std::vector<TimedEvent> events_;
    size_t nextEvent_ = 0, nextCommand_ = 0, nextPicture_ = 0;
    bool pictureFailed_ = false;
    std::string broken_;
};

// What is left to say once the frames have run: the trace and the sound file must be whole.
bool FinishOutputs(GameSession& session, platform::WavRecorder* audioOut) {
    if (!session.traceWritten()) {
        std::cerr << "flipcrowd: could not write the whole trace to " << session.tracePath() << "\n";
        return false;
    }
    if (audioOut) {
        std::string error;
        if (!audioOut->Close(error)) {
            std::cerr << "flipcrowd: " << error << "\n";
            return false;
        }
    }
    return true;
}

int RunSession(const Options& options, const std::vector<ScriptCommand>& script, const Replay* replay,
               platform::HeadlessGlContext* gl, platform::WavRecorder* audioOut,
               const std::function<void(GameSession&)>& watch) {
    // The file is opened before the run, so a path that cannot be written costs no run.
    std::ofstream recordFile;
    if (!options.recordPath.empty()) {
        recordFile.open(options.recordPath, std::ios::binary | std::ios::trunc);
        if (!recordFile) {
            std::cerr << "flipcrowd: cannot write the replay file " << options.recordPath << "\n";
            return kUsageError;
        }
    }
    GameSession session(options, gl ? Drawing::On : Drawing::Off);
    // Told as it happens, so a long run keeps no account of itself.
    Narrator narrator;
    if (options.narrate)
        session.OnTrace(
            [&narrator](const nlohmann::ordered_json& line) { std::cout << narrator.Tell(line) << std::flush; });
    std::unique_ptr<InvariantChecker> checker;
    if (replay && replay->checks) {
        checker = std::make_unique<InvariantChecker>();
        session.OnTrace([&checker](const nlohmann::ordered_json& line) { checker->OnTrace(line); });
    }
    if (auto status = session.Start()) return *status;
    std::optional<Replay> record;
    if (recordFile.is_open()) record = ReplayOf(options, session.startSettings());
    if (audioOut) platform::AudioSystem::Of(session.engine());  // heard even when the scene has no source
    // Taps and swipes are laid out on the picture's screen, so a picture shows what a finger there would hit.
    platform::Input::SetScreenSize(options.pictureWidth, options.pictureHeight);
    HeadlessRun run(options, script, replay, session, checker.get(), std::move(record), watch);
    if (!run.PreparePictures(gl != nullptr)) return 1;
    run.LayOutScript();
    if (auto status = run.Play()) return *status;
    if (!run.WriteRecord(recordFile)) return 1;
    run.ReportMissedPictures();
    if (!FinishOutputs(session, audioOut)) return 1;
    if (run.broken()) return 1;
    return run.pictureFailed() ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Narration

namespace {
// "StartScreen" reads as "the start screen": object names are written for developers, narration for players.
std::string PlainWords(const std::string& name) {
    std::string out = "the ";
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '_') c = ' ';
        // No second space after an underscore: "Level_Complete" gives "the level complete".
        // Capitals in a row are split, so "UIPanel" gives "the u i panel". The cast is needed
        // because these functions are undefined for negative char values.
        if (std::isupper(static_cast<unsigned char>(c)) && i > 0 && out.back() != ' ') out += ' ';
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}
std::string Capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}
}  // namespace

std::string Narrate(const std::vector<std::string>& lines) {
    Narrator narrator;
    std::string out;
    for (const std::string& text : lines) out += narrator.Tell(nlohmann::ordered_json::parse(text, nullptr, false));
    return out;
}

std::string Narrator::Tell(const nlohmann::ordered_json& line) {
    std::string out;
    if (!line.is_object()) return out;
    std::string ev = line.value("ev", "");
    double t = line.value("t", 0.0);
    auto at = [&](const std::string& what) { out += fmt::format("  [{:6.2f}s] {}\n", t, what); };
    if (ev == "level") {
        level_ = line.value("level", 0);
        at(fmt::format("Level {} is ready (level template {}). The start screen waits for a tap.", level_,
                       line.value("template", 0) + 1));
    } else if (ev == "scene") {
        if (line.value("name", "") == "Loading")
            at("The loading screen shows while the game loads.");
        else
            at(fmt::format("The {} scene is loaded.", line.value("name", "")));
    } else if (ev == "state") {
        std::string state = line.value("state", "");
        if (state == "Gameplay") at(fmt::format("The run of level {} begins: the runner sets off.", level_));
        if (state == "Completed") at("Level complete!");
        if (state == "Failed") at("The crowd is used up: the level is lost.");
    } else if (ev == "haptic") {
        at(fmt::format("The phone buzzes ({}).", line.value("kind", "")));
    } else if (ev == "setting") {
        std::string key = line.value("key", "");
        int value = line.value("value", 0);
        if (key == game::DataStrings::level) {
            level_ = value;
            at(fmt::format("Progress saved: next time you play level {}.", value));
        } else if (key == game::DataStrings::money) {
            at(fmt::format("Coin balance saved: {}.", value));
        }
    } else if (ev == "activate") {
        at(fmt::format("A waiting ally comes into view ahead ({} at z = {:.0f}).", line.value("object", ""),
                       line.value("z", 0.0)));
    } else if (ev == "button") {
        at(fmt::format("You tap {}.", PlainWords(line.value("object", ""))));
    } else if (ev == "screen") {
        if (line.value("screen", "") == "fail")
            at("The fail screen offers a retry.");
        else
            at(fmt::format("The level-complete screen shows your reward: X {} on a score of {} makes {} coins.",
                           line.value("factor", "1"), line.value("score", 0), line.value("reward", 0)));
    } else if (ev == "panel") {
        // The end screens and the tutorial's steps are told by their own events.
        std::string name = line.value("name", "");
        bool on = line.value("on", false);
        if (name != "LevelComplete" && name != "LevelFail" && name.rfind("Step_", 0) != 0 && name.rfind("Hint", 0) != 0)
            at(fmt::format("{} {}.", Capitalised(PlainWords(name)), on ? "is shown" : "goes away"));
    } else if (ev == "tutorial") {
        int step = line.value("step", 0);
        if (line.value("done", false))
            at(fmt::format("Tutorial step {} done.", step));
        else
            at(fmt::format("Tutorial step {} of 4: swipe {}; the run waits for it.", step,
                           step == 1 || step == 4 ? "down" : "up"));
    } else if (ev == "hint") {
        at(fmt::format("{} keeps throwing the runner back: a hint shows the way past, swipe {}.",
                       Capitalised(PlainWords(line.value("object", ""))), line.value("dir", "")));
    } else if (ev == "timescale") {
        double value = line.value("value", 1.0);
        at(value == 0.0  ? "Time stands still."
           : value < 1.0 ? fmt::format("The game creeps at {} of its speed.", value)
                         : "The game runs at full speed.");
    } else if (ev == "purchase") {
        at(fmt::format("You buy {} level {} for {} coins; {} coins are left.", line.value("upgrade", ""),
                       line.value("level", 0), line.value("price", 0), line.value("balance", 0)));
    } else if (ev == "coin") {
        at(fmt::format("A coin flies to the counter: {} coins.", line.value("balance", 0)));
    } else if (ev == "link") {
        at("A link opens outside the game: " + line.value("url", ""));
    } else if (ev == "button-refused") {
        at(fmt::format("The script's press of {} did nothing: {}.", PlainWords(line.value("object", "")),
                       line.value("why", "")));
    } else if (ev == "log" && line.value("level", "") == "error") {
        at("Something went wrong: " + line.value("msg", ""));
    } else if (ev == "end") {
        at("The demo ends here.");
    }
    return out;
}

}  // namespace app
