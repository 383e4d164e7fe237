#pragma once
// Vertices that are the same to the byte, merged into one. The scene's builders lay every face
// with vertices of its own, and neighbouring faces of one flat patch of ground or road give the
// same ones again: a third of a track's mesh. Merged, the driver keeps less and shades a vertex
// once where a run of triangles shares it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace drift::gfx {

// Merges the vertices of `count` × `stride` bytes at `bytes` in place: a vertex equal to one
// shortly before it (within some thousands, as a patch's faces lie) becomes that one, the others
// stay, in their order, at the front, and `indices` are renumbered to match. Returns how many
// vertices are left. Indices must be below `count`.
std::size_t weldVertices(unsigned char* bytes, std::size_t count, std::size_t stride,
                         std::vector<std::uint32_t>& indices);

}  // namespace drift::gfx
