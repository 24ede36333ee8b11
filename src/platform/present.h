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

// The picture of 320 x 200 pixels scaled to a picture area of any size the
// way a window shows it: nearest neighbour up to whole multiples at least as
// large as the area (k across and down, 1 to 16), then linear filtering down
// to the area. Sharp pixels, and no column or row wider than another by more
// than the blend of one pixel at its edge.
struct ScaleAxis {
    int outSize = 0;
    int sourceSize = 0;
    int multiple = 1;
    // For each output pixel: the source pixel and the weight (0 to 256) of
    // the one after it.
    uint16_t from[320 * 16] = {};
    uint16_t weight[320 * 16] = {};
};
void buildScaleAxis(int sourceSize, int outSize, ScaleAxis& axis);
// out holds across.outSize x down.outSize pixels, pitch of them to a row;
// row is a scratch buffer of 2 * across.outSize pixels.
void scalePicture(const uint32_t* source, const ScaleAxis& across, const ScaleAxis& down, uint32_t* out,
                  int pitch, uint32_t* row);
