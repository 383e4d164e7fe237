#pragma once
// Bytes the process holds on the heap right now, as the allocator counts them (the sanitizers'
// allocator when one is built in). A count, not a time: tests may assert on it.
namespace drift::test {

long long liveHeapBytes();

}  // namespace drift::test
