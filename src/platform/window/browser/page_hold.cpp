/*
 * Folds a hidden page and an upright phone into one held state, and turns its changes into SDL
 * focus events and audio suspends or resumes. Both paths note held() before changing their flag
 * and hand it to update, which compares.
 */
#include "platform/window/browser/page_hold.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

namespace drift {

PageHold::PageHold(void (*onHide)()) : onHide_(onHide) {
  EmscriptenVisibilityChangeEvent now{};
  if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = now.hidden;
  emscripten_set_visibilitychange_callback(
      this, 0, reinterpret_cast<em_visibilitychange_callback_func>(&PageHold::visibilityChanged));
}

// The registered callback carries this object's address, so it must go first.
PageHold::~PageHold() { emscripten_set_visibilitychange_callback(nullptr, 0, nullptr); }

int PageHold::visibilityChanged(int, const void* event, void* self) {
  auto& hold = *static_cast<PageHold*>(self);
  const bool wasHeld = hold.held();
  hold.hidden_ = static_cast<const EmscriptenVisibilityChangeEvent*>(event)->hidden;
  hold.update(wasHeld);
  // Comes after update, so the focus loss is already queued when the callback steps the game.
  if (hold.hidden_ && hold.onHide_) hold.onHide_();
  return 0;
}

void PageHold::setUpright(bool upright) {
  if (upright == upright_) return;
  const bool wasHeld = held();
  upright_ = upright;
  EM_ASM({ document.body.classList.toggle('upright', !!$0); }, upright);
  update(wasHeld);
}

void PageHold::update(bool wasHeld) {
  // Turning the phone upright on an already hidden page stops here, with no second focus loss.
  if (held() == wasHeld) return;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = held() ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&e);
  // SDL's sound runs on the page's audio context, which plays on while the page is hidden.
  EM_ASM(
      {
        var audio = Module['SDL2'] && Module['SDL2'].audioContext;
        if (!audio) return;
        if ($0)
          audio.suspend();
        else if (Module['driftAudioAllowed'])
          audio.resume();
      },
      held());
}

}  // namespace drift
