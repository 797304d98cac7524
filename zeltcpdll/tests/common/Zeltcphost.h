// Helpers of the driver tests: a temporary folder that is also the current folder, and the real
// zeltcp library loaded by file name with its exports and the message pump of the loading thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "base/Ccandlltypes.h"
#include "driver/dllentry/Zeltcpapi.h"
#include "zelplat/dynlib.h"
#include "zelplat/msgpump.h"
#include "zeltest/boxwatcher.h"
#include "zeltest/ports.h"
#include "zeltest/tempdir.h"

namespace zeltcptest {

// The lines of a text whose lines end in CR LF; a last line without it is marked.
inline std::vector<std::string> CrLfLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back("unterminated: " + text.substr(start));
  return lines;
}

// A fresh temporary folder, the current folder while it lives: the library reads its
// zeltcp.ini from there.
class TempDir : public zeltest::TempDir {
 public:
  TempDir() { MakeCurrent(); }
};

// The built library's path in the form the loader takes.
inline std::string DllPath() {
  std::string path = ZELTCP_DLL_PATH;
#if defined(_WIN32)
  if (!path.empty() && path[0] == '/') {
    for (char &c : path) {
      if (c == '/') c = '\\';
    }
    path = "Z:" + path;
  }
#endif
  return path;
}

// The real library, loaded by file name, with its exports.
class ZeltcpDll {
 public:
  using PF_Void = int32_t(ZELTCP_CALL *)(void);
  using PF_Int = int32_t(ZELTCP_CALL *)(int32_t);
  using PF_IntInt = int32_t(ZELTCP_CALL *)(int32_t, int32_t);
  using PF_Msg = int32_t(ZELTCP_CALL *)(T_CANMsg *);
  using PF_ExtMsg = int32_t(ZELTCP_CALL *)(T_CANExtMsg *);
  using PF_Status = int32_t(ZELTCP_CALL *)(T_CANStatus *);
  using PF_Info = int32_t(ZELTCP_CALL *)(T_CANDLLInfo *);
  using PF_Setup = void(ZELTCP_CALL *)(int32_t);
  using PF_Ch = int32_t(ZELTCP_CALL *)(uint8_t);
  using PF_ChInt = int32_t(ZELTCP_CALL *)(uint8_t, int32_t);
  using PF_ChRx = int32_t(ZELTCP_CALL *)(uint8_t, T_ZELCAN_Msg_RX *);
  using PF_ChTx = int32_t(ZELTCP_CALL *)(uint8_t, T_ZELCAN_Msg_TX *);
  using PF_ChStatus = int32_t(ZELTCP_CALL *)(uint8_t, T_CANStatus *);
  using PF_ChIntInt = int32_t(ZELTCP_CALL *)(uint8_t, int32_t, int32_t);
  using PF_ChInfo = int32_t(ZELTCP_CALL *)(uint8_t, T_CANDLLInfo *);
  using PF_Time = int32_t(ZELTCP_CALL *)(uint64_t *);
  using PF_ChIntRx = int32_t(ZELTCP_CALL *)(uint8_t, int32_t, T_ZELCAN_Msg_RX *);
  using PF_DevList = int32_t(ZELTCP_CALL *)(uint8_t, int32_t *, int32_t *);
  using PF_DevName = int32_t(ZELTCP_CALL *)(uint8_t, int32_t, char *);

  ZeltcpDll() { Load(); }
  ~ZeltcpDll() { Unload(); }
  ZeltcpDll(const ZeltcpDll &) = delete;
  ZeltcpDll &operator=(const ZeltcpDll &) = delete;

  bool Loaded() const { return library_.Loaded(); }

  void Load() {
    std::string error;
    if (!library_.Load(DllPath(), &error)) {
      ADD_FAILURE() << "cannot load " << DllPath() << ": " << error;
      return;
    }
    CAN_Init = Get<PF_Void>("CAN_Init");
    CAN_Exit = Get<PF_Void>("CAN_Exit");
    CAN_Reset = Get<PF_Void>("CAN_Reset");
    CAN_Bitrate = Get<PF_Int>("CAN_Bitrate");
    CAN_Read_Msg = Get<PF_Msg>("CAN_Read_Msg");
    CAN_Send_Msg = Get<PF_Msg>("CAN_Send_Msg");
    CAN_Send_RTR = Get<PF_Msg>("CAN_Send_RTR");
    CAN_Read_extMsg = Get<PF_ExtMsg>("CAN_Read_extMsg");
    CAN_Send_extMsg = Get<PF_ExtMsg>("CAN_Send_extMsg");
    CAN_Send_extRTR = Get<PF_ExtMsg>("CAN_Send_extRTR");
    CAN_InterfaceSetup = Get<PF_Setup>("CAN_InterfaceSetup");
    CAN_Status = Get<PF_Status>("CAN_Status");
    CAN_DLL_Info = Get<PF_Info>("CAN_DLL_Info");
    CAN_Init_One_ID = Get<PF_IntInt>("CAN_Init_One_ID");
    CANext_Init = Get<PF_Ch>("CANext_Init");
    CANext_Exit = Get<PF_Ch>("CANext_Exit");
    CANext_Bitrate = Get<PF_ChInt>("CANext_Bitrate");
    CANext_Read_Msg = Get<PF_ChRx>("CANext_Read_Msg");
    CANext_Send_Msg = Get<PF_ChTx>("CANext_Send_Msg");
    CANext_InterfaceSetup = Get<PF_Ch>("CANext_InterfaceSetup");
    CANext_Status = Get<PF_ChStatus>("CANext_Status");
    CANext_Init_One_ID = Get<PF_ChIntInt>("CANext_Init_One_ID");
    CANext_DLL_Info = Get<PF_ChInfo>("CANext_DLL_Info");
    CANext_Get_Num_Channels = Get<PF_Void>("CANext_Get_Num_Channels");
    CANext_Get_System_Time = Get<PF_Time>("CANext_Get_System_Time");
    CANext_Read_Msg_Timeout = Get<PF_ChIntRx>("CANext_Read_Msg_Timeout");
    CANtcp_ReadDeviceListFromServer = Get<PF_DevList>("CANtcp_ReadDeviceListFromServer");
    CANtcp_GetDeviceName = Get<PF_DevName>("CANtcp_GetDeviceName");
    // Linux: the library's timers are in its own copy of the platform layer.
    pump_ = library_.Find<void (*)()>("ZEL_HandleThreadMessages");
  }

