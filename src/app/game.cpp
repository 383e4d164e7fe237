#include "app/game.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/report.h"
#include "app/script_catalog.h"
#include "core/runtime.h"
#include "platform/adservice/local_ad_service.h"
#include "platform/scenefile/input_timeline.h"
#include "platform/scenefile/scene_file_source.h"
#include "platform/store/file_store.h"

namespace drift {

std::string assetDir() {
  const char* env = std::getenv("DRIFT_ASSETS");
  return env && *env ? std::string(env) : std::string(DRIFT_ASSET_DIR);
}

namespace {

bool parseIndex(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

int checkAll(SceneFileSource& source, std::ostream& out, std::ostream& err) {
  PersistentStore store;
  int bad = 0;
  for (int i = 0; i < source.sceneCount(); ++i) {
    Runtime rt(store);
    std::string error;
    if (!source.loadLibrary(rt.materials(), error)) {
      err << "drift: " << error << "\n";
      return kExitBadData;
    }
    if (!source.build(i, rt, error)) {
      err << "drift: " << error << "\n";
      ++bad;
    } else {
      rt.discardStaged();
    }
  }
  out << "drift: " << source.sceneCount() - bad << " of " << source.sceneCount()
      << " scenes load\n";
  return bad == 0 ? kExitDone : kExitBadData;
}

}  // namespace

int runDrift(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.help) {
    out << usageText();
    return kExitDone;
  }
  if (o.version) {
    out << "drift " << DRIFT_VERSION << "\n";
    return kExitDone;
  }
  for (auto [given, name] : {std::pair{!o.record.empty(), "--record"},
                             {!o.replay.empty(), "--replay"},
                             {!o.screenshot.empty(), "--screenshot"},
                             {o.autopilot, "--autopilot"}}) {
    if (given) {
      err << "drift: " << name << " is not available in this build yet\n";
      return kExitBadCommandLine;
    }
  }

  ScriptRegistry registry;
  registerGameScripts(registry);
  SceneFileSource source(assetDir(), registry);
  std::string error;
  if (!source.loadBuildList(error)) {
    err << "drift: " << error << "\n";
    return kExitBadData;
  }
  if (o.check) return checkAll(source, out, err);

  if (!o.headless) {
    err << "drift: this build has no window yet; run with --headless\n";
    return kExitBadCommandLine;
  }
  if (!o.frames && !o.seconds) {
    err << "drift: --headless needs --frames or --seconds\n";
    return kExitBadCommandLine;
  }
  int sceneIndex = -1;
  bool sceneIsIndex = parseIndex(o.scene, sceneIndex);
  if (sceneIsIndex && (sceneIndex < 0 || sceneIndex >= source.sceneCount())) {
    err << "drift: --scene " << o.scene << ": the build list has scenes 0 to "
        << source.sceneCount() - 1 << "\n";
    return kExitBadCommandLine;
  }

  InputTimeline timeline;
  if (!o.input.empty() && !timeline.load(o.input, registry, error)) {
    err << "drift: " << error << "\n";
    return kExitBadData;
  }

  FileStore storeFile(o.store.empty() ? FileStore::defaultPath() : o.store);
  PersistentStore store;
  FileStore::LoadResult loaded = storeFile.load(store);
  if (!loaded.warning.empty()) err << "drift: " << loaded.warning << "\n";

  LocalAdService ads;  // placements outlive every scene, so the service outlives the runtime
  Runtime rt(store);
  if (!source.loadLibrary(rt.materials(), error)) {
    err << "drift: " << error << "\n";
    return kExitBadData;
  }
  rt.setAds(&ads);
  rt.setServiceStage(&ads);
  rt.setSceneSource(&source);
  if (!o.input.empty()) rt.setInputStage(&timeline);
  if (sceneIsIndex) {
    if (!rt.loadNow(sceneIndex, error)) {
      err << "drift: " << error << "\n";
      return kExitBadData;
    }
  } else {
    if (!source.buildFile(o.scene, rt, error)) {
      err << "drift: " << error << "\n";
      return kExitBadData;
    }
    rt.commitStaged(source.buildIndexOf(o.scene));
  }

  const long long frames =
      o.frames ? *o.frames : static_cast<long long>(std::ceil(*o.seconds / o.dt - 1e-9));
  bool saveReported = false;
  for (long long f = 0; f < frames; ++f) {
    rt.frame(o.dt);
    if (!timeline.error().empty()) {
      err << "drift: " << timeline.error() << "\n";
      return kExitBadData;
    }
    std::string saveError;
    if (!storeFile.saveIfDirty(store, &saveError) && !saveReported) {
      err << "drift: " << saveError << "\n";
      saveReported = true;
    }
  }
  if (o.reportJson) out << buildReport(rt, &ads) << "\n";
  return kExitDone;
}

}  // namespace drift
