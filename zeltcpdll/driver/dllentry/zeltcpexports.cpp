// The 28 exported functions of the CAN-DLL interface. Each one calls its wrapper on the
// process-wide driver object; none lets an exception out, and each fails with hs32_ERR (-1)
// while no driver object exists (before the attach step or after the detach step).
#include <atomic>
#include <cstdint>

#include "driver/Ccandlltcp.h"
#include "driver/dllentry/Zeltcpapi.h"
#include "driver/dllentry/Zeltcpentry.h"

namespace {
// The one driver object of the process, shared by the entry steps and every export. It is non-null
// from the moment ZeltcpAttach publishes it until ZeltcpDetach or a failed attach takes it back.
// The exchange in those paths lets only one of them destroy it.
std::atomic<C_CANDLL *> gpc_Driver{nullptr};

// Runs one export against the driver. A null pointer and any exception both give hs32_ERR;
// otherwise the wrapper's own result passes through. A caller therefore cannot tell these failures
// apart from a wrapper that itself returns hs32_ERR.
template <typename F>
int32_t CallDriver(F &&orc_Call) {
  // The acquire load pairs with the release store in ZeltcpAttach, so a caller that sees the
  // pointer also sees the constructed object.
  C_CANDLL *const pc_Driver = gpc_Driver.load(std::memory_order_acquire);
  if (pc_Driver == nullptr) {
    return hs32_ERR;
  }
  try {
    return orc_Call(*pc_Driver);
  } catch (...) {
    return hs32_ERR;
  }
}
}  // namespace

bool ZeltcpAttach(void *const opv_Instance) {
  try {
    // If the allocation or the constructor throws, nothing has been published yet, and the catch
    // below finds a null pointer.
    C_CANDLL *const pc_Driver = new C_CANDLLTcp("zeltcp", "zeltcp", "V1.00r2");
    // The pointer is published before the attach step runs, so exports called meanwhile already
    // reach the object.
    gpc_Driver.store(pc_Driver, std::memory_order_release);
    if (pc_Driver->ProcessAttach(opv_Instance) != hs32_OK) {
      // The pointer is withdrawn before the cleanup, so exports starting from here fail with
      // hs32_ERR instead of using an object about to be deleted. Returning false fails the library
      // load.
      gpc_Driver.store(nullptr, std::memory_order_release);
      (void)pc_Driver->ProcessDetach(false);
      delete pc_Driver;
      return false;
    }
    return true;
  } catch (...) {
    // Whatever was published is taken back here. A throw from ProcessDetach skips the delete and
    // leaves the object allocated.
    C_CANDLL *const pc_Driver = gpc_Driver.exchange(nullptr);
    if (pc_Driver != nullptr) {
      try {
        (void)pc_Driver->ProcessDetach(false);
        delete pc_Driver;
      } catch (...) {
      }
    }
    return false;
  }
}

void ZeltcpDetach(const bool oq_ProcessExit) {
  // The exchange gives the pointer to one caller only. A second detach, or one after a failed
  // attach, finds null and returns. Exports already inside CallDriver still hold their own copy.
  C_CANDLL *const pc_Driver = gpc_Driver.exchange(nullptr, std::memory_order_acq_rel);
  if (pc_Driver == nullptr) {
    return;
  }
  try {
    // A thread that did not end in time still uses the driver object: it is left in place.
    if (pc_Driver->ProcessDetach(oq_ProcessExit) == hs32_OK) {
      // An exception from ProcessDetach also skips this delete.
      delete pc_Driver;
    }
  } catch (...) {
  }
}

