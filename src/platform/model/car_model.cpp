/*
 * Loads a car's binary glTF files into meshes for the game, turned into the car frame and with
 * rotation and scale worked into the vertices. loadLineUpModel picks the file and material names
 * and calls loadCarModel for the near model and, if present, the far one. There loadInto checks
 * the buffer views, places the nodes in a walk from the roots, and takes one wheel node's mesh for
 * the wheel and the meshes outside the wheel nodes for the body. appendMesh reads vertex data
 * through AccessorReader, which relies on the buffer view check having run first. Results are
 * built in locals and moved to the caller only on success.
 */
#include "platform/model/car_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "platform/model/gltf.h"
#include "platform/reading/read_file.h"

namespace drift {

// The order is the index into CarModel's wheelCentres, and entry 0 is also the node whose mesh
// becomes the wheel, so reordering changes both.
const std::array<const char*, 4> kWheelNodeNames = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};

namespace {

// A node's placement in the model: column-major 4x4, as glTF writes matrices.
struct Transform {
  // Starts as the identity. Row r of column c is at m[c * 4 + r], which puts the translation in
  // m[12] to m[14].
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // The result applies local first and this second, so parent.then(child) carries a child's point
  // to the model. With this moving x by 1 and local scaling by 2, x = 1 goes to 2 and then 3.
  Transform then(const Transform& local) const {  // this * local
    Transform out;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        double s = 0;
        for (int k = 0; k < 4; ++k) s += m[k * 4 + r] * local.m[c * 4 + k];
        out.m[c * 4 + r] = s;
      }
    return out;
  }
  Vec3 point(const double* p) const {
    return {static_cast<float>(m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]),
            static_cast<float>(m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]),
            static_cast<float>(m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14])};
  }
  Vec3 origin() const {
    return {static_cast<float>(m[12]), static_cast<float>(m[13]), static_cast<float>(m[14])};
  }
  Transform withoutTranslation() const {
    Transform out = *this;
    out.m[12] = out.m[13] = out.m[14] = 0;
    return out;
  }
  double determinant() const {
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
  }
  // Normals go through the inverse transpose; the determinant's scale drops out on normalising.
  Vec3 normal(const double* n) const {
    // Rows of the inverse times the determinant, so nothing is divided by a determinant that may
    // be zero. Scaling x by 2 makes these rows (1, 0, 0), (0, 2, 0) and (0, 0, 2); the normal (1,
    // 1, 0) becomes (1, 2, 0), leaning away from the stretched axis.
    const double a[3][3] = {
        {m[5] * m[10] - m[6] * m[9], m[6] * m[8] - m[4] * m[10], m[4] * m[9] - m[5] * m[8]},
        {m[9] * m[2] - m[10] * m[1], m[10] * m[0] - m[8] * m[2], m[8] * m[1] - m[9] * m[0]},
        {m[1] * m[6] - m[2] * m[5], m[2] * m[4] - m[0] * m[6], m[0] * m[5] - m[1] * m[4]}};
    double v[3];
    for (int r = 0; r < 3; ++r) v[r] = a[0][r] * n[0] + a[1][r] * n[1] + a[2][r] * n[2];
    // The determinant's size drops out but its sign does not: for a mirroring placement the rows
    // above come out negated, and this turns the normal back.
    const double sign = determinant() < 0 ? -1 : 1;
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero normal, or one the placement flattens away, has no direction; straight up stands in
    // and avoids dividing by zero.
    if (len <= 0) return {0, 1, 0};
    return {static_cast<float>(sign * v[0] / len), static_cast<float>(sign * v[1] / len),
            static_cast<float>(sign * v[2] / len)};
  }
};

