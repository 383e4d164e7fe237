/*
 * Keeps the scene's objects in a pool of reused slots and resolves handles by index and
 * generation. An object starts in staged_, moves to order_ when the scene is committed, and
 * returns to the free list when destroyed or replaced. Transforms are stored relative to the
 * parent, and world values are worked out on each call by climbing the parent links. The
 * SceneObject methods look their slot up anew each time, so a handle may outlive its object,
 * though not the graph.
 */
#include "core/scene_graph.h"

#include <algorithm>

#include "core/scene_script.h"

namespace drift {

SceneGraph::~SceneGraph() {
  // Components may hold handles; drop them while the slots still exist.
  for (auto& s : slots_) s.components.clear();
}

SceneObject SceneGraph::create(const ObjectDesc& d) {
  std::uint32_t index;
  if (!freeList_.empty()) {
    index = freeList_.back();
    freeList_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  ++changes_;
  // Taken only now, because emplace_back may move the slots. The generation stays as free() left
  // it, so handles to the slot's former object remain absent.
  Slot& s = slots_[index];
  s.alive = true;
  s.pendingDestroy = false;
  s.name = d.name;
  s.tag = d.tag;
  s.active = d.active;
  s.parent = -1;
  if (const Slot* p = slot(d.parent)) s.parent = static_cast<std::int32_t>(p - slots_.data());
  s.position = d.position;
  s.rotation = Quat::euler(d.eulerAngles);
  s.scale = d.scale;
  staged_.push_back(index);
  return {this, index, s.generation};
}

void SceneGraph::attach(SceneObject o, std::unique_ptr<Component> c) {
  Slot* s = slot(o);
  if (!s) return;
  c->object_ = o;
  s->components.push_back(std::move(c));
}

void SceneGraph::attachScript(SceneObject o, SceneScript* script) {
  if (Slot* s = slot(o)) s->scripts.push_back(script);
}

void SceneGraph::setParent(SceneObject child, SceneObject parent) {
  Slot* c = slot(child);
  const Slot* p = slot(parent);
  if (c) c->parent = p ? static_cast<std::int32_t>(p - slots_.data()) : -1;
  ++changes_;
}

void SceneGraph::commitStaged() {
  for (std::uint32_t i : order_) free(i);
  order_.swap(staged_);
  // After the swap this holds the old scene's indices, already freed above.
  staged_.clear();
  destroyQueue_.clear();
}

void SceneGraph::discardStaged() {
  for (std::uint32_t i : staged_) free(i);
  staged_.clear();
}

// The first match in scene order wins; hidden objects and those waiting to be destroyed are found
// too.
SceneObject SceneGraph::find(std::string_view name) const {
  for (std::uint32_t i : order_)
    if (slots_[i].name == name) return handle(i);
  return {};
}

SceneObject SceneGraph::findWithTag(std::string_view tag) const {
  for (std::uint32_t i : order_)
    if (slots_[i].tag == tag) return handle(i);
  return {};
}

SceneObject SceneGraph::handle(std::uint32_t index) const {
  if (index >= slots_.size() || !slots_[index].alive) return {};
  return {const_cast<SceneGraph*>(this), index, slots_[index].generation};
}

void SceneGraph::queueDestroy(SceneObject o) {
  const Slot* s = slot(o);
  if (!s || s->pendingDestroy) return;
  // The object and every child go, children after their parent, in scene order.
  for (std::uint32_t i : order_) {
    // isAncestor counts the object itself. The pendingDestroy test keeps each index in the queue
    // once: destroying a child and then its parent queues the child first and does not add it
    // again.
    if (!slots_[i].pendingDestroy && isAncestor(o.index(), i)) {
      ++changes_;
      slots_[i].pendingDestroy = true;
      destroyQueue_.push_back(i);
    }
  }
}

void SceneGraph::flushDestroyed() {
  if (destroyQueue_.empty()) return;
  for (std::uint32_t i : destroyQueue_) free(i);
  std::erase_if(order_, [this](std::uint32_t i) { return !slots_[i].alive; });
  destroyQueue_.clear();
}

// Climbs until a root's -1, so the parent links must never form a ring.
bool SceneGraph::isAncestor(std::uint32_t ancestor, std::uint32_t index) const {
  for (std::int32_t i = static_cast<std::int32_t>(index); i >= 0; i = slots_[i].parent)
    if (static_cast<std::uint32_t>(i) == ancestor) return true;
  return false;
}

const SceneGraph::Slot* SceneGraph::slot(const SceneObject& o) const {
  if (o.graph_ != this || o.index_ >= slots_.size()) return nullptr;
  const Slot& s = slots_[o.index_];
  // An object made at generation 1 leaves its slot at 2 when freed, so its old handle no longer
  // matches, even once the slot is used again.
  return s.alive && s.generation == o.generation_ ? &s : nullptr;
}

SceneGraph::Slot* SceneGraph::slot(const SceneObject& o) {
  return const_cast<Slot*>(static_cast<const SceneGraph*>(this)->slot(o));
}

bool SceneGraph::activeInHierarchy(std::uint32_t index) const {
  for (std::int32_t i = static_cast<std::int32_t>(index); i >= 0; i = slots_[i].parent)
    if (!slots_[i].active) return false;
  return true;
}

// The offset is stretched by the direct parent's scale, then turned and moved by the parent's
// world transform. With an unrotated root parent at (10, 0, 0) and scale 2, a child at local (1,
// 0, 0) lands at (12, 0, 0).
Vec3 SceneGraph::worldPosition(std::uint32_t index) const {
  const Slot& s = slots_[index];
  if (s.parent < 0) return s.position;
  const Slot& p = slots_[s.parent];
  Vec3 scaled{s.position.x * p.scale.x, s.position.y * p.scale.y, s.position.z * p.scale.z};
  return worldPosition(s.parent) + worldRotation(s.parent) * scaled;
}

Quat SceneGraph::worldRotation(std::uint32_t index) const {
  const Slot& s = slots_[index];
  if (s.parent < 0) return s.rotation;
  return worldRotation(s.parent) * s.rotation;
}

void SceneGraph::free(std::uint32_t index) {
  Slot& s = slots_[index];
  // Without this test an index freed twice would enter the free list twice, and two objects would
  // share a slot.
  if (!s.alive) return;
  ++changes_;
  s.components.clear();
  s.scripts.clear();
  s.name.clear();
  s.tag.clear();
  s.alive = false;
  s.pendingDestroy = false;
  ++s.generation;
  freeList_.push_back(index);
}

void SceneGraph::setActive(std::uint32_t index, bool active) {
  Slot& s = slots_[index];
  if (s.active == active) return;
  ++changes_;
  // Set before the observer is told, because it reads the activation back from the graph.
  s.active = active;
  if (observer_) observer_->activationChanged(index);
}

// SceneObject forwards to its graph; an absent handle does nothing.

bool SceneObject::present() const { return graph_ && graph_->slot(*this); }

// The view points into the slot: copy it before creating objects, which may move the slots, or
// before this object is freed.
std::string_view SceneObject::name() const {
  auto* s = graph_ ? graph_->slot(*this) : nullptr;
  return s ? std::string_view(s->name) : std::string_view();
}

std::string_view SceneObject::tag() const {
  auto* s = graph_ ? graph_->slot(*this) : nullptr;
  return s ? std::string_view(s->tag) : std::string_view();
}

bool SceneObject::activeSelf() const {
  auto* s = graph_ ? graph_->slot(*this) : nullptr;
  return s && s->active;
}

bool SceneObject::activeInHierarchy() const {
  return present() && graph_->activeInHierarchy(index_);
}

void SceneObject::setActive(bool active) {
  if (present()) graph_->setActive(index_, active);
}

SceneObject SceneObject::parent() const {
  auto* s = graph_ ? graph_->slot(*this) : nullptr;
  return s && s->parent >= 0 ? graph_->handle(static_cast<std::uint32_t>(s->parent))
                             : SceneObject{};
}

Vec3 SceneObject::position() const { return present() ? graph_->worldPosition(index_) : Vec3{}; }

void SceneObject::setPosition(Vec3 world) {
  auto* s = graph_ ? graph_->slot(*this) : nullptr;
  if (!s) return;
  if (s->parent < 0) {
    s->position = world;
    return;
  }
  auto p = static_cast<std::uint32_t>(s->parent);
  // Undoes worldPosition in reverse order. For an unrotated root parent at (10, 0, 0) with scale
  // 2, world (12, 0, 0) gives an offset of 2 and a stored x of 1. An axis of scale 0 cannot be
  // undone and stores 0 instead of dividing by zero.
  Vec3 local = inverse(graph_->worldRotation(p)) * (world - graph_->worldPosition(p));
  Vec3 sc = graph_->slots_[p].scale;
  s->position = {sc.x != 0 ? local.x / sc.x : 0, sc.y != 0 ? local.y / sc.y : 0,
                 sc.z != 0 ? local.z / sc.z : 0};
}

Quat SceneObject::rotation() const { return present() ? graph_->worldRotation(index_) : Quat{}; }

void SceneObject::setRotation(Quat world) {
  auto* s = graph_ ? graph_->slot(*this) : nullptr;
  if (!s) return;
  // World rotation is the parent's times the local one, so the parent's inverse goes on the left.
  s->rotation = s->parent < 0
                    ? world
                    : inverse(graph_->worldRotation(static_cast<std::uint32_t>(s->parent))) * world;
}

Vec3 SceneObject::eulerAngles() const { return rotation().eulerAngles(); }
void SceneObject::setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }

Vec3 SceneObject::localScale() const {
  auto* s = graph_ ? graph_->slot(*this) : nullptr;
  return s ? s->scale : Vec3{};
}

void SceneObject::lookAt(Vec3 point) {
  if (!present()) return;
  Vec3 dir = point - position();
  if (length(dir) <= 0) return;  // no direction to face: keep the orientation
  setRotation(Quat::lookRotation(dir));
}

void SceneObject::rotateLocal(Vec3 axis, float degrees) {
  // The new turn multiplies on the right, which makes the axis the object's own; on the left it
  // would be a world axis.
  if (present()) setRotation(rotation() * Quat::axisAngle(axis, degrees));
}

void SceneObject::translateLocal(Vec3 offset) {
  // The offset is turned but not scaled, so its length is in world units.
  if (present()) setPosition(position() + rotation() * offset);
}

Component* SceneObject::component(std::string_view kind) const {
  auto* s = graph_ ? graph_->slot(*this) : nullptr;
  if (!s) return nullptr;
  for (auto& c : s->components)
    if (kind == c->kind()) return c.get();
  return nullptr;
}

SceneScript* SceneObject::script(std::string_view typeName) const {
  auto* s = graph_ ? graph_->slot(*this) : nullptr;
  if (!s) return nullptr;
  for (SceneScript* sc : s->scripts)
    if (typeName == sc->typeName()) return sc;
  return nullptr;
}

void SceneObject::destroy() {
  if (graph_) graph_->queueDestroy(*this);
}

}  // namespace drift
