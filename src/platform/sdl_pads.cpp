// SDL game controllers as the players' gamepads: the first pad plays player
// 1, the second player 2, whether plugged in before the start or during play.
// The D-pad and the left stick give the directions; the stick counts past 40 %
// of its travel and lets go again below 30 %, so it does not flicker at the edge.
#include "platform/sdl_pads.h"

#include <string>

#include "platform/backend.h"
#include "platform/key_sources.h"
#include "platform/sdl_hooks.h"

// The hooks header gives its button and axis numbers as plain integers, without SDL's headers;
// these checks stop the build should one of them differ from SDL's enum.
static_assert(padButton::south == SDL_CONTROLLER_BUTTON_A && padButton::east == SDL_CONTROLLER_BUTTON_B);
static_assert(padButton::start == SDL_CONTROLLER_BUTTON_START && padButton::dpadUp == SDL_CONTROLLER_BUTTON_DPAD_UP);
static_assert(padButton::dpadDown == SDL_CONTROLLER_BUTTON_DPAD_DOWN &&
              padButton::dpadLeft == SDL_CONTROLLER_BUTTON_DPAD_LEFT &&
              padButton::dpadRight == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(padAxis::leftX == SDL_CONTROLLER_AXIS_LEFTX && padAxis::leftY == SDL_CONTROLLER_AXIS_LEFTY);

namespace {

constexpr int stickPressAt = 13107;  // 40 % of 32767
constexpr int stickLetGoAt = 9830;   // 30 %

// What one player's pad holds down at the moment. The D-pad and the stick are kept apart, so that
// letting go of one does not lift a direction the other still gives. A slot is free while its
// controller is null.
struct Slot {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    bool up = false, down = false, left = false, right = false;  // the D-pad
    bool south = false, east = false, start = false;
    int stickX = 0, stickY = 0;  // -1, 0 or 1 along each axis
};

struct Pads {
    bool started = false;
    Slot slot[3];  // slot[1], slot[2]: the players' pads
    SDL_Joystick* virtualPad[4] = {};  // the tests' virtual pads
};

Pads pads;

// The null check matters: a free slot has id -1, which is also what SDL returns for an invalid
// joystick, and the two must not match.
int playerOf(SDL_JoystickID id) {
    for (int p = 1; p <= 2; ++p)
        if (pads.slot[p].controller && pads.slot[p].id == id) return p;
    return 0;
}

// One stick axis: -1, 0 or 1 from its value, with hysteresis.
int stickDirection(int current, int value) {
    // From rest, 10000 gives 0, as it is short of 13107; once the direction is 1, 10000 keeps it,
    // and 9829 ends it. A stick thrown straight across, from 1 to -14000, gives -1 at once with no
    // 0 between.
    if (value >= stickPressAt) return 1;
    if (value <= -stickPressAt) return -1;
    if (current > 0 && value >= stickLetGoAt) return 1;
    if (current < 0 && value <= -stickLetGoAt) return -1;
    return 0;
}

// Sends the player's whole state each time, not just the change. SDL's Y axis grows downwards, so
// a negative stickY is up.
void publish(int player) {
    const Slot& s = pads.slot[player];
    PadControls c;
    c.up = s.up || s.stickY < 0;
    c.down = s.down || s.stickY > 0;
    c.left = s.left || s.stickX < 0;
    c.right = s.right || s.stickX > 0;
    c.south = s.south;
    c.east = s.east;
    c.start = s.start;
    padSetControls(player, c);
}

// Lets go of everything but keeps the pad with its player. A button still held counts again only
// after a new press, since SDL reports changes alone; the stick must pass the 40 % mark again.
void clearControls(Slot& s) {
    SDL_GameController* controller = s.controller;
    SDL_JoystickID id = s.id;
    s = Slot{};
    s.controller = controller;
    s.id = id;
}

// Gives every free player a connected pad that no player has yet.
void openFreePads() {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        // Every scan goes over all devices, so pads already given out are passed over here and not
        // opened a second time.
        if (playerOf(SDL_JoystickGetDeviceInstanceID(i))) continue;
        // The first free of the players in the order the settings give.
        const int first = platformShared.config.firstPadPlayer == 2 ? 2 : 1;
        int player = 0;
        // The last free player in the list wins, so the preferred one stands at the end: with
        // first = 2 the list is 1, 2, and player 2 gets the pad unless that slot is taken.
        for (int p : {3 - first, first})
            if (!pads.slot[p].controller) player = p;
        // Both players have pads. A further one stays unopened until a removal frees a slot and
        // the scan runs again.
        if (!player) return;
        SDL_GameController* controller = SDL_GameControllerOpen(i);
        if (!controller) continue;
        Slot& s = pads.slot[player];
        s = Slot{};
        s.controller = controller;
        s.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    }
}

// Also works on a free slot: the player's controls are released and the slot is reset, with
// nothing to close.
void closePad(int player) {
    Slot& s = pads.slot[player];
    padReleaseAll(player);
    if (s.controller) SDL_GameControllerClose(s.controller);
    s = Slot{};
}

void setButton(Slot& s, int button, bool down) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: s.up = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: s.down = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: s.left = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: s.right = down; break;
        case SDL_CONTROLLER_BUTTON_A: s.south = down; break;
        case SDL_CONTROLLER_BUTTON_B: s.east = down; break;
        case SDL_CONTROLLER_BUTTON_START: s.start = down; break;
        default: break;
    }
}

}  // namespace