// Every export below has this shape: its arguments are captured by value and forwarded unchanged,
// with no checks of their own here.
ZELTCP_API int32_t ZELTCP_CALL CAN_Init(void) {
  return CallDriver([](C_CANDLL &orc_D) { return orc_D.CAN_Init(); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Exit(void) {
  return CallDriver([](C_CANDLL &orc_D) { return orc_D.CAN_Exit(); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Reset(void) {
  return CallDriver([](C_CANDLL &orc_D) { return orc_D.CAN_Reset(); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Bitrate(int32_t os32_Bitrate) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CAN_Bitrate(os32_Bitrate); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Read_Msg(T_CANMsg *opt_Msg) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CAN_Read_Msg(opt_Msg); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Send_Msg(T_CANMsg *opt_Msg) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CAN_Send_Msg(opt_Msg); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Send_RTR(T_CANMsg *opt_Msg) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CAN_Send_RTR(opt_Msg); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Read_extMsg(T_CANExtMsg *opt_Msg) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CAN_Read_extMsg(opt_Msg); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Send_extMsg(T_CANExtMsg *opt_Msg) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CAN_Send_extMsg(opt_Msg); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Send_extRTR(T_CANExtMsg *opt_Msg) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CAN_Send_extRTR(opt_Msg); });
}
// The wrapper returns nothing. The lambda returns 0 only to fit CallDriver, and the result is
// discarded, so a missing driver or an exception goes unnoticed by the host.
ZELTCP_API void ZELTCP_CALL CAN_InterfaceSetup(int32_t os32_Unused) {
  (void)CallDriver([=](C_CANDLL &orc_D) {
    orc_D.CAN_InterfaceSetup(os32_Unused);
    return 0;
  });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Status(T_CANStatus *opt_Status) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CAN_Status(opt_Status); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_DLL_Info(T_CANDLLInfo *opt_Info) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CAN_DLL_Info(opt_Info); });
}
ZELTCP_API int32_t ZELTCP_CALL CAN_Init_One_ID(int32_t os32_Bitrate, int32_t os32_ID) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CAN_Init_One_ID(os32_Bitrate, os32_ID); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_Init(uint8_t ou8_Channel) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANext_Init(ou8_Channel); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_Exit(uint8_t ou8_Channel) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANext_Exit(ou8_Channel); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_Bitrate(uint8_t ou8_Channel, int32_t os32_Bitrate) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANext_Bitrate(ou8_Channel, os32_Bitrate); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_Read_Msg(uint8_t ou8_Channel, T_ZELCAN_Msg_RX *opt_Msg) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANext_Read_Msg(ou8_Channel, opt_Msg); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_Send_Msg(uint8_t ou8_Channel, T_ZELCAN_Msg_TX *opt_Msg) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANext_Send_Msg(ou8_Channel, opt_Msg); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_InterfaceSetup(uint8_t ou8_Channel) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANext_InterfaceSetup(ou8_Channel); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_Status(uint8_t ou8_Channel, T_CANStatus *opt_Status) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANext_Status(ou8_Channel, opt_Status); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_Init_One_ID(uint8_t ou8_Channel, int32_t os32_Bitrate, int32_t os32_ID) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANext_Init_One_ID(ou8_Channel, os32_Bitrate, os32_ID); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_DLL_Info(uint8_t ou8_Channel, T_CANDLLInfo *opt_Info) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANext_DLL_Info(ou8_Channel, opt_Info); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_Get_Num_Channels(void) {
  return CallDriver([](C_CANDLL &orc_D) { return orc_D.CANext_Get_Num_Channels(); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_Get_System_Time(uint64_t *opu64_Time) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANext_Get_System_Time(opu64_Time); });
}
ZELTCP_API int32_t ZELTCP_CALL CANext_Read_Msg_Timeout(uint8_t ou8_Channel, int32_t os32_TimeoutMs,
                                                       T_ZELCAN_Msg_RX *opt_Msg) {
  return CallDriver(
      [=](C_CANDLL &orc_D) { return orc_D.CANext_Read_Msg_Timeout(ou8_Channel, os32_TimeoutMs, opt_Msg); });
}
ZELTCP_API int32_t ZELTCP_CALL CANtcp_ReadDeviceListFromServer(uint8_t ou8_Channel, int32_t *ops32_Count,
                                                               int32_t *ops32_MaxLength) {
  return CallDriver([=](C_CANDLL &orc_D) {
    return orc_D.CANtcp_ReadDeviceListFromServer(ou8_Channel, ops32_Count, ops32_MaxLength);
  });
}
ZELTCP_API int32_t ZELTCP_CALL CANtcp_GetDeviceName(uint8_t ou8_Channel, int32_t os32_Index, char *opcn_Name) {
  return CallDriver([=](C_CANDLL &orc_D) { return orc_D.CANtcp_GetDeviceName(ou8_Channel, os32_Index, opcn_Name); });
}
