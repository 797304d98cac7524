#include "Ccmonprotocolpaxoreku.h"

#include "Ccmonformat.h"

using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {

void fmt::AppendIndex(std::string &s, bool decimal, uint16_t index) {
  s.append("INDEX ");
  if (decimal) {
    AppendDec(s, index, 0, false);
  } else {
    AppendHex(s, index, 1);
  }
}

fmt::PxoText &fmt::PxoText::Byte(uint8_t value) {
  AppendByte(s, decimal, value);
  return *this;
}

fmt::PxoText &fmt::PxoText::Word(uint16_t value) {
  AppendWord(s, decimal, value);
  return *this;
}

fmt::PxoText &fmt::PxoText::Value(uint32_t value) {
  AppendValue(s, decimal, value);
  return *this;
}

fmt::PxoText &fmt::PxoText::ByteList(const uint8_t *bytes, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    if (i != 0) {
      s.push_back(',');
    }
    AppendByte(s, decimal, bytes[i]);
  }
  return *this;
}

C_CMONProtocolPAXOR_EKU::C_CMONProtocolPAXOR_EKU() : C_CMONProtocolBase(), mu16_ListOffset(0) {}

C_CMONProtocolPAXOR_EKU::~C_CMONProtocolPAXOR_EKU() = default;

C_ZCLString C_CMONProtocolPAXOR_EKU::prv_PXOIndexToString(const uint16_t index, bool flag) const {
  C_ZCLString text;
  fmt::AppendIndex(text.AsStdString(), mq_Decimal, index);
  return text;
}

C_ZCLString C_CMONProtocolPAXOR_EKU::prv_PXOTextAndIndexToString(const char *const text, const uint16_t index) const {
  C_ZCLString result;
  std::string &s = result.AsStdString();
  if (text != nullptr) {
    s.append(text);
  }
  s.push_back(' ');
  fmt::AppendIndex(s, mq_Decimal, index);
  return result;
}

}  // namespace ZELCMONPROTOCOL