// A 16-element matrix wins over separate parts. Otherwise a part that is missing keeps its neutral
// value, and the result is translation * rotation * scale.
Transform localTransform(const tinygltf::Node& node) {
  Transform t;
  if (node.matrix.size() == 16) {
    for (int i = 0; i < 16; ++i) t.m[static_cast<std::size_t>(i)] = node.matrix[i];
    return t;
  }
  double tx = 0, ty = 0, tz = 0, qx = 0, qy = 0, qz = 0, qw = 1, sx = 1, sy = 1, sz = 1;
  if (node.translation.size() == 3)
    tx = node.translation[0], ty = node.translation[1], tz = node.translation[2];
  if (node.rotation.size() == 4)
    qx = node.rotation[0], qy = node.rotation[1], qz = node.rotation[2], qw = node.rotation[3];
  if (node.scale.size() == 3) sx = node.scale[0], sy = node.scale[1], sz = node.scale[2];
  // Each group of four is a column: a rotated axis times its scale. The formula assumes a unit
  // quaternion in x, y, z, w order. A quarter turn about y, (0, 0.707, 0, 0.707), gives the first
  // column (0, 0, -1), so +X turns to -Z.
  t.m = {(1 - 2 * (qy * qy + qz * qz)) * sx,
         2 * (qx * qy + qz * qw) * sx,
         2 * (qx * qz - qy * qw) * sx,
         0,
         2 * (qx * qy - qz * qw) * sy,
         (1 - 2 * (qx * qx + qz * qz)) * sy,
         2 * (qy * qz + qx * qw) * sy,
         0,
         2 * (qx * qz + qy * qw) * sz,
         2 * (qy * qz - qx * qw) * sz,
         (1 - 2 * (qx * qx + qy * qy)) * sz,
         0,
         tx,
         ty,
         tz,
         1};
  return t;
}

// glTF's car faces +Z with its left at +X; the game's has +x on the right.
Vec3 toCarFrame(Vec3 v) { return {-v.x, v.y, v.z}; }

// Reads one attribute's or the indices' elements as doubles, after checking that every byte
// the accessor names lies inside its buffer view and buffer.
class AccessorReader {
 public:
  AccessorReader(const tinygltf::Model& model, std::string& why) : model_(model), why_(why) {}

  // Points the reader at one accessor, replacing the last; read may follow only after this returns
  // true.
  bool open(int index, const std::string& label, int wantType, bool indices) {
    if (index < 0 || index >= static_cast<int>(model_.accessors.size()))
      return fail(label + " names accessor " + std::to_string(index) + ", which does not exist");
    const tinygltf::Accessor& a = model_.accessors[static_cast<std::size_t>(index)];
    const std::string name = "accessor " + std::to_string(index) + " (" + label + ")";
    if (a.sparse.isSparse) return fail(name + " is sparse, which is not read");
    if (a.type != wantType) return fail(name + " has the wrong type");
    component_ = a.componentType;
    const bool intIndex = component_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                          component_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                          component_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    if (indices ? !intIndex : component_ != TINYGLTF_COMPONENT_TYPE_FLOAT)
      return fail(name + (indices ? " is not unsigned integers" : " is not floats"));
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model_.bufferViews.size()))
      return fail(name + " has no buffer view");
    const tinygltf::BufferView& view = model_.bufferViews[static_cast<std::size_t>(a.bufferView)];
    const std::size_t size = static_cast<std::size_t>(
        tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(component_)));
    width_ = static_cast<std::size_t>(
        tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type)));
    stride_ = view.byteStride ? view.byteStride : size * width_;
    count_ = a.count;
    // Has to come before the next line, where count_ - 1 would wrap round for an empty accessor.
    if (count_ == 0) return fail(name + " is empty");
    // The last element counts only its own bytes, not a full stride. Ten VEC3 floats at stride 16
    // from offset 0 end at 16 * 9 + 12 = 156, so a 156-byte view is enough.
    const std::size_t last = a.byteOffset + stride_ * (count_ - 1) + size * width_;
    if (stride_ < size * width_ || last > view.byteLength)
      return fail(name + " runs past the end of buffer view " + std::to_string(a.bufferView));
    // view.buffer is used without a test here because checkBufferViews has already tested it in
    // loadInto.
    const auto& buffer = model_.buffers[static_cast<std::size_t>(view.buffer)];
    base_ = buffer.data.data() + view.byteOffset + a.byteOffset;
    return true;
  }

  std::size_t count() const { return count_; }

  void read(std::size_t i, double* out) const {
    const unsigned char* p = base_ + i * stride_;
    for (std::size_t k = 0; k < width_; ++k) {
      switch (component_) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
          float f;
          // Copied out with memcpy because the data need not be aligned for a float. The bytes are
          // taken in the host's order, which has to be little-endian as in glTF.
          std::memcpy(&f, p + 4 * k, 4);
          out[k] = f;
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          out[k] = p[k];
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          std::uint16_t v;
          std::memcpy(&v, p + 2 * k, 2);
          out[k] = v;
          break;
        }
        default: {
          std::uint32_t v;
          std::memcpy(&v, p + 4 * k, 4);
          out[k] = v;
        }
      }
    }
  }

 private:
  bool fail(const std::string& what) {
    why_ = what;
    return false;
  }

  const tinygltf::Model& model_;
  std::string& why_;
  const unsigned char* base_ = nullptr;
  std::size_t stride_ = 0, width_ = 0, count_ = 0;
  int component_ = 0;
};

