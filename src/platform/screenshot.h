// Screenshots of the window: the screen as shown, as an indexed-colour PNG
// file brummelikasto-NNNN.png (NNNN from 0001 up, the first number not taken;
// an existing file is never replaced).
#pragma once

#include <cstdint>
#include <string>

// Writes the 320 x 200 screen with its palette (256 entries of 6-bit red,
// green and blue) into the folder (empty: the current directory). Returns the path written, or an empty
// string with a one-line reason in error.
std::string saveScreenshot(const std::string& folder, const uint8_t* screen, const uint8_t* palette6,
                           std::string& error);
