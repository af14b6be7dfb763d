// GameSession: everything a run of the game needs around the engine, for the window and the headless
// runner alike: the data folder with its settings and analytics files, the content, the trace, and the
// first scene, and (when the run draws) the drawing systems. Given start settings (a replay, a soak run), the
// store lives in memory and nothing in the data folder is read or written. It keeps the settings store alive across
// scene reloads and flushes it at the end of every frame that changed scene, and at the end. Teardown runs in
// dependency order: the engine (and with it the scene: OnDisable, OnDestroy) goes first, while settings, analytics
// and the trace still listen, so whatever the last frame's objects store on their way out is written; the services
// close after it.
#pragma once

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/runtime/engine.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"

namespace platform {
class FileSceneSource;
}  // namespace platform

namespace app {

// Whether the run draws: a window or pictures want the render and canvas systems; a headless run
// without pictures needs no GL at all.
enum class Drawing { Off, On };

class GameSession {
public:
    explicit GameSession(const Options& options, Drawing drawing = Drawing::Off);
    ~GameSession();

    // Sets up files and loads the first scene. On failure prints the reason and returns the exit code.
    std::optional<int> Start();

    platform::Engine& engine() { return *engine_; }
    // The loop calls this after each engine frame: the settings as the frame left them are what the store
    // may write (by its writer thread; in one write here where it has none, the web build).
    void EndFrame();
    // False once a line could not be written to the --trace file (a full disk, say): a run whose record
    // is incomplete must not end as a success.
    bool traceWritten() const { return !trace_.is_open() || trace_.good(); }
    const std::string& tracePath() const { return options_.tracePath; }
    // The stored settings as the run found them, before its first scene loaded.
    const std::map<std::string, int, std::less<>>& startSettings() const { return startSettings_; }
    // Set when the scene the loading screen was loading could not be loaded: the run cannot reach its
    // game, and ends with this message and a usage-error status.
    const std::string& stuckOnLoading() const { return stuckOnLoading_; }
    // Each trace line as it is emitted. The session keeps no line itself (the --trace file is written as
    // the run goes), so a long run's memory does not grow with its trace: whoever wants lines later keeps
    // what it needs.
    void OnTrace(std::function<void(const nlohmann::ordered_json&)> listener) {
        traceListeners_.push_back(std::move(listener));
    }

private:
    // The steps of Start, in order.
    std::optional<int> OpenFiles(const std::string& dataDir, bool inMemory);
    void RouteToTrace();
    void OpenSettings(const std::string& dataDir, bool inMemory);
    void ListenToServices(const std::string& dataDir, bool inMemory);
    std::shared_ptr<platform::FileSceneSource> AddSystems();
    std::optional<int> LoadFirstScene(const platform::FileSceneSource& source);

    Options options_;
    Drawing drawing_;
    std::unique_ptr<platform::Engine> engine_;  // a pointer so that it can go before the services
    std::unique_ptr<platform::SettingsStore> settings_;
    std::ofstream trace_;
    std::vector<std::function<void(const nlohmann::ordered_json&)>> traceListeners_;
    std::vector<int> listenerIds_;
    int logSink_ = 0;
    int settingsListener_ = 0;
    int analyticsListener_ = 0;
    int hapticsListener_ = 0;
    int linkListener_ = 0;
    std::string stuckOnLoading_;
    std::map<std::string, int, std::less<>> startSettings_;
    bool flushAtFrameEnd_ = false;  // a scene loaded during the frame
};

}  // namespace app
