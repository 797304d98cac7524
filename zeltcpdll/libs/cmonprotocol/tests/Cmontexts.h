// The one table checker of the interpreter tests: rows of a message and its expected texts.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Ccmonprotocolbase.h"
#include "Cmonmsg.h"

namespace cmontest {

// The whole text of a string of the class library, NUL bytes included.
inline std::string Text(const ZELCL::C_ZCLString &text) { return std::string(text.data(), text.Length()); }

// The text with every "·" replaced by one blank, so that expected texts show their blanks.
inline std::string B(const std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0xB7) {
      out.push_back(' ');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// One table row of an interpreter test: the message and its texts in both forms, "·" for a
// blank (an empty expected text: the message is not of the protocol; a null decimal text: that
// form is not checked).
struct TextCase {
  T_ZELCAN_Msg_RX msg;
  const char *hex;
  const char *dec;
};

inline bool Expected(const char *text) { return text != nullptr; }
inline bool Expected(const std::string &) { return true; }

// Checks every row of the table with the interpreter, hexadecimal and decimal; a failure names
// the row and its message.
template <typename Case, std::size_t N>
void CheckTexts(ZELCMONPROTOCOL::C_CMONProtocolBase &interpreter, const Case (&cases)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    const Case &c = cases[i];
    std::ostringstream where;
    where << "row " << i << " id " << std::hex << c.msg.u32_ID << " xtd " << int(c.msg.u8_XTD) << " rtr "
          << int(c.msg.u8_RTR) << " dlc " << std::dec << int(c.msg.u8_DLC) << " bytes";
    for (uint8_t b : c.msg.au8_Data) where << ' ' << std::hex << int(b);
    SCOPED_TRACE(where.str());
    interpreter.SetDecimal(false);
    EXPECT_EQ(Text(interpreter.MessageToString(c.msg)), B(c.hex));
    if (Expected(c.dec)) {
      interpreter.SetDecimal(true);
      EXPECT_EQ(Text(interpreter.MessageToString(c.msg)), B(c.dec));
    }
  }
}

// The same with a new interpreter of the type.
template <typename Interpreter, typename Case, std::size_t N>
void CheckTexts(const Case (&cases)[N]) {
  Interpreter interpreter;
  CheckTexts(interpreter, cases);
}

}  // namespace cmontest
