// Helpers of the driver tests: a temporary folder that is also the current folder, the real
// zeltcp library loaded by file name with its exports, the message pump of the loading thread,
// and the recorded message boxes of the library (ZEL_MESSAGEBOX_LOG).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "Ccandlltypes.h"
#include "dllentry/Zeltcpapi.h"

namespace zeltcptest {

// On Windows, _putenv_s with an empty value removes the variable. The POSIX branch unsets it
// explicitly, so on both platforms an empty string means "remove" rather than "set to empty".
inline void SetEnv(const char *name, const std::string &value) {
#if defined(_WIN32)
  (void)_putenv_s(name, value.c_str());
#else
  if (value.empty()) {
    (void)unsetenv(name);
  } else {
    (void)setenv(name, value.c_str(), 1);
  }
#endif
}

// The lines of a text whose lines end in CR LF; a last line without it is marked.
inline std::vector<std::string> CrLfLines(const std::string &text) {
  // Each CR LF closes one line. For example, "a\r\nb" gives {"a", "unterminated: b"}, "a\r\n"
  // gives {"a"}, and "" gives an empty vector.
  std::vector<std::string> lines;
  size_t start = 0;
  // The search restarts two bytes past each CR LF, so a lone "\r" or "\n" stays inside its line.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back("unterminated: " + text.substr(start));
  return lines;
}

// A fresh folder under the system's temporary folder, made the current folder while it lives.
class TempDir {
 public:
  TempDir() {
    // The counter is shared by every TempDir in the process. Pairing it with the clock stamp keeps
    // names distinct even when two folders are made in the same tick or on different threads.
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("zeltcp_test_" + std::to_string(stamp) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
    // The previous folder is remembered so the destructor can make it current again before
    // removing this one, so the folder is no longer the current one when it is removed.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    // Failures go into ec and are dropped, so the destructor never throws, even if the folder is
    // already gone or still busy.
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path &Path() const { return path_; }
  // Binary mode writes the text byte for byte with no newline translation, so tests control
  // exactly which line ends the file has.
  void Write(const std::string &name, const std::string &text) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << text;
  }
  // A missing file leaves the stream failed and gives an empty string rather than an error.
  std::string Read(const std::string &name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The built library's path in the form the loader takes.
inline std::string DllPath() {
  // ZELTCP_DLL_PATH comes from the build. On Windows, a path starting with '/' is rewritten:
  // "/opt/b/zeltcp.dll" becomes "Z:\opt\b\zeltcp.dll". Any other path is returned unchanged.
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

  bool Loaded() const { return handle_ != nullptr; }

  void Load() {
#if defined(_WIN32)
    // If loading fails, every export pointer stays null and the test gets a non-fatal failure, so
    // callers should check Loaded() before calling through them.
    handle_ = reinterpret_cast<void *>(LoadLibraryA(DllPath().c_str()));
#else
    handle_ = dlopen(DllPath().c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (handle_ == nullptr) {
      ADD_FAILURE() << "cannot load " << DllPath();
      return;
    }
    // Each lookup goes through Get, which reports a missing export but continues. One absent name
    // therefore leaves only its own pointer null.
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
#if !defined(_WIN32)
    // This export is optional. When the library does not have it, pump_ stays null and Pump only
    // sleeps on this platform.
    pump_ = reinterpret_cast<void (*)()>(dlsym(handle_, "ZEL_HandleThreadMessages"));
#endif
  }

  void Unload() {
    // Clearing the handle makes a second Unload, and the destructor after an explicit Unload, do
    // nothing.
    if (handle_ == nullptr) {
      return;
    }
#if defined(_WIN32)
    (void)FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    (void)dlclose(handle_);
#endif
    handle_ = nullptr;
  }

  // Dispatches the loading thread's messages for about ms milliseconds.
  void Pump(int ms) {
    // The do-while makes at least one pass even when ms is zero or negative. The loop can overrun
    // the deadline by about one 5 ms sleep.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
#if defined(_WIN32)
      MSG msg;
      // Each pass drains every message queued for the calling thread, so Pump must run on the
      // thread that loaded the library for that thread's messages to be handled.
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
#else
      if (pump_ != nullptr) pump_();
#endif
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
  }

  template <typename F>
  F Get(const char *name) {
#if defined(_WIN32)
    // The result of GetProcAddress goes through void * before being cast to the requested function
    // pointer type F.
    F f = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name)));
#else
    F f = reinterpret_cast<F>(dlsym(handle_, name));
#endif
    // EXPECT rather than ASSERT is used, so a missing export is reported and the remaining lookups
    // in Load still run.
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  // Every export pointer starts as null, so a failed Load leaves all of them null.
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
  void *handle_ = nullptr;
  void (*pump_)() = nullptr;
};

// The boxes the library records into ZEL_MESSAGEBOX_LOG: one "caption|text|flags" a line.
class BoxLog {
 public:
  // The variable is set on construction and cleared in the destructor, so only boxes the library
  // records while this object lives go to boxes.log in the temporary folder.
  explicit BoxLog(const TempDir &dir) : path_((dir.Path() / "boxes.log").string()) {
    SetEnv("ZEL_MESSAGEBOX_LOG", path_);
  }
  // An empty value goes through SetEnv, which removes the variable on both platforms.
  ~BoxLog() { SetEnv("ZEL_MESSAGEBOX_LOG", ""); }
  // If the file does not exist yet, the stream fails at once and no lines are returned.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      // A trailing CR is dropped, so lines ending in CR LF and lines ending in LF compare the
      // same.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // This is a substring match against every line; a needle of "text" also matches a caption that
  // merely contains it.
  bool Contains(const std::string &needle) const {
    for (const std::string &line : Lines()) {
      if (line.find(needle) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::string path_;
};

// While it lives, a user presses Cancel in every setup dialog the library shows in this process
// (Windows; the Linux library shows none, and without a display Windows shows none either).
class SetupCanceller {
 public:
#if defined(_WIN32)
  // A background thread polls about every 20 ms until stop_ is set.
  SetupCanceller()
      : thread_([this] {
          while (!stop_.load()) {
            HWND dialog = nullptr;
            // Passing the previous handle continues the search after it, so the inner loop visits
            // every top-level window with this class and caption.
            while ((dialog = FindWindowExA(nullptr, dialog, "#32770", "CAN Setup   zeltcp.dll  DLL-Version: V1.00r2")) !=
                   nullptr) {
              DWORD process = 0;
              GetWindowThreadProcessId(dialog, &process);
              // Only dialogs owned by this process are cancelled; windows from other processes
              // with the same caption are left alone.
              if (process == GetCurrentProcessId()) {
                // PostMessageA queues the click and returns without waiting for the dialog's
                // thread, so the polling thread is not held up while the dialog closes.
                PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
              }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~SetupCanceller() {
    // stop_ is set before the join. The thread sees it within one 20 ms sleep, after finishing its
    // current search.
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
#else
  // On other platforms the class has no thread and no effect.
  SetupCanceller() {}
  ~SetupCanceller() {}
#endif
};

}  // namespace zeltcptest
