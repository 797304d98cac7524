// UTF-8 inside, UTF-16 at the Win32 border.
#pragma once

#include <string>

namespace quorvel::win {

std::wstring Widen(const std::string &utf8);
std::string Narrow(const std::wstring &utf16);

}  // namespace quorvel::win
