/*
 * Builds a PNG file in memory and writes it in one piece, with no compression. WritePng adds a
 * filter byte to each RGB row, wraps the rows in zlib stored blocks followed by an Adler-32
 * checksum, and places that stream in IDAT between IHDR and IEND. Chunk appends each chunk with
 * its big-endian length and a CRC. WriteScreenPng copies a screen rectangle into a top-down 32-bit
 * DIB section, reorders its bytes to RGB and passes them to WritePng.
 */
#include "Png.h"

#include <windows.h>

#include <cstdio>

namespace quorvel::test {
namespace {
std::uint32_t Crc(const std::uint8_t *data, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu) {
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is XORed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}
void Be32(std::vector<std::uint8_t> &v, std::uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}
void Chunk(std::vector<std::uint8_t> &png, const char *type, const std::vector<std::uint8_t> &data) {
  Be32(png, static_cast<std::uint32_t>(data.size()));
  // The CRC starts after the length field, so it covers only the type and the data; the final XOR
  // completes it.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Be32(png, Crc(png.data() + start, png.size() - start) ^ 0xFFFFFFFFu);
}
}  // namespace

bool WritePng(const std::wstring &path, int width, int height, const std::vector<std::uint8_t> &rgb) {
  std::vector<std::uint8_t> raw;
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    // Every row starts with filter byte 0, so it stays unfiltered; a width of 2 gives 6 pixel
    // bytes and a 7-byte row.
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y * row),
               rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
  }
  // zlib stream of stored blocks.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // The at == 0 clause writes one empty final block when raw is empty, and n == 0 then ends the
  // loop; 70000 bytes become blocks of 65535 and 4465, and only the last is flagged as final.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = raw.size() - at > 65535 ? 65535 : raw.size() - at;
    z.push_back(at + n == raw.size() ? 1 : 0);
    // The length is written little-endian, then its one's complement: n = 300 gives 2C 01 D3 FE.
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    if (n == 0) break;
  }
  Be32(z, (b << 16) | a);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  Be32(ihdr, static_cast<std::uint32_t>(width));
  Be32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  FILE *f = _wfopen(path.c_str(), L"wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  std::fclose(f);
  return ok;
}
bool WriteScreenPng(const std::wstring &path, int left, int top, int width, int height) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, width, height, screen, left, top, SRCCOPY);
  std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  const auto *px = static_cast<const std::uint8_t *>(bits);
  for (int i = 0; px != nullptr && i < width * height; ++i) {
    // Each 32-bit DIB pixel is stored blue, green, red, unused, so bytes 2, 1 and 0 become R, G
    // and B.
    rgb[i * 3] = px[i * 4 + 2];
    rgb[i * 3 + 1] = px[i * 4 + 1];
    rgb[i * 3 + 2] = px[i * 4];
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return px != nullptr && WritePng(path, width, height, rgb);
}

}  // namespace quorvel::test
