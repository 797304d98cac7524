/*
 * Reads the current local time through zelplat::LocalTime into a C_ZCLDateTime and prints its
 * fields as zero-padded text in three fixed forms.
 */
#include "Czcldatetime.h"

#include <ctime>

#include "zelplat/localtime.h"

namespace ZELCL {

C_ZCLDateTime C_ZCLDateTime::Now() {
  std::tm broken{};
  zelplat::LocalTime(std::time(nullptr), broken);
  C_ZCLDateTime result;
  // std::tm counts years from 1900 and months from 0, so both are shifted: tm_year 125 and tm_mon
  // 0 become 2025 and 1.
  result.mu16_Year = static_cast<std::uint16_t>(broken.tm_year + 1900);
  result.mu16_Month = static_cast<std::uint16_t>(broken.tm_mon + 1);
  result.mu16_Day = static_cast<std::uint16_t>(broken.tm_mday);
  result.mu16_Hour = static_cast<std::uint16_t>(broken.tm_hour);
  result.mu16_Minute = static_cast<std::uint16_t>(broken.tm_min);
  result.mu16_Second = static_cast<std::uint16_t>(broken.tm_sec);
  return result;
}

C_ZCLString C_ZCLDateTime::TimeToString() const {
  C_ZCLString text;
  // Each field is widened to unsigned to match %u; %02u pads 7 to "07" but never cuts a longer
  // value.
  text.printf("%02u:%02u:%02u", static_cast<unsigned>(mu16_Hour), static_cast<unsigned>(mu16_Minute),
              static_cast<unsigned>(mu16_Second));
  return text;
}

C_ZCLString C_ZCLDateTime::DateToString() const {
  C_ZCLString text;
  // Day comes first and the year is padded to four digits.
  text.printf("%02u.%02u.%04u", static_cast<unsigned>(mu16_Day), static_cast<unsigned>(mu16_Month),
              static_cast<unsigned>(mu16_Year));
  return text;
}

C_ZCLString C_ZCLDateTime::DateTimeToString() const {
  C_ZCLString text;
  text.printf("%02u.%02u.%04u %02u:%02u:%02u", static_cast<unsigned>(mu16_Day), static_cast<unsigned>(mu16_Month),
              static_cast<unsigned>(mu16_Year), static_cast<unsigned>(mu16_Hour), static_cast<unsigned>(mu16_Minute),
              static_cast<unsigned>(mu16_Second));
  return text;
}

}  // namespace ZELCL
