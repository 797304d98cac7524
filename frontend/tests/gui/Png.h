// Writes 24-bit pixels, or a part of the screen, as an uncompressed PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {
// rgb: width * height * 3 bytes, rows top to bottom.
bool WritePng(const std::wstring &path, int width, int height, const std::vector<std::uint8_t> &rgb);
// What the screen shows in the rectangle (screen coordinates), as a PNG file.
bool WriteScreenPng(const std::wstring &path, int left, int top, int width, int height);
}  // namespace quorvel::test