bool checkBufferViews(const tinygltf::Model& model, std::string& why) {
  for (std::size_t i = 0; i < model.bufferViews.size(); ++i) {
    const tinygltf::BufferView& v = model.bufferViews[i];
    const std::string name = "buffer view " + std::to_string(i);
    if (v.buffer < 0 || v.buffer >= static_cast<int>(model.buffers.size())) {
      why = name + " names buffer " + std::to_string(v.buffer) + ", which does not exist";
      return false;
    }
    const std::size_t have = model.buffers[static_cast<std::size_t>(v.buffer)].data.size();
    // Written as a subtraction so that no sum of offset and length can overflow; the first test
    // keeps have - byteOffset from wrapping below zero. With 100 bytes, offset 80 and length 30,
    // 30 > 20 is refused.
    if (v.byteOffset > have || v.byteLength > have - v.byteOffset) {
      why = name + " runs past the end of buffer " + std::to_string(v.buffer) + " (" +
            std::to_string(have) + " bytes)";
      return false;
    }
  }
  return true;
}

// Appends mesh `index` placed by `placement` to `out`, in the car frame.
bool appendMesh(const tinygltf::Model& model, int index, const Transform& placement, ModelMesh& out,
                std::string& why) {
  // On a failure further down, out may already hold part of the mesh, so it has to be dropped;
  // loadCarModel does so by returning before its move.
  if (index < 0 || index >= static_cast<int>(model.meshes.size())) {
    why = "a node names mesh " + std::to_string(index) + ", which does not exist";
    return false;
  }
  const tinygltf::Mesh& mesh = model.meshes[static_cast<std::size_t>(index)];
  // Turning x round mirrors the triangles; so does a placement that mirrors.
  const bool flip = placement.determinant() >= 0;
  AccessorReader reader(model, why);
  for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
    const tinygltf::Primitive& prim = mesh.primitives[p];
    const std::string label = "mesh \"" + mesh.name + "\" primitive " + std::to_string(p);
    if (prim.mode != TINYGLTF_MODE_TRIANGLES) {
      why = label + " is not triangles";
      return false;
    }
    const auto attribute = [&](const char* name) {
      auto it = prim.attributes.find(name);
      return it == prim.attributes.end() ? -1 : it->second;
    };
    const int position = attribute("POSITION"), normal = attribute("NORMAL");
    const int uv = attribute("TEXCOORD_0");
    if (position < 0 || normal < 0) {
      why = label + " has no " + (position < 0 ? "POSITION" : "NORMAL");
      return false;
    }
    const std::size_t first = out.positions.size();
    double v[3];
    if (!reader.open(position, "POSITION of " + label, TINYGLTF_TYPE_VEC3, false)) return false;
    // Kept because the reader is reused and its count changes with the next open.
    const std::size_t vertices = reader.count();
    for (std::size_t i = 0; i < vertices; ++i) {
      reader.read(i, v);
      out.positions.push_back(toCarFrame(placement.point(v)));
    }
    if (!reader.open(normal, "NORMAL of " + label, TINYGLTF_TYPE_VEC3, false)) return false;
    if (reader.count() != vertices) {
      why = label + " has " + std::to_string(reader.count()) + " normals for " +
            std::to_string(vertices) + " positions";
      return false;
    }
    for (std::size_t i = 0; i < vertices; ++i) {
      reader.read(i, v);
      out.normals.push_back(toCarFrame(placement.normal(v)));
    }
    if (uv >= 0) {
      if (!reader.open(uv, "TEXCOORD_0 of " + label, TINYGLTF_TYPE_VEC2, false)) return false;
      if (reader.count() != vertices) {
        why = label + " has " + std::to_string(reader.count()) + " texture coordinates for " +
              std::to_string(vertices) + " positions";
        return false;
      }
      for (std::size_t i = 0; i < vertices; ++i) {
        reader.read(i, v);
        out.uvs.push_back({static_cast<float>(v[0]), static_cast<float>(v[1])});
      }
    } else {
      // Pads with default entries so uvs stays as long as positions; without it the next
      // primitive's coordinates would land on these vertices.
      out.uvs.resize(out.positions.size());
    }

    ModelPrimitive run;
    run.firstIndex = static_cast<std::uint32_t>(out.indices.size());
    if (prim.material >= 0 && prim.material < static_cast<int>(model.materials.size())) {
      const tinygltf::Material& m = model.materials[static_cast<std::size_t>(prim.material)];
      run.material = m.name;
      const std::vector<double>& f = m.pbrMetallicRoughness.baseColorFactor;
      for (std::size_t k = 0; k < 4 && k < f.size(); ++k)
        run.baseColor[k] = static_cast<float>(std::fmin(1.0, std::fmax(0.0, f[k])));
    }
    std::vector<std::uint32_t> corners;
    if (prim.indices >= 0) {
      if (!reader.open(prim.indices, "indices of " + label, TINYGLTF_TYPE_SCALAR, true))
        return false;
      for (std::size_t i = 0; i < reader.count(); ++i) {
        reader.read(i, v);
        // Tested before the offset is added: in the shared array, an index past this primitive's
        // end could otherwise reach another primitive's vertices.
        if (v[0] >= static_cast<double>(vertices)) {
          why = label + " has index " + std::to_string(static_cast<std::uint64_t>(v[0])) +
                " past its " + std::to_string(vertices) + " vertices";
          return false;
        }
        corners.push_back(static_cast<std::uint32_t>(v[0]));
      }
    } else {
      for (std::size_t i = 0; i < vertices; ++i) corners.push_back(static_cast<std::uint32_t>(i));
    }
    if (corners.size() % 3 != 0) {
      why = label + " has " + std::to_string(corners.size()) + " corners, not whole triangles";
      return false;
    }
    // Corners count from 0 within the primitive, so base moves them past the vertices already in
    // out. With first = 100 and corners 0, 1, 2 the flipped triangle is 100, 102, 101; swapping
    // the last two reverses the winding and undoes the mirroring.
    for (std::size_t i = 0; i < corners.size(); i += 3) {
      const std::uint32_t base = static_cast<std::uint32_t>(first);
      out.indices.push_back(base + corners[i]);
      out.indices.push_back(base + corners[flip ? i + 2 : i + 1]);
      out.indices.push_back(base + corners[flip ? i + 1 : i + 2]);
    }
    run.indexCount = static_cast<std::uint32_t>(corners.size());
    out.primitives.push_back(run);
  }
  return true;
}

