// Writes 24-bit pixels as an uncompressed PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {
// rgb: width * height * 3 bytes, rows top to bottom.
bool WritePng(const std::wstring &path, int width, int height, const std::vector<std::uint8_t> &rgb);
}  // namespace quorvel::test
