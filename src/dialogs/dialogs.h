// Bevelled panels, message boxes and menus, drawn straight onto the screen.
#pragma once

#include <cstdint>
#include <string_view>

// Highlighted item of every menu (1 to 5), shared between menus; 0 at start.
extern uint8_t menuSelection;

void drawPanel(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
// Draws a centred box of one to three lines and waits for a confirm key.
void showMessageBox(std::string_view line1, std::string_view line2, std::string_view line3);
// The same box, drawn only: the caller does the waiting.
void drawMessageBox(std::string_view line1, std::string_view line2, std::string_view line3);
// Vertical menu of two to five items; returns the chosen item number. A
// fresh press of Up or Down moves the bar one row; held past 300 ms it
// moves on ten rows a second. A
// fresh press of Esc (one that began while the menu was up) chooses
// escapeItem, the menu's way back; 0: Esc does nothing. The extra key (a
// set-1 code; 0 for none) returns 0 instead of an item.
uint8_t runMenu(uint16_t x, uint16_t y, std::string_view item1, std::string_view item2, std::string_view item3,
                std::string_view item4, std::string_view item5, uint8_t resetSelection, uint8_t escapeItem = 0,
                uint8_t extraKey = 0);
// The same for any number of items (as many as fit the screen); eachPass,
// when given, runs on every pass of the wait for a key, to keep something
// beside the menu up to date. A steady bar moves only on a press of Up or
// Down made while no other key is down, and does not repeat: a screen where
// keys are held to try them.
uint8_t runMenuOf(uint16_t x, uint16_t y, const std::string_view* items, int count, uint8_t resetSelection,
                  uint8_t escapeItem = 0, uint8_t extraKey = 0, void (*eachPass)() = nullptr, bool steady = false);
// Called from a menu's eachPass: the menu returns item at once (something
// outside it decided, such as the other player of an online match).
void closeMenuWith(uint8_t item);
// Width of a line as the message box measures it.
int messageBoxLineWidth(std::string_view line);
