/*
 * Checks the shared PAXOR index helpers of the EKU base through a minimal subclass. The index
 * prints in hex without padding, or in decimal. The text-plus-index join keeps the caller's text
 * as is. Neither the helpers nor SetDecimal change the list offset, which starts at zero.
 */
#include "Ccmonprotocolpaxoreku.h"

#include <gtest/gtest.h>

#include <string>

#include "Cmontexts.h"

using cmontest::B;
using ZELCL::C_ZCLString;
using ZELCMONPROTOCOL::C_CMONProtocolPAXOR_EKU;

namespace {

// The smallest concrete class: the list offset made visible.
class PaxorEku : public C_CMONProtocolPAXOR_EKU {
 public:
  C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &) const override { return C_ZCLString(); }
  C_ZCLString GetProtocolName() const override { return C_ZCLString(); }
  // Reads mu16_ListOffset so the tests can check that formatting never changes it.
  uint16_t ListOffset() const { return mu16_ListOffset; }
};

// The copy is bounded by Length(), not by a terminating zero.
std::string Text(const C_ZCLString &s) { return std::string(s.data(), s.Length()); }

TEST(CmonPaxorEku, IndexTexts) {
  struct IndexCase {
    uint16_t index;
    const char *hex;
    const char *dec;
  };
  // The hex form has no leading zeros: 10 gives A, and 0xABC gives ABC.
  const IndexCase cases[] = {
      {0, "INDEX·0", "INDEX·0"},          {10, "INDEX·A", "INDEX·10"},           {0x1F, "INDEX·1F", "INDEX·31"},
      {0xABC, "INDEX·ABC", "INDEX·2748"}, {0xFFFF, "INDEX·FFFF", "INDEX·65535"},
  };
  PaxorEku pe;
  for (const IndexCase &c : cases) {
    SCOPED_TRACE(c.index);
    pe.SetDecimal(false);
    // The second argument leaves the text unchanged in both number forms.
    EXPECT_EQ(B(c.hex), Text(pe.prv_PXOIndexToString(c.index, true)));
    EXPECT_EQ(B(c.hex), Text(pe.prv_PXOIndexToString(c.index, false)));
    pe.SetDecimal(true);
    EXPECT_EQ(B(c.dec), Text(pe.prv_PXOIndexToString(c.index, true)));
    EXPECT_EQ(B(c.dec), Text(pe.prv_PXOIndexToString(c.index, false)));
  }
}

TEST(CmonPaxorEku, TextAndIndexKeepsTheCallersBlanks) {
  PaxorEku pe;
  // The caller's text is kept as is, blanks included, and " INDEX " with the number is appended: "
  // SRR REQ " becomes " SRR REQ  INDEX 1F".
  EXPECT_EQ(B("·SRR·REQ··INDEX·1F"), Text(pe.prv_PXOTextAndIndexToString(" SRR REQ ", 0x1F)));
  EXPECT_EQ(B("(OR:·INDEX·705"), Text(pe.prv_PXOTextAndIndexToString("(OR:", 0x705)));
  pe.SetDecimal(true);
  // An empty text leaves only the appended " INDEX 5".
  EXPECT_EQ(B("·INDEX·5"), Text(pe.prv_PXOTextAndIndexToString("", 5)));
  EXPECT_EQ(B("·SRR·REQ··INDEX·31"), Text(pe.prv_PXOTextAndIndexToString(" SRR REQ ", 0x1F)));
}

TEST(CmonPaxorEku, ListOffsetStartsAtZero) {
  PaxorEku pe;
  EXPECT_EQ(0, pe.ListOffset());
  pe.prv_PXOTextAndIndexToString("x", 7);
  pe.SetDecimal(true);
  pe.prv_PXOIndexToString(9, false);
  EXPECT_EQ(0, pe.ListOffset());
}

}  // namespace
