// C_ZCLDateTime: a calendar date and time of day with three fixed text forms.
#pragma once

#include <cstdint>

#include "Czclstring.h"
#include "Zclexport.h"

namespace ZELCL {

class ZCL_EXPORT C_ZCLDateTime {
 public:
  std::uint16_t mu16_Year;    // four digits
  std::uint16_t mu16_Month;   // 1..12
  std::uint16_t mu16_Day;     // 1..31
  std::uint16_t mu16_Hour;    // 0..23
  std::uint16_t mu16_Minute;  // 0..59
  std::uint16_t mu16_Second;  // 0..59

  // The current local date and time.
  static C_ZCLDateTime Now();

  C_ZCLString TimeToString() const;      // hh:mm:ss
  C_ZCLString DateToString() const;      // dd.mm.yyyy
  C_ZCLString DateTimeToString() const;  // dd.mm.yyyy hh:mm:ss
};

}  // namespace ZELCL
