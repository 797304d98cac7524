// Builds message records for the interpreter tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Zelcanmsg.h"

namespace cmontest {

// A record with the given identifier and data bytes; the data length is the number of bytes
// given unless dlc is passed (>= 0); unused data bytes are zero.
inline T_ZELCAN_Msg_RX Msg(uint32_t id, std::initializer_list<uint8_t> data, int dlc = -1, uint8_t xtd = 0,
                           uint8_t rtr = 0) {
  T_ZELCAN_Msg_RX m;
  std::memset(&m, 0, sizeof m);
  m.u32_ID = id;
  m.u8_XTD = xtd;
  m.u8_RTR = rtr;
  unsigned i = 0;
  for (uint8_t b : data) {
    if (i < 8) {
      m.au8_Data[i] = b;
    }
    ++i;
  }
  m.u8_DLC = static_cast<uint8_t>(dlc >= 0 ? dlc : static_cast<int>(i));
  return m;
}

}  // namespace cmontest
