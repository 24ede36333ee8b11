// Touch controls where there are none: the window and a build without one
// take the screens' calls and do nothing.
#include "platform/backend.h"

void liveTouchScreen(TouchScreen) {}
void liveTouchMenu(int, int, int, int, int, int, uint8_t) {}
int liveTouchMenuPick() { return 0; }
void liveTouchPlayer(int, bool, const uint8_t*, uint8_t) {}
void liveTextsLanguage(const char*) {}
