/*
 * Windows storage of the gateway password. ProtectPassword encrypts with CryptProtectData in
 * machine scope and returns the mark followed by two uppercase hex digits per encrypted byte, or
 * the plain text when encryption fails. UnprotectPassword passes unmarked text through unchanged
 * and otherwise decodes the hex and decrypts, so both stored forms read back.
 */
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstring>

#include "config/Cpasswordstore.h"

namespace ZELPASSWORD {

const char *const hpcn_PROTECTED_MARK = "DPAPI:";

std::string ProtectPassword(const std::string &orc_Plain) {
  DATA_BLOB t_In{};
  t_In.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(orc_Plain.data()));
  t_In.cbData = static_cast<DWORD>(orc_Plain.size());
  DATA_BLOB t_Out{};
  // No entropy or prompt struct is passed, and UI is forbidden, so the call never shows a dialog.
  if (CryptProtectData(&t_In, L"zeltcp", nullptr, nullptr, nullptr,
                       CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &t_Out) == FALSE) {
    return orc_Plain;  // no protection available: keep the value as earlier versions did
  }
  std::string c_Result = hpcn_PROTECTED_MARK;
  // Two hex digits plus the terminating zero that snprintf writes.
  char acn_Hex[3];
  for (DWORD u32_Index = 0U; u32_Index < t_Out.cbData; ++u32_Index) {
    (void)std::snprintf(acn_Hex, sizeof(acn_Hex), "%02X", static_cast<unsigned>(t_Out.pbData[u32_Index]));
    c_Result += acn_Hex;
  }
  (void)LocalFree(t_Out.pbData);
  return c_Result;
}

namespace {
// Either letter case is accepted; -1 marks a non-hex character.
int HexValue(const char ocn_Char) {
  if (ocn_Char >= '0' && ocn_Char <= '9') return ocn_Char - '0';
  if (ocn_Char >= 'A' && ocn_Char <= 'F') return ocn_Char - 'A' + 10;
  if (ocn_Char >= 'a' && ocn_Char <= 'f') return ocn_Char - 'a' + 10;
  return -1;
}
}  // namespace

bool UnprotectPassword(const std::string &orc_Stored, std::string &orc_Plain) {
  const std::size_t un_MarkLength = std::strlen(hpcn_PROTECTED_MARK);
  if (orc_Stored.rfind(hpcn_PROTECTED_MARK, 0) != 0U) {
    orc_Plain = orc_Stored;
    return true;
  }
  const std::string c_Hex = orc_Stored.substr(un_MarkLength);
  // An odd digit count cannot form whole bytes, so it is rejected before decoding.
  if ((c_Hex.size() % 2U) != 0U) {
    return false;
  }
  std::string c_Bytes;
  for (std::size_t un_Index = 0U; un_Index < c_Hex.size(); un_Index += 2U) {
    const int s32_High = HexValue(c_Hex[un_Index]);
    const int s32_Low = HexValue(c_Hex[un_Index + 1U]);
    if (s32_High < 0 || s32_Low < 0) {
      return false;
    }
    // For example, "4F" gives (4 << 4) | 15 = 0x4F.
    c_Bytes += static_cast<char>((s32_High << 4) | s32_Low);
  }
  DATA_BLOB t_In{};
  t_In.pbData = reinterpret_cast<BYTE *>(c_Bytes.data());
  t_In.cbData = static_cast<DWORD>(c_Bytes.size());
  DATA_BLOB t_Out{};
  if (CryptUnprotectData(&t_In, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &t_Out) == FALSE) {
    return false;
  }
  orc_Plain.assign(reinterpret_cast<const char *>(t_Out.pbData), t_Out.cbData);
  // The system buffer is wiped before it is freed, so only orc_Plain keeps the password.
  SecureZeroMemory(t_Out.pbData, t_Out.cbData);
  (void)LocalFree(t_Out.pbData);
  return true;
}

}  // namespace ZELPASSWORD