bool usesMaterial(const ModelMesh& mesh, const std::string& material) {
  for (const ModelPrimitive& p : mesh.primitives)
    if (p.material == material && p.indexCount > 0) return true;
  return false;
}

// While a Placed waits on the stack, world and underWheel are its parent's; once popped they
// become the node's own.
struct Placed {
  int node;
  Transform world;
  bool underWheel;
};

// Every node reachable from the scene's roots with its placement; a node met twice (a cycle or
// a shared child) is a broken model.
bool placeNodes(const tinygltf::Model& model, std::vector<Placed>& out, std::string& why) {
  std::vector<int> roots;
  // With no default scene the first is used; if the file has no such scene, the roots are the
  // nodes that are nobody's child.
  const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
  if (scene < static_cast<int>(model.scenes.size())) {
    roots = model.scenes[static_cast<std::size_t>(scene)].nodes;
  } else {
    std::set<int> children;
    for (const tinygltf::Node& n : model.nodes)
      children.insert(n.children.begin(), n.children.end());
    for (int i = 0; i < static_cast<int>(model.nodes.size()); ++i)
      if (!children.count(i)) roots.push_back(i);
  }
  std::vector<bool> seen(model.nodes.size(), false);
  std::vector<Placed> stack;
  // Pushed in reverse so they pop in file order, giving parents before children and siblings in
  // the order listed.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    stack.push_back({*it, Transform{}, false});
  while (!stack.empty()) {
    Placed p = stack.back();
    stack.pop_back();
    if (p.node < 0 || p.node >= static_cast<int>(model.nodes.size())) {
      why = "node " + std::to_string(p.node) + " does not exist";
      return false;
    }
    if (seen[static_cast<std::size_t>(p.node)]) {
      why = "node " + std::to_string(p.node) + " is reached twice";
      return false;
    }
    seen[static_cast<std::size_t>(p.node)] = true;
    const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(p.node)];
    p.world = p.world.then(localTransform(node));
    // Set before the children are pushed, so the mark passes down to the nodes below a wheel node.
    for (const char* name : kWheelNodeNames)
      if (node.name == name) p.underWheel = true;
    out.push_back(p);
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
      stack.push_back({*it, p.world, p.underWheel});
  }
  return true;
}

