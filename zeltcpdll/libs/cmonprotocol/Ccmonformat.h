// Number forms of the interpreters' texts, appended in place to a std::string (no printf,
// no temporary strings): the same texts on every platform and one allocation per text.
// Internal to the interpreters; not exported.
//
//   AppendHex(s, v, digits)      "%0<digits>X" (digits 1: no leading zeros)
//   AppendDec(s, v, width, zero) "%<width>d" or "%0<width>d" of a signed 32-bit value
//   AppendValue(s, dec, v)       prv_GetValueDecHex:        "%d" of (int32)v | "%X"
//   AppendWord(s, dec, v)        prv_GetWordAsStringFormat: "%05d"           | " %04X"
//   AppendByte(s, dec, v)        prv_GetByteAsStringFormat: "%03d"           | " %02X"
#pragma once

#include <cstdint>
#include <string>

namespace ZELCMONPROTOCOL {
namespace fmt {

inline void AppendHex(std::string &s, uint32_t value, unsigned digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buffer[8];
  unsigned n = 0;
  do {
    buffer[n++] = kDigits[value & 0xFU];
    value >>= 4;
  } while (value != 0);
  for (; n < digits && n < 8; ++n) {
    buffer[n] = '0';
  }
  while (n > 0) {
    s.push_back(buffer[--n]);
  }
}

inline void AppendDec(std::string &s, int32_t value, unsigned width, bool zeroPad) {
  char buffer[12];
  unsigned n = 0;
  const bool negative = value < 0;
  // Magnitude in 64 bits, so that the smallest 32-bit value needs no special case.
  uint64_t magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
  do {
    buffer[n++] = static_cast<char>('0' + magnitude % 10U);
    magnitude /= 10U;
  } while (magnitude != 0);
  const unsigned length = n + (negative ? 1U : 0U);
  if (zeroPad) {
    if (negative) {
      s.push_back('-');
    }
    for (unsigned i = length; i < width; ++i) {
      s.push_back('0');
    }
  } else {
    for (unsigned i = length; i < width; ++i) {
      s.push_back(' ');
    }
    if (negative) {
      s.push_back('-');
    }
  }
  while (n > 0) {
    s.push_back(buffer[--n]);
  }
}

inline void AppendValue(std::string &s, bool decimal, uint32_t value) {
  if (decimal) {
    AppendDec(s, static_cast<int32_t>(value), 0, false);
  } else {
    AppendHex(s, value, 1);
  }
}

inline void AppendWord(std::string &s, bool decimal, uint16_t value) {
  if (decimal) {
    AppendDec(s, value, 5, true);
  } else {
    s.push_back(' ');
    AppendHex(s, value, 4);
  }
}

inline void AppendByte(std::string &s, bool decimal, uint8_t value) {
  if (decimal) {
    AppendDec(s, value, 3, true);
  } else {
    s.push_back(' ');
    AppendHex(s, value, 2);
  }
}

}  // namespace fmt
}  // namespace ZELCMONPROTOCOL