// Opens no pad itself: SDL queues an added event for each controller already connected, and
// sdlPadsHandleEvent fills the slots from those.
void sdlPadsStart() {
    pads.started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void sdlPadsStop() {
    if (!pads.started) return;
    // Controllers and joysticks are closed while the subsystem is still up; quitting it comes
    // last.
    for (int p = 1; p <= 2; ++p) closePad(p);
    for (SDL_Joystick*& joystick : pads.virtualPad)
        if (joystick) {
            SDL_JoystickClose(joystick);
            joystick = nullptr;
        }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    pads.started = false;
}

// Returns true for every controller event handled here, even from a pad that no player has, and
// false for events that are left to the caller.
bool sdlPadsHandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device, "which" is a device index, not an instance id as in the other
            // events; the full scan does without it.
            openFreePads();
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (int player = playerOf(event.cdevice.which)) {
                closePad(player);
                // The freed slot may go at once to a pad that was connected but had no player.
                openFreePads();
            }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (int player = playerOf(event.cbutton.which)) {
                setButton(pads.slot[player], event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
                publish(player);
            }
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (int player = playerOf(event.caxis.which)) {
                Slot& s = pads.slot[player];
                if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                    s.stickX = stickDirection(s.stickX, event.caxis.value);
                else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                    s.stickY = stickDirection(s.stickY, event.caxis.value);
                else
                    return true;
                publish(player);
            }
            return true;
        default:
            return false;
    }
}

void sdlPadsReleaseAll() {
    for (int p = 1; p <= 2; ++p) {
        // Slot and published controls are cleared together; otherwise the next event would publish
        // the old held buttons again.
        clearControls(pads.slot[p]);
        padReleaseAll(p);
    }
}

bool sdlPadsOpen() { return pads.slot[1].controller || pads.slot[2].controller; }

// --- Hooks for the tests: virtual pads with the layout of a game controller ---

int sdlAttachVirtualPad() {
    // The handle is an index from 0 to 3 into virtualPad, not an SDL id. The pad gets a player
    // only once its added event has been handled.
    if (!pads.started) return -1;
    int handle = -1;
    for (int k = 0; k < 4 && handle < 0; ++k)
        if (!pads.virtualPad[k]) handle = k;
    if (handle < 0) return -1;
    // The test has no window focus to give: let the pads act without it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Brummelikasto test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return -1;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        // The device is already attached at this point, so it is taken out again, or it would stay
        // connected without a handle.
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    pads.virtualPad[handle] = joystick;
    return handle;
}

void sdlSetVirtualPadButton(int pad, int button, bool down) {
    if (pad < 0 || pad >= 4 || !pads.virtualPad[pad]) return;
    SDL_JoystickSetVirtualButton(pads.virtualPad[pad], button, down ? SDL_PRESSED : SDL_RELEASED);
}

void sdlSetVirtualPadAxis(int pad, int axis, int value) {
    if (pad < 0 || pad >= 4 || !pads.virtualPad[pad]) return;
    SDL_JoystickSetVirtualAxis(pads.virtualPad[pad], axis, static_cast<Sint16>(value));
}

void sdlDetachVirtualPad(int pad) {
    if (pad < 0 || pad >= 4 || !pads.virtualPad[pad]) return;
    SDL_Joystick* joystick = pads.virtualPad[pad];
    // The id is read before the joystick is closed. Detaching needs a device index, and indices
    // shift as devices come and go, so the current one is looked up by this id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    pads.virtualPad[pad] = nullptr;
    SDL_JoystickClose(joystick);
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            return;
        }
}

int sdlPlayerOfVirtualPad(int pad) {
    if (pad < 0 || pad >= 4 || !pads.virtualPad[pad]) return 0;
    return playerOf(SDL_JoystickInstanceID(pads.virtualPad[pad]));
}
