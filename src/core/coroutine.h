#pragma once
// The one place coroutines are included, so a toolchain with only the experimental header can
// fall back to it.
#if __has_include(<coroutine>)
#include <coroutine>
namespace drift::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace drift::co
#else
#include <experimental/coroutine>
namespace drift::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace drift::co
#endif
