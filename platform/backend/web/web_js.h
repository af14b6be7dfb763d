// The functions web_library.js gives the backend (linked with --js-library). Internal to
// platform/backend/web: the rest of the engine reaches the page through web_page.h and its neighbours.
#pragma once

extern "C" {
void flipcrowd_page_ready();
void flipcrowd_page_error(const char* message);
int flipcrowd_page_trace_wanted();
void flipcrowd_page_trace(const char* line);
void flipcrowd_gl_restored(int context);
void flipcrowd_console_log(const char* line);

void flipcrowd_storage_mount(const char* folder);
void flipcrowd_storage_sync();

int flipcrowd_audio_create();
int flipcrowd_audio_running_rate();
double flipcrowd_audio_queued_seconds();
void flipcrowd_audio_write(const float* samples, int frames);
void flipcrowd_audio_close();

int flipcrowd_open_tab(const char* url);
void flipcrowd_vibrate(int milliseconds);
}
