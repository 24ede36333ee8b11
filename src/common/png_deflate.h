// What the PNG files need of deflate and the CRC-32 (common/png.h has the
// CRC): zlib's in native builds (png_zlib.cpp), in the browser, which has no
// zlib without fetching one, a writer of stored blocks (png_browser.cpp).
#pragma once

#include <cstdint>
#include <vector>

// The zlib stream of data; empty on failure.
std::vector<uint8_t> deflateData(const std::vector<uint8_t>& data);
// Inflates a zlib stream of exactly out.size() bytes into out.
bool inflateData(const std::vector<uint8_t>& z, std::vector<uint8_t>& out);
