// Timed routines written as C++ coroutines.
//
//     platform::Coroutine GameController::OnLevelComplete(float multiplier) {
//         ...                                        // runs at once, inside StartCoroutine
//         co_await platform::WaitForSeconds(0.5f);    // game time; resumes at the first frame at or after
//         ...
//     }
//     StartCoroutine(OnLevelComplete(2.0f));
//
// Contract:
// - A Coroutine does nothing until StartCoroutine hands it to the engine; the first step then runs at
//   once, before StartCoroutine returns. A Coroutine never started is simply freed.
// - Awaits: NextFrame() resumes in the next frame's coroutine step (after Update); WaitForSeconds(s)
//   in the first frame whose game time is at least the time of the await plus s (so it stretches with
//   the time scale and never ends at time scale 0); WaitForFixedUpdate() after the physics of the next
//   fixed step; WaitForEndOfFrame() after drawing, in the same frame when awaited before that point.
// - The routine belongs to the component that started it: it ends (its frame and locals are freed)
//   when that component is disabled, deactivated or destroyed, or by StopCoroutine.
// - Routine frames come from a pool of blocks kept for reuse (routine_frames.cpp): once the pool has
//   held as many frames of a size as were ever alive at once, starting a routine allocates nothing.
// - A Coroutine is [[nodiscard]]: one made and dropped would never run. A routine may await only the
//   waits above; anything else (a foreign awaitable the engine would never resume) fails to compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/core/coro_compat.h"

namespace platform {

enum class WaitKind : uint8_t { None, NextFrame, Seconds, FixedUpdate, EndOfFrame };

namespace detail {
struct WaitAwaiter;
// The frame pool behind every routine (platform/runtime/routine_frames.cpp). Main thread only in use;
// each thread has a pool of its own.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size) noexcept;
// Makes room for a level's worth of frames ahead of play (the engine calls it when it is made).
void ReserveRoutineFrames();
}  // namespace detail

class [[nodiscard]] Coroutine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0.0;

        static void* operator new(std::size_t size) { return detail::AllocateRoutineFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { detail::FreeRoutineFrame(frame, size); }

        Coroutine get_return_object() { return Coroutine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        // The engine resumes a routine only for the waits it knows (NextFrame, WaitForSeconds, ...).
        // Any other awaitable would suspend the routine with nothing to wake it: it is refused here, at
        // compile time ("use of deleted function ... await_transform" points at the co_await).
        const detail::WaitAwaiter& await_transform(const detail::WaitAwaiter& wait) noexcept { return wait; }
        template <class A>
        requires(!std::is_same_v<std::remove_cvref_t<A>, detail::WaitAwaiter>) void await_transform(A&&) = delete;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Coroutine() = default;
    Coroutine(Coroutine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Coroutine& operator=(Coroutine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ~Coroutine() {
        if (handle_) handle_.destroy();
    }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Coroutine(Handle h) : handle_(h) {}
    Handle handle_;
};

namespace detail {
// Game time at which a wait of `seconds` that starts now is over (see engine.cpp for the rounding).
double WaitEnd(double seconds);
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) const noexcept {
        h.promise().wait = kind;
        if (kind == WaitKind::Seconds) h.promise().until = WaitEnd(seconds);
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame}; }
inline detail::WaitAwaiter WaitForSeconds(double seconds) { return {WaitKind::Seconds, seconds}; }
inline detail::WaitAwaiter WaitForFixedUpdate() { return {WaitKind::FixedUpdate}; }
inline detail::WaitAwaiter WaitForEndOfFrame() { return {WaitKind::EndOfFrame}; }

}  // namespace platform
