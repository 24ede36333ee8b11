// The master palette shared by every picture, and the names of its entries.
// Sprites and texts are drawn through whichever picture's palette is in force,
// so every picture carries exactly these 256 colours.
#pragma once

#include <array>
#include <cstdint>

namespace art {

// Fixed entries the game's code draws with.
inline constexpr uint8_t Black = 0;          // text shadows, dark outer panel ring
inline constexpr uint8_t ShadowColour = 4;   // shadows of paddles and ball
inline constexpr uint8_t PanelDarkInner = 8; // inner dark ring, message-box text
inline constexpr uint8_t PanelFill = 12;
inline constexpr uint8_t PanelLightInner = 14;
inline constexpr uint8_t White = 15;
inline constexpr uint8_t NameBoxFill = 19;
inline constexpr uint8_t BallColour = 31;
inline constexpr uint8_t Heading = 47;       // title and shop headings
inline constexpr uint8_t BallFlicker = 203;
inline constexpr uint8_t MenuBandFirst = 211;  // 211..216 are the menu highlight
inline constexpr uint8_t MenuBandLast = 216;
inline constexpr uint8_t PanelLightOuter = 248;  // also the menu item text
inline constexpr uint8_t Transparent = 255;

// Ramps of consecutive entries, darkest first.
struct Ramp {
    int first;
    int count;
    uint8_t at(int i) const { return static_cast<uint8_t>(first + (i < 0 ? 0 : i >= count ? count - 1 : i)); }
};
inline constexpr Ramp Greys{1, 15};       // 1..15 grey-blue, 15 white
inline constexpr Ramp Reds{16, 15};       // 16..30
inline constexpr Ramp Golds{32, 16};      // 32..47, 47 bright yellow
inline constexpr Ramp Grass{48, 16};      // 48..63
inline constexpr Ramp Olive{64, 16};      // 64..79
inline constexpr Ramp Wood{80, 16};       // 80..95
inline constexpr Ramp Ice{96, 16};        // 96..111
inline constexpr Ramp Blues{112, 16};     // 112..127
inline constexpr Ramp Violets{128, 16};   // 128..143
inline constexpr Ramp Skin{144, 16};      // 144..159
inline constexpr Ramp Forest{160, 16};    // 160..175
inline constexpr Ramp Sea{176, 16};       // 176..191
inline constexpr Ramp Band{208, 16};      // 208..223 menu band blues (211..216 reserved)
inline constexpr Ramp Dusk{224, 16};      // 224..239 backgrounds of the menu pictures
inline constexpr Ramp Steel{240, 8};      // 240..247 neutral greys

// Single accent colours.
inline constexpr uint8_t Cyan = 192;
inline constexpr uint8_t Magenta = 193;
inline constexpr uint8_t Lime = 194;
inline constexpr uint8_t Orange = 195;
inline constexpr uint8_t Pink = 196;
inline constexpr uint8_t Indigo = 197;
inline constexpr uint8_t Brick = 198;
inline constexpr uint8_t Gold = 199;
inline constexpr uint8_t Silver = 200;
inline constexpr uint8_t Charcoal = 201;
inline constexpr uint8_t MidGrey = 202;
inline constexpr uint8_t Navy = 204;
inline constexpr uint8_t FlagBlue = 205;
inline constexpr uint8_t Crimson = 206;
inline constexpr uint8_t Cream = 207;
inline constexpr uint8_t NetWhite = 249;
inline constexpr uint8_t DarkBrown = 250;
inline constexpr uint8_t Teal = 251;
inline constexpr uint8_t Lemon = 252;
inline constexpr uint8_t Rose = 253;
inline constexpr uint8_t Mint = 254;

// 256 entries of red, green, blue, 0..255 each. Every value is a 6-bit level
// spread to 8 bits, so the game's shift to 0..63 loses nothing.
const std::array<uint8_t, 768>& masterPalette();

// Nearest entry to an RGB colour, among the entries a picture may use.
uint8_t nearestColour(int r, int g, int b);

}  // namespace art
