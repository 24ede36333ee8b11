// Gamepads of the window backend: SDL's game controllers, handed to the pad
// layer (pads.h) as controls. Only the window backend includes this header.
#pragma once

#include <SDL.h>

// Starts the game-controller subsystem; pads plugged in before come as
// added-device events. Without the subsystem the game runs on without pads.
void sdlPadsStart();
void sdlPadsStop();
// Handles a controller event; false for any other event.
bool sdlPadsHandleEvent(const SDL_Event& event);
// Lets go every key of every pad (the window lost the focus).
void sdlPadsReleaseAll();
// Whether a pad is open, so that a waiting screen reads the events often.
bool sdlPadsOpen();
