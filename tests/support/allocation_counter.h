#pragma once
// Heap allocations made by this process so far. Linking a test that calls it replaces the global
// operator new with a counting one.
namespace drift::test {

long long allocationCount();

}  // namespace drift::test
