/*
 * Builds the index texts shared by the PAXOR and EKU interpreters. Both methods append the index
 * through the shared formatter in the number form chosen by mq_Decimal. The second method puts the
 * caller's text and one blank in front of it.
 */
#include "Ccmonprotocolpaxoreku.h"

#include "Ccmonformat.h"

using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {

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
  // A null text adds nothing, so the result then starts with the blank.
  if (text != nullptr) {
    s.append(text);
  }
  s.push_back(' ');
  fmt::AppendIndex(s, mq_Decimal, index);
  return result;
}

}  // namespace ZELCMONPROTOCOL
