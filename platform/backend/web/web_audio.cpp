#include "platform/backend/web/web_audio.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace platform::backend {

namespace {

EM_JS(int, JsAudioCreate, (), {
    const Context = typeof window != = 'undefined' && (window.AudioContext || window.webkitAudioContext);
    if (!Context) return 0;
    const audio = {context : null, next : 0};
    Module.flipcrowdAudio = audio;
    // Made and resumed inside a gesture, the only place browsers allow it; kept listening, so sound that a
    // phone call or the system suspended comes back with the next touch.
    const start = () = > {
        try {
            if (!audio.context) audio.context = new Context({latencyHint : 'interactive'});
            if (audio.context.state != = 'running') audio.context.resume();
        } catch (e) {
            console.warn('flipcrowd: no sound: ' + e);
        }
    };
    for (const type of['touchend', 'pointerup', 'mousedown', 'keydown']) window.addEventListener(type, start, true);
    return 1;
});

// The context's rate while it plays, else 0.
EM_JS(int, JsAudioRunningRate, (), {
    const audio = Module.flipcrowdAudio;
    return audio && audio.context && audio.context.state == = 'running' ? audio.context.sampleRate : 0;
});

EM_JS(double, JsAudioQueuedSeconds, (), {
    const audio = Module.flipcrowdAudio;
    if (!audio || !audio.context) return 0;
    return Math.max(0, audio.next - audio.context.currentTime);
});

EM_JS(void, JsAudioWrite, (const float* samples, int frames), {
    const audio = Module.flipcrowdAudio;
    const context = audio && audio.context;
    if (!context || frames <= 0) return;
    const buffer = context.createBuffer(2, frames, context.sampleRate);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    const base = samples >> 2;
    for (let i = 0; i < frames; ++i) {
        left[i] = HEAPF32[base + 2 * i];
        right[i] = HEAPF32[base + 2 * i + 1];
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    const at = Math.max(audio.next, context.currentTime + 0.005);
    source.start(at);
    audio.next = at + frames / context.sampleRate;
});

EM_JS(void, JsAudioClose, (), {
    const audio = Module.flipcrowdAudio;
    if (audio && audio.context) audio.context.close();
    Module.flipcrowdAudio = null;
});

}  // namespace

std::unique_ptr<WebAudio> WebAudio::Create() {
    if (!JsAudioCreate()) return nullptr;
    return std::unique_ptr<WebAudio>(new WebAudio());
}

WebAudio::~WebAudio() {
    if (Audio::Output() == this) Audio::SetOutput(nullptr);
    JsAudioClose();
}

void WebAudio::Poll() {
    const int rate = JsAudioRunningRate();
    const bool running = rate > 0;
    if (running) rate_ = rate;
    if (running == running_) return;
    running_ = running;
    if (running)
        Audio::SetOutput(this);
    else if (Audio::Output() == this)
        Audio::SetOutput(nullptr);
}

int WebAudio::FramesFor(double seconds) {
    const int queued = static_cast<int>(JsAudioQueuedSeconds() * rate_);
    const int lead = static_cast<int>(std::lround((std::clamp(seconds, 0.0, 0.1) + 0.06) * rate_));
    return std::max(0, lead - queued);
}

void WebAudio::Write(const float* samples, int frames) { JsAudioWrite(samples, frames); }

}  // namespace platform::backend
