#include "support/live_heap.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRIFT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DRIFT_ASAN 1
#endif

#ifdef DRIFT_ASAN
#include <cstddef>
// The sanitizers' runtime has it; not every compiler ships the header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace drift::test {

long long liveHeapBytes() {
#ifdef DRIFT_ASAN
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#elif defined(__EMSCRIPTEN__)
  // The web's C library has only the older call, whose int fields hold a wasm heap well enough.
  return static_cast<long long>(mallinfo().uordblks);
#else
  return static_cast<long long>(mallinfo2().uordblks);
#endif
}

}  // namespace drift::test
