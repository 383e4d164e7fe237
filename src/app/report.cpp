#include "app/report.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "core/runtime.h"
#include "core/text_label.h"
#include "platform/adservice/local_ad_service.h"

namespace drift {

namespace {

std::string reportOf(Runtime& rt, const LocalAdService* ads) {
  nlohmann::ordered_json r;
  r["scene"] = rt.activeBuildIndex();
  r["frames"] = rt.clock().frameCount();
  r["seconds"] = rt.clock().time();
  auto objects = nlohmann::ordered_json::array();
  for (std::uint32_t i : rt.graph().order()) {
    SceneObject o = rt.graph().handle(i);
    nlohmann::ordered_json e;
    e["name"] = o.name();
    e["tag"] = o.tag();
    e["active"] = o.activeSelf();
    if (auto* label = o.get<TextLabel>()) e["text"] = label->text();
    // Where the player's car is: a run seen from outside (a browser test) can tell it moved.
    if (o.tag() == "Player") {
      const Vec3 p = o.position();
      e["position"] = {p.x, p.y, p.z};
    }
    objects.push_back(std::move(e));
  }
  r["objects"] = std::move(objects);
  auto store = nlohmann::ordered_json::object();
  for (const auto& [k, v] : rt.store().values()) store[k] = v;
  r["store"] = std::move(store);
  auto materials = nlohmann::ordered_json::object();
  for (const auto& [name, m] : rt.materials().materials()) {
    if (m->mainTexture())
      materials[name] = m->mainTexture()->name();
    else
      materials[name] = nullptr;
  }
  r["materials"] = std::move(materials);
  auto placements = nlohmann::ordered_json::array();
  if (ads) {
    for (const AdRecord& a : ads->records())
      placements.push_back({{"kind", a.kind}, {"unit", a.unit}, {"state", a.state}});
  }
  r["ads"] = std::move(placements);
  // Names and texts come from data files: bytes that are not UTF-8 become U+FFFD rather than an
  // exception.
  return r.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string buildReport(Runtime& rt, const LocalAdService* ads) {
  try {
    return reportOf(rt, ads);
  } catch (const std::exception&) {
    // Out of memory, in practice: a report that says so beats an abort at the end of a run.
    return std::string("{\"error\": \"the report could not be made\"}");
  }
}

}  // namespace drift
