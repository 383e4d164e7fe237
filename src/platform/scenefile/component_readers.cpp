/*
 * Fills scene components from their JSON settings, with one reader function per component kind,
 * found through a map from the kind's name. A reader first adds its component to the object, then
 * hands readSettings a table that ties JSON fields to variables, often the component's own
 * members. What such a table cannot settle comes after it: words turned into enum values, texture
 * names looked up in the library, and limits that rest on several fields. A reader returns false
 * at the first failure with the message in `error`, and the component it added stays on the
 * object, perhaps partly filled.
 */
#include "platform/scenefile/component_readers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/audio_source.h"
#include "core/camera.h"
#include "core/collider_shape.h"
#include "core/rigid_body.h"
#include "core/scenery.h"
#include "core/text_label.h"
#include "core/track.h"
#include "core/ui.h"
#include "platform/reading/json_fields.h"
#include "platform/reading/nearest_name.h"

namespace drift {

namespace {

// Bounds of what a scene may hold, well beyond what ours use (in brackets), so a hostile or
// mistyped value ends with a message rather than a road of a billion triangles.
constexpr float kWorldLimit = 1e4f;    // metres from the origin, for points and centres (220)
constexpr float kSizeLimit = 1e4f;     // metres, for collider sizes (600)
constexpr float kScreenLimit = 1e5f;   // pixels, for UI offsets and sizes (600)
constexpr float kAnchorLimit = 10;     // anchors and pivots, as fractions of the parent (0..1)
constexpr float kPerTouchLimit = 100;  // reference pixels gained per one of the touch size
constexpr std::size_t kMaxControlPoints = 1024;  // (17)
constexpr float kMaxRoadWidth = 200;             // metres (14)
constexpr float kMinSampleSpacing = 0.1f;        // metres (2)
constexpr float kMaxSampleSpacing = 100;
constexpr double kMaxCenterSamples = 100000;  // centre-line length over spacing (about 800)

// A size that passed the check for above 0 but is beyond its upper bound, named by its field.
bool atMost(float v, float hi, const char* field, const Place& at, std::string& error) {
  // The bound itself passes: a collider side of exactly 10000 is accepted. A NaN fails the
  // comparison and so gets the message.
  if (v <= hi) return true;
  return error = at.at(at.field + "." + field)(outOfRange(v, 0, hi)), false;
}

bool readCamera(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& cam = rt.graph().addComponent<Camera>(o);
  // The component holds a texture and not a name, so the name is read into a local and looked up
  // once the plain fields have passed.
  std::string target;
  if (!readSettings(
          s, Camera::kKind,
          {number("fieldOfView", cam.fieldOfView, 1, 179),
           number("near", cam.nearPlane, 0.001f, 1e4f), number("far", cam.farPlane, 0.01f, 1e6f),
           boolean("orthographic", cam.orthographic),
           number("orthographicSize", cam.orthographicSize, 0.01f, 1e5f),
           integer("depth", cam.depth), text("renderTarget", target)},
          at, error))
    return false;
  if (!target.empty()) {
    // The lookup goes to the runtime's own library, so a texture must be in there before a camera
    // that names it is read.
    cam.renderTarget = rt.materials().findTexture(target);
    Place here = at.at(at.field + ".renderTarget");
    if (!cam.renderTarget)
      return error = here("no texture named \"" + excerpt(target) + "\" in the library"), false;
    // Being in the library is not enough: an ordinary picture texture is refused, as a camera
    // needs one made to be drawn into.
    if (!cam.renderTarget->renderTarget)
      return error = here("texture \"" + excerpt(target) + "\" is not a render texture"), false;
  }
  return true;
}

bool readRigidBody(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& body = rt.graph().addComponent<RigidBody>(o);
  // The body takes its lock through a call and not a plain field, so the flag waits here; false
  // leaves the body as it was made.
  bool locked = false;
  if (!readSettings(s, RigidBody::kKind,
                    {number("mass", body.mass, 0, 1e6f), boolean("kinematic", body.kinematic),
                     boolean("useGravity", body.useGravity), boolean("rotationLocked", locked)},
                    at, error))
    return false;
  if (locked) body.lockRotation();
  return true;
}

bool readAudioSource(const json& s, SceneObject o, Runtime& rt, const Place& at,
                     std::string& error) {
  // Unlike the texture of a camera or an image, the clip is stored by its name with no lookup at
  // this point.
  auto& audio = rt.graph().addComponent<AudioSource>(o);
  return readSettings(s, AudioSource::kKind,
                      {text("clip", audio.clip), number("volume", audio.volume, 0, 10)}, at, error);
}

bool readTextLabel(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& label = rt.graph().addComponent<TextLabel>(o);
  std::string content, align = "center";
  // All four parts are copied to the label below, so a label without a "color" field takes the
  // defaults of Color and not its own.
  Color c;
  // Tells a missing field from an empty text: with the field present setText is called even for an
  // empty string, without it the label keeps the text it was made with.
  const bool hasText = s.contains("text");
  if (!readSettings(s, TextLabel::kKind,
                    {text("text", content), number("fontSize", label.fontSize, 1, 512),
                     text("align", align), color("color", c)},
                    at, error))
    return false;
  static const std::vector<std::string> aligns = {"left", "center", "right"};
  auto it = std::find(aligns.begin(), aligns.end(), align);
  if (it == aligns.end()) {
    Place here = at.at(at.field + ".align");
    return error = here("expected \"left\", \"center\" or \"right\"" + didYouMean(align, aligns)),
           false;
  }
  // The position in the list becomes the enum value, so `aligns` must keep the order of
  // TextLabel::Align. "center" is at index 1 and gives the value 1.
  label.align = static_cast<TextLabel::Align>(it - aligns.begin());
  label.r = c.r;
  label.g = c.g;
  label.b = c.b;
  label.a = c.a;
  if (hasText) label.setText(content);
  return true;
}

bool readDriveControl(const json& s, SceneObject o, Runtime& rt, const Place& at,
                      std::string& error) {
  auto& c = rt.graph().addComponent<UIDriveControl>(o);
  // A control whose settings leave the field out is a throttle.
  std::string control = "throttle";
  if (!readSettings(s, UIDriveControl::kKind, {text("control", control)}, at, error)) return false;
  static const std::vector<std::string> controls = {"throttle", "brake",     "left",
                                                    "right",    "handbrake", "reset"};
  auto it = std::find(controls.begin(), controls.end(), control);
  if (it == controls.end()) {
    Place here = at.at(at.field + ".control");
    return error =
               here("unknown control \"" + excerpt(control) + "\"" + didYouMean(control, controls)),
           false;
  }
  // As with the label's align, `controls` must follow the order of UIDriveControl::Control:
  // "handbrake" is at index 4 and becomes value 4. A new control has to go in at the same place in
  // both.
  c.control = static_cast<UIDriveControl::Control>(it - controls.begin());
  return true;
}

// The portrait placement's fields default to the landscape ones; any one given makes it count.
bool readUIRect(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& r = rt.graph().addComponent<UIRect>(o);
  // Marks a portrait field that the scene did not give. It lies far outside the limits passed for
  // these fields, so a value read from a file cannot be mistaken for it, and it is copied
  // unchanged, so comparing with == is exact.
  constexpr float kUnset = -3e38f;
  const Vec2 unset{kUnset, kUnset};
  UIRect::Placement p{unset, unset, unset, unset, unset, unset};
  if (!readSettings(s, UIRect::kKind,
                    {vec2("anchor", r.anchor, kAnchorLimit), vec2("pivot", r.pivot, kAnchorLimit),
                     vec2("offset", r.offset, kScreenLimit), vec2("size", r.size, kScreenLimit),
                     vec2("offsetPerTouch", r.offsetPerTouch, kPerTouchLimit),
                     vec2("sizePerTouch", r.sizePerTouch, kPerTouchLimit),
                     vec2("portraitAnchor", p.anchor, kAnchorLimit),
                     vec2("portraitPivot", p.pivot, kAnchorLimit),
                     vec2("portraitOffset", p.offset, kScreenLimit),
                     vec2("portraitSize", p.size, kScreenLimit),
                     vec2("portraitOffsetPerTouch", p.offsetPerTouch, kPerTouchLimit),
                     vec2("portraitSizePerTouch", p.sizePerTouch, kPerTouchLimit)},
                    at, error))
    return false;
  auto pick = [&r](Vec2 given, Vec2 landscape) {
    // The x part answers for both, since a field is given as a pair or not at all.
    if (given.x == kUnset) return landscape;
    r.hasPortrait = true;
    return given;
  };
  // Has to run after readSettings, because the landscape values just read are the fallback. With
  // only "portraitOffset" given, the offset comes from it and hasPortrait turns true, while the
  // other five are copied from the landscape placement. With none given, the portrait equals the
  // landscape and hasPortrait is not touched. The values go in by position, so they must keep the
  // member order of UIRect::Placement.
  r.portrait = {pick(p.anchor, r.anchor),
                pick(p.pivot, r.pivot),
                pick(p.offset, r.offset),
                pick(p.size, r.size),
                pick(p.offsetPerTouch, r.offsetPerTouch),
                pick(p.sizePerTouch, r.sizePerTouch)};
  return true;
}

bool readImage(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& img = rt.graph().addComponent<UIImage>(o);
  std::string texture;
  if (!readSettings(s, UIImage::kKind, {color("color", img.color), text("texture", texture)}, at,
                    error))
    return false;
  if (!texture.empty()) {
    // Any texture of the library will do here, a render texture included, so an image can show
    // what a camera draws. With no name given the image keeps the texture setting it was made
    // with.
    img.texture = rt.materials().findTexture(texture);
    Place here = at.at(at.field + ".texture");
    if (!img.texture)
      return error = here("no texture named \"" + excerpt(texture) + "\" in the library"), false;
  }
  return true;
}

bool readCollider(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& c = rt.graph().addComponent<ColliderShape>(o);
  std::string shape = "box";
  if (!readSettings(s, ColliderShape::kKind,
                    {text("shape", shape), vec3("center", c.center, kWorldLimit),
                     vec3("size", c.size), number("radius", c.radius), number("height", c.height),
                     boolean("isTrigger", c.isTrigger), number("friction", c.friction, 0, 10),
                     number("restitution", c.restitution, 0, 1)},
                    at, error))
    return false;
  static const std::vector<std::string> shapes = {"box", "sphere", "capsule"};
  auto it = std::find(shapes.begin(), shapes.end(), shape);
  if (it == shapes.end()) {
    Place here = at.at(at.field + ".shape");
    return error = here("unknown shape \"" + excerpt(shape) + "\"" + didYouMean(shape, shapes)),
           false;
  }
  // The same cast by position as in the other readers: "capsule" is at index 2, so `shapes` must
  // follow the order of ColliderShape::Shape.
  c.shape = static_cast<ColliderShape::Shape>(it - shapes.begin());
  // The table gives these fields no range, so they are checked here, and all of them whatever the
  // shape: a sphere with a height of 0 is refused too. When several are wrong the message names
  // the radius first, then the height, then the size.
  if (c.size.x <= 0 || c.size.y <= 0 || c.size.z <= 0 || c.radius <= 0 || c.height <= 0) {
    Place here = at.at(at.field + (c.radius <= 0   ? ".radius"
                                   : c.height <= 0 ? ".height"
                                                   : ".size"));
    return error = here("sizes must be above 0"), false;
  }
  // The largest side speaks for all three. The chain stops at the first value over the limit, so
  // `error` holds the message for that one.
  return atMost(std::max({c.size.x, c.size.y, c.size.z}), kSizeLimit, "size", at, error) &&
         atMost(c.radius, kSizeLimit, "radius", at, error) &&
         atMost(c.height, kSizeLimit, "height", at, error);
}

// Reads the track's fields, then bounds what they lead to together. The checks build on each
// other: the spacing is known to be at least 0.1 before the road's length is divided by it.
bool readTrack(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& t = rt.graph().addComponent<Track>(o);
  Place here = at.at(at.field + ".controlPoints");
  // The message spells out 1024 and 10000 by hand, so it has to change along with
  // kMaxControlPoints and kWorldLimit.
  Setting points = shaped(
      "controlPoints",
      [&t](const json& v) {
        // The count is checked before the first point is stored, so an oversized list is turned
        // away without being copied.
        if (!v.is_array() || v.size() > kMaxControlPoints) return false;
        for (const json& p : v) {
          Vec3 q;
          if (!readVec3(p, q, kWorldLimit)) return false;
          t.controlPoints.push_back(q);
        }
        return true;
      },
      "a list of at most 1024 [x, y, z] points within 10000 of the origin");
  if (!readSettings(s, Track::kKind,
                    {points, number("roadWidth", t.roadWidth),
                     number("barrierHeight", t.barrierHeight, 0, 50),
                     number("barrierThickness", t.barrierThickness, 0, 50),
                     number("sampleSpacing", t.sampleSpacing),
                     number("groundSize", t.groundSize, 0, 2 * kWorldLimit)},
                    at, error))
    return false;
  // The list check above accepts a short or even an empty list, so the least number of points is
  // asked for here.
  if (t.controlPoints.size() < 4)
    return error = here("a closed road needs at least 4 points"), false;
  if (t.roadWidth <= 0 || t.sampleSpacing <= 0)
    return error = at("roadWidth and sampleSpacing must be above 0"), false;
  if (!atMost(t.roadWidth, kMaxRoadWidth, "roadWidth", at, error)) return false;
  if (t.sampleSpacing < kMinSampleSpacing || t.sampleSpacing > kMaxSampleSpacing)
    return error = at.at(at.field + ".sampleSpacing")(
               outOfRange(t.sampleSpacing, kMinSampleSpacing, kMaxSampleSpacing)),
           false;
  // The samples the platform will make: the closed centre line's length over the spacing.
  double roadLength = 0;
  // Adds up the straight distances between neighbouring control points. The modulo closes the
  // loop: with 4 points, i = 3 pairs the last point with point 0.
  for (std::size_t i = 0; i < t.controlPoints.size(); ++i)
    roadLength += length(t.controlPoints[(i + 1) % t.controlPoints.size()] - t.controlPoints[i]);
  // Each value can be within its own range and the two still ask for too much. A 50000 m road at
  // 0.1 m would need 500000 samples, and the message then asks for at least 50000 / 100000 = 0.5
  // m.
  if (roadLength / t.sampleSpacing > kMaxCenterSamples)
    return error = at.at(at.field + ".sampleSpacing")(
               "a road " + numberText(static_cast<float>(roadLength)) +
               " m long needs a spacing of " + "at least " +
               numberText(static_cast<float>(roadLength / kMaxCenterSamples)) +
               " m (at most 100000 samples)"),
           false;
  return true;
}

// One of `names` by its scene name, or a message naming the field and the nearest name.
template <typename E, std::size_t N>
bool oneOf(const std::string& word, const std::array<const char*, N>& names, E& out,
           const char* field, const Place& at, std::string& error) {
  const std::vector<std::string> all(names.begin(), names.end());
  auto it = std::find(all.begin(), all.end(), word);
  // The position is cast to the enum, so `names` must list its words in the order of E. `out` is
  // written only on a match.
  if (it != all.end()) return out = static_cast<E>(it - all.begin()), true;
  return error = at.at(at.field + "." + field)("unknown " + std::string(field) + " \"" +
                                               excerpt(word) + "\"" + didYouMean(word, all)),
         false;
}

constexpr std::size_t kMaxProps = 20000;  // (about 400)

bool readScenery(const json& s, SceneObject o, Runtime& rt, const Place& at, std::string& error) {
  auto& sc = rt.graph().addComponent<Scenery>(o);
  // These words go through the same lookup as given ones at the end, so each default must stay in
  // its name table in Scenery. `badProp` carries an unknown kind out of the check below, which can
  // itself answer only true or false.
  std::string ground = "grass", sky = "day", barrier = "stripes", badProp;
  // The message repeats kMaxProps, kWorldLimit and the bound on scale as text, so they must be
  // changed together.
  Setting props = shaped(
      "props",
      [&sc, &badProp](const json& v) {
        if (!v.is_array() || v.size() > kMaxProps) return false;
        for (const json& p : v) {
          // [kind, x, y, z, heading, scale]
          if (!p.is_array() || p.size() != 6 || !p[0].is_string()) return false;
          Scenery::Placed placed;
          const std::string kind = p[0].get<std::string>();
          auto it = std::find_if(Scenery::kProps.begin(), Scenery::kProps.end(),
                                 [&](const char* n) { return kind == n; });
          // Leaves the unknown kind behind for the more exact message that replaces the general
          // one after readSettings has failed.
          if (it == Scenery::kProps.end()) return badProp = kind, false;
          placed.prop = static_cast<Scenery::Prop>(it - Scenery::kProps.begin());
          // The numbers follow the kind, hence k + 1. From [kind, 10, 0, -5, 90, 2] the array
          // becomes 10, 0, -5, 90, 2: the place is (10, 0, -5), the heading 90 and the scale 2.
          // All five share the world limit, and the scale is narrowed further below.
          float f[5];
          for (std::size_t k = 0; k < 5; ++k)
            if (!readFloat(p[k + 1], f[k]) || std::fabs(f[k]) > kWorldLimit) return false;
          // A scale of 0 is refused, one of exactly 100 passes.
          if (f[4] <= 0 || f[4] > 100) return false;
          placed.at = {f[0], f[1], f[2]};
          placed.heading = f[3];
          placed.scale = f[4];
          sc.props.push_back(placed);
        }
        return true;
      },
      "a list of at most 20000 props, each [kind, x, y, z, heading, scale] within 10000 of the "
      "origin, scale in (0, 100]");
  if (!readSettings(s, Scenery::kKind,
                    {text("ground", ground), text("sky", sky), text("barrier", barrier), props}, at,
                    error)) {
    // Only an unknown kind sets this, so a wrong count, shape or number keeps the message from
    // readSettings.
    if (!badProp.empty()) {
      const std::vector<std::string> all(Scenery::kProps.begin(), Scenery::kProps.end());
      error = at.at(at.field + ".props")("unknown prop \"" + excerpt(badProp) + "\"" +
                                         didYouMean(badProp, all));
    }
    return false;
  }
  // Reached once all fields are read; the first unknown word ends the chain, so ground is reported
  // before sky and sky before barrier.
  return oneOf(ground, Scenery::kGrounds, sc.ground, "ground", at, error) &&
         oneOf(sky, Scenery::kSkies, sc.sky, "sky", at, error) &&
         oneOf(barrier, Scenery::kBarriers, sc.barrier, "barrier", at, error);
}

}  // namespace

// The map is built at the first call and kept until the program ends, so the reference stays good.
// UIButton is listed with no reader, which keeps its kind known, but a caller must test for that
// before calling what it finds.
const std::map<std::string, ComponentReader>& componentReaders() {
  static const std::map<std::string, ComponentReader> readers = {
      {TextLabel::kKind, readTextLabel},    {Camera::kKind, readCamera},
      {RigidBody::kKind, readRigidBody},    {AudioSource::kKind, readAudioSource},
      {ColliderShape::kKind, readCollider}, {Track::kKind, readTrack},
      {Scenery::kKind, readScenery},        {UIRect::kKind, readUIRect},
      {UIImage::kKind, readImage},          {UIDriveControl::kKind, readDriveControl},
      {UIButton::kKind, nullptr},  // read by the loader: its target is a reference
  };
  return readers;
}

// The names come out sorted, as a std::map is walked in key order, and UIButton is among them
// although it has no reader here.
std::vector<std::string> componentKinds() {
  std::vector<std::string> out;
  for (const auto& [k, v] : componentReaders()) out.push_back(k);
  return out;
}

}  // namespace drift
