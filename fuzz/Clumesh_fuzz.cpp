// The field and token extraction of the Lumesh device discovery over arbitrary answer bytes,
// checked against a plain reading of the rules: cut the text after the tag n times, take the
// rest of the line trimmed; cut the value after a blank k times, take the text to the next one.
// The one-pass reading of all applications gives the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/Clumesh.h"

namespace {
// Indexed by field number 0 to 4 in the DeviceField checks.
const char *const hapcn_TAGS[] = {"Client_ID", "Client_Name", "Device_Type", "Long", "Lat"};

// Every byte up to 0x20 counts as blank, control bytes and tabs included.
std::string Trim(const std::string &orc_Text) {
  std::size_t un_Begin = 0U;
  std::size_t un_End = orc_Text.size();
  while (un_Begin < un_End && static_cast<unsigned char>(orc_Text[un_Begin]) <= 0x20U) ++un_Begin;
  while (un_End > un_Begin && static_cast<unsigned char>(orc_Text[un_End - 1U]) <= 0x20U) --un_End;
  return orc_Text.substr(un_Begin, un_End - un_Begin);
}

// With "APP: a b\nAPP: c\n" and nth 2, the two cuts leave " c\n", and the line trims to "c"; a
// missing tag or a missing newline gives "".
std::string Value(std::string oc_Text, const std::string &orc_Tag, const std::uint32_t ou32_Nth) {
  for (std::uint32_t u32_Cut = 0U; u32_Cut < ou32_Nth; ++u32_Cut) {
    const std::size_t un_At = oc_Text.find(orc_Tag);
    if (un_At == std::string::npos) return std::string();
    oc_Text = oc_Text.substr(un_At + orc_Tag.size());
  }
  const std::size_t un_Lf = oc_Text.find('\n');
  return (un_Lf == std::string::npos) ? std::string() : Trim(oc_Text.substr(0U, un_Lf));
}

// Only spaces separate tokens, while Trim also drops tabs; "x  y z", token 1, gives "y".
std::string Token(const std::string &orc_Value, const std::uint32_t ou32_Token) {
  std::string c_Text = Trim(orc_Value);
  for (std::uint32_t u32_Cut = 0U; u32_Cut < ou32_Token; ++u32_Cut) {
    const std::size_t un_Blank = c_Text.find(' ');
    if (un_Blank == std::string::npos) return std::string();
    c_Text = Trim(c_Text.substr(un_Blank + 1U));
  }
  return Trim(c_Text.substr(0U, c_Text.find(' ')));
}

// Accepts an optional sign and digits only, allowing at most 10 digits after leading zeros. Values
// outside int32 give 0, others their low 16 bits: "70000" gives 4464 and "-1" gives 65535.
std::uint16_t Port(const std::string &orc_Token) {
  const bool q_Signed = !orc_Token.empty() && (orc_Token[0] == '-' || orc_Token[0] == '+');
  std::string c_Digits = orc_Token.substr(q_Signed ? 1U : 0U);
  if (c_Digits.empty() || c_Digits.find_first_not_of("0123456789") != std::string::npos) return 0U;
  // Keeps at least one digit, so "000" becomes "0".
  c_Digits.erase(0U, std::min(c_Digits.find_first_not_of('0'), c_Digits.size() - 1U));
  if (c_Digits.size() > 10U) return 0U;
  long long s64_Value = std::strtoll(c_Digits.c_str(), nullptr, 10);
  if (orc_Token[0] == '-') s64_Value = -s64_Value;
  if (s64_Value < -2147483648LL || s64_Value > 2147483647LL) return 0U;
  return static_cast<std::uint16_t>(static_cast<unsigned long long>(s64_Value) & 0xFFFFU);
}

void Check(const bool oq_Same) {
  // Traps so that the fuzzer records any disagreement as a crash.
  if (!oq_Same) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *opu8_Data, std::size_t oun_Size) {
  const std::string c_Answer(reinterpret_cast<const char *>(opu8_Data), oun_Size);
  for (std::uint32_t u32_Field = 0U; u32_Field < 5U; ++u32_Field) {
    Check(C_Lumesh::DeviceField(c_Answer, u32_Field) == Value(c_Answer, hapcn_TAGS[u32_Field], 1U));
  }
  Check(C_Lumesh::DeviceField(c_Answer, 5U).empty());

  std::int32_t s32_Count = 0;
  while (!Value(c_Answer, "APP:", static_cast<std::uint32_t>(s32_Count) + 1U).empty()) ++s32_Count;
  Check(C_Lumesh::AppCount(c_Answer) == s32_Count);
  std::vector<C_Lumesh::T_App> c_Apps;
  C_Lumesh::Apps(c_Answer, c_Apps);
  Check(c_Apps.size() == static_cast<std::size_t>(s32_Count));

  // Runs two indices past the count, so that out-of-range applications must also give empty
  // fields.
  for (std::uint32_t u32_App = 0U; u32_App <= static_cast<std::uint32_t>(s32_Count) + 1U; ++u32_App) {
    const std::string c_Value = Value(c_Answer, "APP:", u32_App + 1U);
    for (std::uint32_t u32_Token = 0U; u32_Token < 6U; ++u32_Token) {
      Check(C_Lumesh::AppField(c_Answer, u32_App, u32_Token) == Token(c_Value, u32_Token));
      Check((u32_App >= c_Apps.size()) || (c_Apps[u32_App].ac_Tokens[u32_Token] == Token(c_Value, u32_Token)));
    }
    Check(C_Lumesh::AppField(c_Answer, u32_App, 6U).empty());
    // The port comes from token 2 of the application's value.
    Check(C_Lumesh::AppPort(c_Answer, u32_App) == Port(Token(c_Value, 2U)));
  }
  return 0;
}