bool loadInto(const std::string& bytes, const std::string& bodyMaterial,
              const std::string& rimMaterial, CarModel& car, std::string& why) {
  tinygltf::Model model;
  if (!parseGltfBinary(bytes, model, why)) return false;
  if (!checkBufferViews(model, why)) return false;
  std::vector<Placed> placed;
  if (!placeNodes(model, placed, why)) return false;

  // These point into placed, which must not grow from here on. The first node found with a name
  // wins.
  std::array<const Placed*, 4> wheels{};
  for (const Placed& p : placed)
    for (std::size_t w = 0; w < wheels.size(); ++w)
      if (!wheels[w] && model.nodes[static_cast<std::size_t>(p.node)].name == kWheelNodeNames[w])
        wheels[w] = &p;
  for (std::size_t w = 0; w < wheels.size(); ++w) {
    if (!wheels[w]) {
      why = std::string("no wheel: no node is named ") + kWheelNodeNames[w];
      return false;
    }
    car.wheelCentres[w] = toCarFrame(wheels[w]->world.origin());
  }
  // The car keeps one wheel mesh beside four centres; meshes on the other wheel nodes, or on nodes
  // below a wheel, are not loaded.
  const tinygltf::Node& front = model.nodes[static_cast<std::size_t>(wheels[0]->node)];
  if (front.mesh < 0) {
    why = std::string("no wheel: node ") + kWheelNodeNames[0] + " has no mesh";
    return false;
  }
  // The translation is dropped because wheelCentres holds it: the wheel's vertices are then
  // relative to its own centre, with rotation and scale still applied.
  if (!appendMesh(model, front.mesh, wheels[0]->world.withoutTranslation(), car.wheel, why))
    return false;
  for (const Placed& p : placed) {
    const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(p.node)];
    if (p.underWheel || node.mesh < 0) continue;
    if (!appendMesh(model, node.mesh, p.world, car.body, why)) return false;
  }
  if (!usesMaterial(car.body, bodyMaterial)) {
    why = "no body triangles use material \"" + bodyMaterial + "\"";
    return false;
  }
  if (!usesMaterial(car.wheel, rimMaterial)) {
    why = std::string("no triangles of ") + kWheelNodeNames[0] + " use material \"" + rimMaterial +
          "\"";
    return false;
  }
  return true;
}

}  // namespace

// readDataFile writes error itself, while loadInto gives only the reason in why, to which the path
// is added here. out is assigned last, so a failed load leaves the old model.
bool loadCarModel(const std::string& path, const std::string& bodyMaterial,
                  const std::string& rimMaterial, CarModel& out, std::string& error) {
  std::string bytes, why;
  CarModel car;
  if (!readDataFile(path, kModelFileCap, bytes, error)) return false;
  if (!loadInto(bytes, bodyMaterial, rimMaterial, car, why)) {
    error = path + ": " + why;
    return false;
  }
  // Kept for the whole run, twenty of them: without the room the vectors grew into.
  for (ModelMesh* m : {&car.body, &car.wheel}) {
    m->positions.shrink_to_fit();
    m->normals.shrink_to_fit();
    m->uvs.shrink_to_fit();
    m->indices.shrink_to_fit();
    m->primitives.shrink_to_fit();
  }
  out = std::move(car);
  return true;
}

bool loadLineUpModel(const std::string& assetDir, int index, CarModel& out, std::string& error) {
  char name[48];
  // The file number has two digits but the material names are not padded: index 7 gives car07.glb
  // with materials Body7 and Rim7.
  std::snprintf(name, sizeof name, "car%02d.glb", index);
  const std::string n = std::to_string(index);
  CarModel car, far;
  if (!loadCarModel(assetDir + "/models/" + name, "Body" + n, "Rim" + n, car, error)) return false;
  const std::string farPath = assetDir + "/models/far/" + name;
  std::error_code absent;
  // Only a path reported as not found skips the far model. symlink_status does not follow links,
  // so a link to nowhere counts as present and ends in a load error instead of being passed over.
  if (std::filesystem::symlink_status(farPath, absent).type() !=
      std::filesystem::file_type::not_found) {
    if (!loadCarModel(farPath, "Body" + n, "Rim" + n, far, error)) return false;
    // Only the meshes are taken; the wheel centres stay those of the near model.
    car.bodyFar = std::move(far.body);
    car.wheelFar = std::move(far.wheel);
  }
  out = std::move(car);
  return true;
}

}  // namespace drift
