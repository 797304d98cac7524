// Company IDs: the 2, 3 or 5 character text form and the 2 or 5 byte form that travels in
// flash-loader messages.
//
//   text  bytes  content
//   2     2      the two character codes (A-Z, 0-9, *)
//   3     2      packed, little-endian: bit 15 set, then 5 bits per character (A-Z, 1-6)
//   5     5      the five character codes (A-Z, 0-9, *)
//
// Both functions return 0 or -10 (input rejected), keep no state and may be called from any
// thread. Buffers: the destination of CompanyIdFromString takes at most 5 bytes, the text of
// CompanyIdToString is exactly 6 characters; neither function writes beyond those, and a null
// pointer is rejected with -10.
#pragma once

#include <cstdint>

#include "Zclexport.h"

// Text to bytes. Writes 2 or 5 bytes to destination and, when length is not null, the count
// of bytes. Reads at most 6 characters of text. A rejected text leaves destination and length
// untouched.
ZCL_EXPORT int32_t CompanyIdFromString(const char *text, uint8_t *destination, uint8_t *length);

// Bytes (length 2 or 5) to a zero-terminated text in a 6-character buffer. The raw forms are
// copied as they are (no check of their characters). Any failure leaves an empty text when the
// text buffer is given.
ZCL_EXPORT int32_t CompanyIdToString(const uint8_t *bytes, uint8_t length, char *text);
