#include "platform/render/vertex_weld.h"

#include <cstring>

namespace drift::gfx {

namespace {
std::uint64_t hashBytes(const unsigned char* p, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, a 32-bit word at a time
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t w;
    std::memcpy(&w, p + i, 4);
    h = (h ^ w) * 0x100000001b3ull;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h ^ (h >> 29);
}
}  // namespace

std::size_t weldVertices(unsigned char* bytes, std::size_t count, std::size_t stride,
                         std::vector<std::uint32_t>& indices) {
  if (count == 0) return 0;
  std::size_t slots = 1;
  while (slots < count * 2) slots <<= 1;
  // Each slot holds a kept vertex's number plus one; 0 is empty.
  std::vector<std::uint32_t> table(slots, 0);
  std::vector<std::uint32_t> renumber(count);
  const std::size_t mask = slots - 1;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* v = bytes + i * stride;
    std::size_t slot = hashBytes(v, stride) & mask;
    for (;;) {
      const std::uint32_t k = table[slot];
      if (k == 0) {
        // The first of its kind moves down to the front; it lies wholly after where it goes.
        if (kept != i) std::memcpy(bytes + kept * stride, v, stride);
        table[slot] = static_cast<std::uint32_t>(kept + 1);
        renumber[i] = static_cast<std::uint32_t>(kept++);
        break;
      }
      if (std::memcmp(bytes + (k - 1) * stride, v, stride) == 0) {
        renumber[i] = k - 1;
        break;
      }
      slot = (slot + 1) & mask;
    }
  }
  for (std::uint32_t& index : indices) index = renumber[index];
  return kept;
}

}  // namespace drift::gfx
