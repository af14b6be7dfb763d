// The one place that knows where the coroutine machinery lives: <coroutine> on current toolchains,
// <experimental/coroutine> on the web toolchain's libc++ 13. Everything else uses platform::coro.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace platform::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace platform::coro
#else
#include <experimental/coroutine>
// That libc++ has nothing newer to move to, so clang's notice that this header is going away would only
// bury real warnings (and fail -Werror builds) in every file with a routine. The notice is raised at each
// co_await/co_return, not here, so it is switched off for the rest of the translation unit, without a pop.
#if defined(__clang__) && defined(__has_warning)
#if __has_warning("-Wdeprecated-experimental-coroutine")
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
#endif
namespace platform::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace platform::coro
#endif
