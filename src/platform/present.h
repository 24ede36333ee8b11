// Turning the screen store into 32-bit pixels through the palette, for a
// window texture.
#pragma once

#include <cstdint>

// Pixels are packed 0xAARRGGBB words (SDL's ARGB8888), alpha always FFh.
// Each 6-bit component (only its low 6 bits count, as on the VGA) becomes
// 8 bits with 63 -> 255.
uint32_t colourOfEntry(uint8_t r, uint8_t g, uint8_t b);
void buildColourTable(const uint8_t* palette6, uint32_t* table);

// 64000 pixels through a table of 256 colours.
void convertWithTable(const uint8_t* screen, const uint32_t* table, uint32_t* out);

// The screen store through the palette; the table is rebuilt only when the
// palette differs from the one of the last call.
void convertToArgb32(const uint8_t* screen, const uint8_t* palette6, uint32_t* out);
