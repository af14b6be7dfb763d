#include "app/session.h"

#include <filesystem>
#include <iostream>

#include "game/register_components.h"
#include "game/ui/scene_loader.h"
#include "platform/audio/clip.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/engine_link.h"
#include "platform/reflect/content_library.h"
#include "platform/render/canvas_system.h"
#include "platform/render/material.h"
#include "platform/render/render_system.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/analytics.h"
#include "platform/services/app.h"
#include "platform/services/haptics.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"

namespace app {

namespace fs = std::filesystem;

namespace {
constexpr const char* kLoadingScene = "Loading";
constexpr const char* kGameScene = "Game";
}  // namespace

GameSession::GameSession(const Options& options, Drawing drawing)
    : options_(options), drawing_(drawing), engine_(std::make_unique<platform::Engine>()) {}

GameSession::~GameSession() {
    // The scene's last callbacks may still store settings, send analytics or log: tear it down first.
    engine_.reset();
    platform::Settings::Flush();
    platform::Settings::Install(nullptr);
    settings_.reset();
    platform::Analytics::Close();
    platform::Trace::SetSink(nullptr);
    if (logSink_) platform::Log::RemoveSink(logSink_);
    if (hapticsListener_) platform::Haptics::RemoveListener(hapticsListener_);
    if (linkListener_) platform::Application::RemoveOpenUrlListener(linkListener_);
    if (analyticsListener_) platform::Analytics::RemoveListener(analyticsListener_);
}

void GameSession::EndFrame() {
    platform::Settings::EndFrame();
    if (flushAtFrameEnd_) {
        flushAtFrameEnd_ = false;
        platform::Settings::Flush();
    }
}

std::optional<int> GameSession::Start() {
    const std::string dataDir = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
    const bool inMemory = options_.startSettings.has_value();
    if (auto status = OpenFiles(dataDir, inMemory)) return status;
    RouteToTrace();
    OpenSettings(dataDir, inMemory);
    ListenToServices(dataDir, inMemory);
    if (options_.seed) platform::Random::InitState(*options_.seed);
    if (options_.platform) platform::Application::SetPlatformOverride(options_.platform);
    game::RegisterComponents();
    auto source = AddSystems();
    return LoadFirstScene(*source);
}

std::optional<int> GameSession::OpenFiles(const std::string& dataDir, bool inMemory) {
    std::error_code ec;
    if (!inMemory) fs::create_directories(dataDir, ec);
    if (ec) {
        std::cerr << "flipcrowd: cannot create the data folder " << dataDir << ": " << ec.message() << "\n";
        return kUsageError;
    }
    if (!options_.tracePath.empty()) {
        trace_.open(options_.tracePath, std::ios::trunc);
        if (!trace_) {
            std::cerr << "flipcrowd: cannot write the trace file " << options_.tracePath << "\n";
            return kUsageError;
        }
    }
    return std::nullopt;
}

void GameSession::RouteToTrace() {
    platform::Trace::SetSink([this](const platform::Trace::Line& line) {
        // Text replaces bytes that are not UTF-8 rather than throw and take the run, and its unsaved
        // settings, down with it. Nothing is kept: the line goes to the file and the listeners, and is gone.
        if (trace_.is_open()) trace_ << platform::Trace::Text(line) << '\n' << std::flush;
        for (auto& l : traceListeners_) l(line);
    });
    logSink_ = platform::Log::AddSink([](platform::LogLevel level, std::string_view message) {
        if (level == platform::LogLevel::Info) return;
        platform::Trace::Emit("log", {{"level", platform::LogLevelName(level)}, {"msg", std::string(message)}});
    });
}

void GameSession::OpenSettings(const std::string& dataDir, bool inMemory) {
    if (inMemory) {
        settings_ = std::make_unique<platform::SettingsStore>();
        for (const auto& [key, value] : *options_.startSettings) settings_->SetInt(key, value);
    } else {
        // Only frame ends reach the file, so a kill never leaves a purchase's price paid without its level.
        settings_ = std::make_unique<platform::SettingsStore>(fs::path(dataDir) / "settings.json",
                                                              platform::WriteMode::FrameEnds);
    }
    startSettings_ = settings_->Values();
    platform::Settings::Install(settings_.get());
    settingsListener_ = settings_->AddWriteListener([](std::string_view key, int value) {
        if (key.empty())
            platform::Trace::Emit("settings-erased");
        else
            platform::Trace::Emit("setting", {{"key", std::string(key)}, {"value", value}});
    });
}

void GameSession::ListenToServices(const std::string& dataDir, bool inMemory) {
    platform::Analytics::Open(inMemory ? fs::path() : fs::path(dataDir) / "analytics.jsonl");
    analyticsListener_ = platform::Analytics::AddListener([](const nlohmann::json& event) {
        nlohmann::json fields = event;
        fields.erase("event");
        fields.erase("time");
        platform::Trace::Emit(
            event.value("event", "") == "progression" ? "analytics" : "analytics-" + event.value("event", ""), fields);
    });
    linkListener_ = platform::Application::AddOpenUrlListener([](std::string_view url) {
        platform::Trace::Emit("link", {{"url", std::string(url)}});
    });
    hapticsListener_ = platform::Haptics::AddListener([](int kind) {
        platform::Trace::Emit("vibrate", {{"kind", kind}});
    });
}

std::shared_ptr<platform::FileSceneSource> GameSession::AddSystems() {
    // The one input queue of the run: the window or the input script feeds it.
    engine_->AddSystem(std::make_unique<platform::Input>(), platform::SystemOrder::Input);
    platform::AddPhysics(*engine_);
    engine_->AddSystem(std::make_unique<platform::TweenSystem>(*engine_), platform::SystemOrder::Tweens);
    if (drawing_ == Drawing::On) {
        // The world, then the interface over it; both draw only once the window or a picture gives an output.
        engine_->AddSystem(std::make_unique<platform::RenderSystem>(), platform::SystemOrder::Drawing);
        engine_->AddSystem(std::make_unique<platform::CanvasSystem>(), platform::SystemOrder::Canvas);
    }
    auto source = options_.contentDir.empty() ? std::make_shared<platform::FileSceneSource>()
                                              : std::make_shared<platform::FileSceneSource>(options_.contentDir);
    engine_->SetSceneSource(source);
    platform::ContentLibrary::SetRoot(source->root());
    listenerIds_.push_back(engine_->AddSceneLoadedListener([this](platform::Scene& scene) {
        platform::Trace::Emit("scene", {{"name", scene.name()}});
        // Whatever the last scene stored is on disk before the next one runs: written as this frame ends,
        // since the rest of the frame may still store something (a flush here could write half of it).
        flushAtFrameEnd_ = true;
    }));

    listenerIds_.push_back(engine_->AddSceneFailedListener([this](const std::string& name, const std::string& error) {
        // Still on the loading screen: the game will never arrive, and the run ends saying why. Any other
        // failed load leaves the scene that is there, and the log says why.
        if (engine_->ActiveScene().FindObjectOfType<game::SceneLoader>())
            stuckOnLoading_ = error;
        else
            platform::Log::ErrorF("Scene '{}' could not be loaded: {}", name, error);
    }));
    return source;
}

std::optional<int> GameSession::LoadFirstScene(const platform::FileSceneSource& source) {
    std::string first = options_.scene;
    if (first.empty()) {
        // The loading screen, which loads the game; a content folder made without one starts on the game.
        std::error_code missing;
        first = fs::exists(fs::path(source.root()) / "scenes" / (std::string(kLoadingScene) + ".json"), missing)
                    ? kLoadingScene
                    : kGameScene;
    }
    std::string error;
    if (!engine_->LoadSceneNow(first, &error)) {
        std::cerr << "flipcrowd: " << error << "\n";
        platform::Trace::Emit("log", {{"level", "error"}, {"msg", error}});
        return kUsageError;
    }
    return std::nullopt;
}

}  // namespace app
