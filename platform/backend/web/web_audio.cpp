#include "platform/backend/web/web_audio.h"

#include <algorithm>
#include <cmath>

#include "platform/backend/web/web_js.h"

namespace platform::backend {

std::unique_ptr<WebAudio> WebAudio::Create() {
    if (!flipcrowd_audio_create()) return nullptr;
    return std::unique_ptr<WebAudio>(new WebAudio());
}

WebAudio::~WebAudio() {
    if (Audio::Output() == this) Audio::SetOutput(nullptr);
    flipcrowd_audio_close();
}

void WebAudio::Poll() {
    const int rate = flipcrowd_audio_running_rate();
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
    // As on the desktop: this frame's length plus 60 ms ahead rides out a late frame, and an effect still
    // follows its hit at once.
    const int queued = static_cast<int>(flipcrowd_audio_queued_seconds() * rate_);
    const int lead = static_cast<int>(std::lround((std::clamp(seconds, 0.0, 0.1) + 0.06) * rate_));
    return std::max(0, lead - queued);
}

void WebAudio::Write(const float* samples, int frames) { flipcrowd_audio_write(samples, frames); }

}  // namespace platform::backend
