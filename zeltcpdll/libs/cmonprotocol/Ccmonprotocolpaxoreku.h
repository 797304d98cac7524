// C_CMONProtocolPAXOR_EKU: the common base of the PAXOR and the ZORP-IP!/EKU interpreters.
// Both protocols address numbered objects of a device by a 16-bit index and show it in one
// form, "INDEX" and the number; this class builds those texts and carries the PAXOR list
// offset (loaded and saved by the PAXOR interpreter, read by no text). It decodes no
// message itself.
#pragma once

#include <cstdint>
#include <string>

#include "Ccmonprotocolbase.h"

namespace ZELCMONPROTOCOL {

class ZCL_EXPORT C_CMONProtocolPAXOR_EKU : public C_CMONProtocolBase {
 public:
  C_CMONProtocolPAXOR_EKU();
  ~C_CMONProtocolPAXOR_EKU() override;

  // "INDEX %d" or "INDEX %X" of the index by the decimal flag; the flag argument changes
  // nothing.
  ZELCL::C_ZCLString prv_PXOIndexToString(const uint16_t index, bool flag) const;
  // The text unchanged, one blank, then the index text.
  ZELCL::C_ZCLString prv_PXOTextAndIndexToString(const char *text, const uint16_t index) const;

 protected:
  uint16_t mu16_ListOffset;
};

namespace fmt {

// Appends the index text: "INDEX " and the index in decimal or upper-case hexadecimal.
void AppendIndex(std::string &s, bool decimal, uint16_t index);

// Builds the texts of the PAXOR and EKU interpreters in place, piece by piece, in the number
// form of the decimal flag (the pieces of C_CMONProtocolBase and of the class above):
//   Byte "%03d" | " %02X"   Word "%05d" | " %04X"   Value "%d" | "%X"   Index "INDEX %d" | "INDEX %X"
struct PxoText {
  std::string &s;
  bool decimal;

  PxoText &Text(const char *text) {
    s.append(text);
    return *this;
  }
  PxoText &Byte(uint8_t value);
  PxoText &Word(uint16_t value);
  PxoText &Value(uint32_t value);
  PxoText &Index(uint16_t index) {
    AppendIndex(s, decimal, index);
    return *this;
  }
  // The text, one blank, the index text.
  PxoText &TextAndIndex(const char *text, uint16_t index) { return Text(text).Text(" ").Index(index); }
  // The text, one blank, the value text.
  PxoText &TextAndValue(const char *text, uint32_t value) { return Text(text).Text(" ").Value(value); }
  // One blank, the text, two blanks, the index text, "  ERROR " and the error code.
  PxoText &IndexAndError(const char *text, uint16_t index, uint16_t error) {
    return Text(" ").Text(text).Text("  ").Index(index).Text("  ERROR ").Value(error);
  }
  // The byte texts of count bytes joined by ",".
  PxoText &ByteList(const uint8_t *bytes, unsigned count);
};

}  // namespace fmt
}  // namespace ZELCMONPROTOCOL
