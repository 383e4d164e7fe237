// The game in a page: the browser's frame callback steps the game, one frame a call, and nothing
// waits. The page's address gives the options (app/url_options.h); the saves folder is the
// page's IndexedDB, read before main runs and copied back after every save (web/drift-page.js);
// window.drift.report() reads the report of the run so far through drift_report().
#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/drift_game.h"
#include "app/game.h"
#include "app/url_options.h"
#include "platform/store/file_store.h"
#include "platform/window/browser/browser_canvas.h"
#include "platform/window/browser/page_hold.h"
#include "platform/window/render_scale.h"

namespace drift {
namespace {

// Where the page's files are mounted: the preloaded assets, and the IndexedDB-backed saves.
constexpr const char* kAssets = "/assets";
constexpr const char* kStore = "/save/store";

void syncSaves() {
  EM_ASM({
    if (Module['driftSync']) Module['driftSync']();
  });
}

struct Page {
  std::unique_ptr<Game> game;
  BrowserCanvas canvas;
  RenderScale scale;
  std::unique_ptr<PageHold> hold;
  bool touchScreen = false, running = false, shown = false;
  int heldWidth = 0, heldHeight = 0;  // ?size=WxH: the canvas's pixels, whatever the frames
  double lastFrameMs = -1;
  std::string report;
};

Page* gPage = nullptr;

void end() {
  emscripten_cancel_main_loop();
  gPage->running = false;
  gPage->game->finish();
  syncSaves();
  EM_ASM({
    if (Module['driftEnded']) Module['driftEnded']();
  });
}

void step() {
  Page& p = *gPage;
  if (!p.running) return;
  if (!p.game->step()) {
    end();
    return;
  }
  if (!p.shown && !p.game->paused()) {
    p.shown = true;
    EM_ASM({
      if (Module['driftFirstFrame']) Module['driftFirstFrame']();
    });
  }
}

void frame() {
  Page& p = *gPage;
  const double now = emscripten_get_now();
  const double interval = p.lastFrameMs < 0 ? 1e9 : now - p.lastFrameMs;
  p.lastFrameMs = now;
  if (p.heldWidth > 0) {
    p.canvas.hold(p.heldWidth, p.heldHeight);
  } else {
    p.canvas.fit(p.scale.scale());
  }
  p.hold->setUpright(p.touchScreen && p.canvas.portrait());
  // A paused game's quick empty steps say nothing about how long drawing takes.
  if (p.heldWidth == 0 && !p.hold->held() && !p.game->paused() && p.scale.frame(interval))
    p.canvas.fit(p.scale.scale());
  step();
}

bool begin(const Options& options) {
  gPage->game = std::make_unique<Game>(options, std::cout, std::cerr);
  if (gPage->game->start()) return true;
  gPage->game->finish();
  return false;
}

}  // namespace
}  // namespace drift

extern "C" {

// web/drift-library.js: naming it brings in the runtime functions SDL's sound needs.
void drift_page_runtime();

// The --report json text of the run so far, empty before the first scene; the page parses it.
EMSCRIPTEN_KEEPALIVE const char* drift_report() {
  using drift::gPage;
  if (!gPage) return "";
  gPage->report = gPage->game ? gPage->game->reportText() : std::string();
  return gPage->report.c_str();
}

}  // extern "C"

int main() {
  using namespace drift;
  setenv("DRIFT_ASSETS", kAssets, 1);
  drift_page_runtime();
  gPage = new Page;  // lives as long as the page
  gPage->touchScreen =
      EM_ASM_INT({ return (navigator.maxTouchPoints || 0) > 0 || 'ontouchstart' in window; });
  gPage->hold = std::make_unique<PageHold>(&step);

  Options options;
  options.store = kStore;
  std::vector<std::string> notes;
  const std::string query = emscripten_run_script_string("location.search");
  optionsFromQuery(query, kAssets, options, notes);
  for (const std::string& note : notes) std::cerr << "drift: " << note << "\n";

  FileStore::setSavedHook(&syncSaves);
  bool started = begin(options);
  if (started && options.sized) {
    gPage->heldWidth = options.width;
    gPage->heldHeight = options.height;
  }
  if (!started && !query.empty()) {
    // The address asked for something the game refused (its message is above): the garage
    // still opens, as it would without the parameters.
    std::cerr << "drift: the address's options were refused; starting without them\n";
    Options plain;
    plain.store = kStore;
    started = begin(plain);
  }
  if (!started) {
    EM_ASM({
      if (Module['driftFailed']) Module['driftFailed']();
    });
    return 0;
  }
  syncSaves();  // a damaged store kept aside on load is lasting too
  gPage->running = true;
  emscripten_set_main_loop(&frame, 0, 0);
  return 0;
}