  void Unload() { library_.Unload(); }

  // Dispatches the loading thread's messages for about ms milliseconds.
  void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      zelplat::HandleThreadMessages();
      if (pump_ != nullptr) pump_();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
  }

  template <typename F>
  F Get(const char *name) {
    const F f = library_.Find<F>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  PF_Void CAN_Init{}, CAN_Exit{}, CAN_Reset{};
  PF_Int CAN_Bitrate{};
  PF_Msg CAN_Read_Msg{}, CAN_Send_Msg{}, CAN_Send_RTR{};
  PF_ExtMsg CAN_Read_extMsg{}, CAN_Send_extMsg{}, CAN_Send_extRTR{};
  PF_Setup CAN_InterfaceSetup{};
  PF_Status CAN_Status{};
  PF_Info CAN_DLL_Info{};
  PF_IntInt CAN_Init_One_ID{};
  PF_Ch CANext_Init{}, CANext_Exit{}, CANext_InterfaceSetup{};
  PF_ChInt CANext_Bitrate{};
  PF_ChRx CANext_Read_Msg{};
  PF_ChTx CANext_Send_Msg{};
  PF_ChStatus CANext_Status{};
  PF_ChIntInt CANext_Init_One_ID{};
  PF_ChInfo CANext_DLL_Info{};
  PF_Void CANext_Get_Num_Channels{};
  PF_Time CANext_Get_System_Time{};
  PF_ChIntRx CANext_Read_Msg_Timeout{};
  PF_DevList CANtcp_ReadDeviceListFromServer{};
  PF_DevName CANtcp_GetDeviceName{};

 private:
  zelplat::DynamicLibrary library_;
  void (*pump_)() = nullptr;
};

// Loads the library on a free port: writes the zeltcp.ini that ini(port) gives into the current
// folder, loads and opens with open(dll). The library binds the port itself, so nothing holds it
// for the test: while the opening fails and taken(port) says another program holds the port now
// (the box of the failure is answered), the library is unloaded and tried on a new port. Returns
// the port, 0 (and no library) when no try opened; boxes (when given) gets the boxes of the try
// that opened.
inline std::uint16_t LoadOnFreePort(std::unique_ptr<ZeltcpDll> &dll, const zeltest::TempDir &dir,
                                    const std::function<std::string(std::uint16_t)> &ini,
                                    const std::function<bool(ZeltcpDll &)> &open,
                                    std::uint16_t (*pick)() = zeltest::FreeTcpPort,
                                    const std::function<bool(std::uint16_t)> &taken = zeltest::TcpPortTaken,
                                    std::vector<std::string> *boxes = nullptr) {
  return zeltest::OpenOnFreePort(
      [&](std::uint16_t port) {
        dir.Write("zeltcp.ini", ini(port));
        const zeltest::BoxWatcher watcher;
        dll = std::make_unique<ZeltcpDll>();
        if (dll->Loaded() && open(*dll)) {
          if (boxes != nullptr) {
            *boxes = watcher.Boxes();
          }
          return true;
        }
        dll.reset();
        return false;
      },
      pick, taken);
}

// While it lives, a user presses Cancel in every setup dialog the library shows in this process
// (Windows; the Linux library shows none, and without a display Windows shows none either).
class SetupCanceller {
 public:
#if defined(_WIN32)
  SetupCanceller()
      : thread_([this] {
          while (!stop_.load()) {
            HWND dialog = nullptr;
            while ((dialog = FindWindowExA(nullptr, dialog, "#32770",
                                           "CAN Setup   zeltcp.dll  DLL-Version: V1.00r2")) != nullptr) {
              DWORD process = 0;
              GetWindowThreadProcessId(dialog, &process);
              if (process == GetCurrentProcessId()) {
                PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
              }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~SetupCanceller() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
#else
  SetupCanceller() {}
  ~SetupCanceller() {}
#endif
};

}  // namespace zeltcptest
