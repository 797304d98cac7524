/*
 * Converts company IDs between text and bytes without keeping state. Two- or five-character texts
 * are copied byte for byte once every character passes; three-character texts are packed into two
 * bytes. CompanyIdToString clears the buffer, then unpacks or copies.
 */
#include "Zelcompid.h"

namespace {

const int32_t kOk = 0;
const int32_t kRejected = -10;

// Size of the text buffer of CompanyIdToString, terminator included.
const int kTextSize = 6;

bool IsRawChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*'; }

bool IsPackedChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '1' && c <= '6'); }

// 0..25 for A..Z, 26..31 for 1..6.
unsigned PackedCode(uint8_t c) { return (c >= 'A') ? (c - 'A') : (c - '1' + 26u); }

// Codes 26 to 31 plus 23 give the digits '1' to '6' (26 + 23 = 49, which is '1').
char PackedChar(unsigned code) { return static_cast<char>(code < 26u ? 'A' + code : code + 23u); }

}  // namespace

int32_t CompanyIdFromString(const char *text, uint8_t *destination, uint8_t *length) {
  if (text == nullptr || destination == nullptr) {
    return kRejected;
  }
  // Count up to one character more than the longest form: an unterminated text is not read on.
  const uint8_t *chars = reinterpret_cast<const uint8_t *>(text);
  uint8_t count = 0;
  // Counting stops at six, so any text of six or more characters is rejected.
  while (count < kTextSize && chars[count] != 0) {
    ++count;
  }

  if (count == 2 || count == 5) {
    for (uint8_t i = 0; i < count; ++i) {
      if (!IsRawChar(chars[i])) {
        return kRejected;
      }
    }
    for (uint8_t i = 0; i < count; ++i) {
      destination[i] = chars[i];
    }
    if (length != nullptr) {
      *length = count;
    }
    return kOk;
  }

  if (count == 3) {
    bool valid = true;
    for (uint8_t i = 0; i < 3; ++i) {
      valid = IsPackedChar(chars[i]) && valid;
    }
    if (!valid) {
      return kRejected;
    }
    // Example: "ABC" gives 0x8000 + 0 * 1024 + 1 * 32 + 2 = 0x8022, stored as 0x22, 0x80.
    const unsigned value = 0x8000u + PackedCode(chars[0]) * 1024u + PackedCode(chars[1]) * 32u + PackedCode(chars[2]);
    destination[0] = static_cast<uint8_t>(value & 0xFFu);
    destination[1] = static_cast<uint8_t>(value >> 8);
    if (length != nullptr) {
      *length = 2;
    }
    return kOk;
  }
  return kRejected;
}

int32_t CompanyIdToString(const uint8_t *bytes, uint8_t length, char *text) {
  if (text == nullptr) {
    return kRejected;
  }
  for (int i = 0; i < kTextSize; ++i) {
    // Zeroing first leaves every later failure with an empty text and terminates every success.
    text[i] = 0;
  }
  if (bytes == nullptr) {
    return kRejected;
  }
  if (length == 2) {
    const unsigned value = bytes[0] + 256u * bytes[1];
    // The raw characters are all below 0x80, so bit 15 (bit 7 of the second byte) marks the packed
    // form.
    if ((value & 0x8000u) != 0) {
      text[0] = PackedChar((value >> 10) & 0x1Fu);
      text[1] = PackedChar((value >> 5) & 0x1Fu);
      text[2] = PackedChar(value & 0x1Fu);
    } else {
      text[0] = static_cast<char>(bytes[0]);
      text[1] = static_cast<char>(bytes[1]);
    }
    return kOk;
  }
  if (length == 5) {
    for (int i = 0; i < 5; ++i) {
      text[i] = static_cast<char>(bytes[i]);
    }
    return kOk;
  }
  return kRejected;
}
