#pragma once
// Synthetic SDL events for tests of the window's input: put in the queue as a player's would be.
#include <SDL.h>

namespace drift::test {

// False when SDL refused it (SDL_GetError says why).
inline bool pushKey(bool down, SDL_Scancode sc) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  return SDL_PushEvent(&e) == 1;
}

}  // namespace drift::test
