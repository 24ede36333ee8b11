// Indexed-colour PNG files (colour type 3, 8 bits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <cstddef>

// rgb: 256 entries of red, green, blue, 0 to 255 each.
bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels, const uint8_t* rgb);
std::vector<uint8_t> encodeIndexedPng(int width, int height, const uint8_t* pixels, const uint8_t* rgb);

// Reads back any indexed PNG of 8 bits per pixel without interlacing; false
// for anything else, or for a damaged file. (Not in the browser build.)
bool readIndexedPng(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& pixels,
                    std::vector<uint8_t>& rgb);
bool readIndexedPngFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& pixels,
                        std::vector<uint8_t>& rgb);

// The CRC-32 of PNG chunks (and of replay files); crc continues an earlier one.
uint32_t crc32(const uint8_t* data, std::size_t n, uint32_t crc = 0);
