// Number forms of the interpreters' texts, appended in place to a std::string (no printf,
// no temporary strings): the same texts on every platform and one allocation per text; the
// one text builder and the one little-endian reader of the interpreters.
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

// "INDEX " and the index in decimal or upper-case hexadecimal (PAXOR and EKU objects).
inline void AppendIndex(std::string &s, bool decimal, uint16_t index) {
  s.append("INDEX ");
  if (decimal) {
    AppendDec(s, index, 0, false);
  } else {
    AppendHex(s, index, 1);
  }
}

// The value of count bytes (1 to 4) from bytes, least significant first.
inline uint32_t LittleEndian(const uint8_t *bytes, unsigned count) {
  uint32_t value = 0;
  for (unsigned i = count; i > 0; --i) {
    value = (value << 8) | bytes[i - 1];
  }
  return value;
}

// Builds an interpreter's text in place, piece by piece; the numbers in the form of the
// decimal flag unless said otherwise:
//   Byte "%03d" | " %02X"   Word "%05d" | " %04X"   Value "%d" | "%X"   Index "INDEX %d" | "INDEX %X"
//   Dec "%d" and Hex "%0<digits>X" whatever the flag; DecOrHex "%d" | "%0<digits>X"
struct C_Text {
  std::string &s;
  bool decimal;

  C_Text &Text(const char *text) {
    s.append(text);
    return *this;
  }
  C_Text &Char(char c) {
    s.push_back(c);
    return *this;
  }
  C_Text &Byte(uint8_t value) {
    AppendByte(s, decimal, value);
    return *this;
  }
  C_Text &Word(uint16_t value) {
    AppendWord(s, decimal, value);
    return *this;
  }
  C_Text &Value(uint32_t value) {
    AppendValue(s, decimal, value);
    return *this;
  }
  C_Text &Dec(uint32_t value) {
    AppendDec(s, static_cast<int32_t>(value), 0, false);
    return *this;
  }
  C_Text &Hex(uint32_t value, unsigned digits) {
    AppendHex(s, value, digits);
    return *this;
  }
  C_Text &DecOrHex(uint32_t value, unsigned hexDigits) { return decimal ? Dec(value) : Hex(value, hexDigits); }
  C_Text &Index(uint16_t index) {
    AppendIndex(s, decimal, index);
    return *this;
  }
  // The text, one blank, the index text.
  C_Text &TextAndIndex(const char *text, uint16_t index) { return Text(text).Char(' ').Index(index); }
  // The text, one blank, the value text.
  C_Text &TextAndValue(const char *text, uint32_t value) { return Text(text).Char(' ').Value(value); }
  // One blank, the text, two blanks, the index text, "  ERROR " and the error code.
  C_Text &IndexAndError(const char *text, uint16_t index, uint16_t error) {
    return Char(' ').Text(text).Text("  ").Index(index).Text("  ERROR ").Value(error);
  }
  // The byte texts of count bytes joined by ",".
  C_Text &ByteList(const uint8_t *bytes, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      if (i != 0) {
        s.push_back(',');
      }
      Byte(bytes[i]);
    }
    return *this;
  }
};

}  // namespace fmt
}  // namespace ZELCMONPROTOCOL
