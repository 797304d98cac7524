// zelcpc2.dll loaded by file name, with the stand-in cpcwin.dll beside it (Windows builds).
#ifdef _WIN32

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CANDLLRecords.h"
#include "DlgSetupIds.h"
#include "DlgSetupLayout.h"
#include "Png.h"
#include "zelplat/dynlib.h"
#include "zeltest/boxwatcher.h"
#include "zeltest/dialogfit.h"
#include "zeltest/tempdir.h"

namespace {

namespace fs = std::filesystem;
namespace ids = zelcpc2::dlgids;
namespace layout = zelcpc2::dlglayout;

// A host that draws for the display's DPI: the dialog sees that DPI instead of 96.
const bool kDpiAware = SetProcessDPIAware() != FALSE;

// Returns the folder of the running test program, where the build puts both zelcpc2.dll and the
// fake cpcwin.dll. The path is cut at its last backslash or slash.
std::string ExeFolder() {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string path(buf, n);
  return path.substr(0, path.find_last_of("\\/"));
}

// Reads raw bytes, so the \r\n line ends are compared as written.
std::string ReadText(const fs::path &p) { return zeltest::ReadBytes(p); }

// Looks up one export by name. A missing export is reported with its name, but the test goes on
// with a null pointer.
template <typename F>
F Get(const zelplat::DynamicLibrary &library, const char *name) {
  const F f = library.Find<F>(name);
  EXPECT_NE(f, nullptr) << name;
  return f;
}

// The exports of zelcpc2.dll and the script functions of the stand-in.
struct T_Api {
  // The driver's exports, declared __stdcall to match the convention they are called with.
  std::int32_t(__stdcall *Init)();
  std::int32_t(__stdcall *Exit)();
  std::int32_t(__stdcall *Reset)();
  std::int32_t(__stdcall *Bitrate)(std::int32_t);
  std::int32_t(__stdcall *ReadMsg)(T_CANMsg *);
  std::int32_t(__stdcall *ReadExtMsg)(T_CANExtMsg *);
  std::int32_t(__stdcall *SendMsg)(T_CANMsg *);
  std::int32_t(__stdcall *SendExtMsg)(T_CANExtMsg *);
  std::int32_t(__stdcall *SendRTR)(T_CANMsg *);
  std::int32_t(__stdcall *SendExtRTR)(T_CANExtMsg *);
  void(__stdcall *InterfaceSetup)(std::int32_t);
  std::int32_t(__stdcall *DllInfo)(T_CANDLLInfo *);
  std::int32_t(__stdcall *Status)(T_CANStatus *);
  std::int32_t(__stdcall *InitOneId)(std::int32_t, std::int32_t);

  // The fake's script functions, used to reset it, set results, queue received messages and read
  // back what the driver did.
  void(__stdcall *FakeReset)();
  void(__stdcall *FakeSetCANInitResult)(std::int32_t);
  void(__stdcall *FakeQueue)(std::uint8_t, std::uint32_t, std::uint8_t, const std::uint8_t *);
  std::int32_t(__stdcall *FakeGetLog)(char *, std::int32_t);
  void(__stdcall *FakeGetLastSend)(std::uint8_t *);
  std::int32_t(__stdcall *FakeIsOpen)();
};

// Each test runs in a fresh temporary folder made current, where the driver finds zelcpc2.ini.
// cpcconf.ini sits in the Windows folder and is removed before and after each test, so no test
// sees another test's channel list.
class DllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.MakeCurrent();
    base_ = folder_.Path();
    char win[MAX_PATH];
    UINT n = GetWindowsDirectoryA(win, MAX_PATH);
    cpcconf_ = fs::path(std::string(win, n)) / "cpcconf.ini";
    // Without an error code this throws on failure, but a missing file just returns false.
    fs::remove(cpcconf_);
  }
  // The driver is exited and unloaded before cpcconf.ini is removed.
  void TearDown() override {
    Unload();
    std::error_code ec;
    fs::remove(cpcconf_, ec);
  }

  // Binary mode writes the text unchanged, \r\n included.
  void WriteIni(const std::string &text) { std::ofstream(base_ / "zelcpc2.ini", std::ios::binary) << text; }

  // The stand-in first (for its script functions), then the driver by its file name.
  void Load() {
    // The fake goes first. A module already loaded as cpcwin.dll is reused when the driver loads
    // that name, so the driver's calls and these script functions share one state.
    ASSERT_TRUE(fake_.Load(ExeFolder() + "\\cpcwin.dll"));
    api_.FakeReset = Get<decltype(api_.FakeReset)>(fake_, "FakeCpc_Reset");
    api_.FakeSetCANInitResult = Get<decltype(api_.FakeSetCANInitResult)>(fake_, "FakeCpc_SetCANInitResult");
    api_.FakeQueue = Get<decltype(api_.FakeQueue)>(fake_, "FakeCpc_QueueMessage");
    api_.FakeGetLog = Get<decltype(api_.FakeGetLog)>(fake_, "FakeCpc_GetLog");
    api_.FakeGetLastSend = Get<decltype(api_.FakeGetLastSend)>(fake_, "FakeCpc_GetLastSend");
    api_.FakeIsOpen = Get<decltype(api_.FakeIsOpen)>(fake_, "FakeCpc_IsOpen");
    // Starts every test from the fake's defaults, whatever an earlier test left behind.
    api_.FakeReset();
    ASSERT_TRUE(dll_.Load(ExeFolder() + "\\zelcpc2.dll"));
    api_.Init = Get<decltype(api_.Init)>(dll_, "CAN_Init");
    api_.Exit = Get<decltype(api_.Exit)>(dll_, "CAN_Exit");
    api_.Reset = Get<decltype(api_.Reset)>(dll_, "CAN_Reset");
    api_.Bitrate = Get<decltype(api_.Bitrate)>(dll_, "CAN_Bitrate");
    api_.ReadMsg = Get<decltype(api_.ReadMsg)>(dll_, "CAN_Read_Msg");
    api_.ReadExtMsg = Get<decltype(api_.ReadExtMsg)>(dll_, "CAN_Read_extMsg");
    api_.SendMsg = Get<decltype(api_.SendMsg)>(dll_, "CAN_Send_Msg");
    api_.SendExtMsg = Get<decltype(api_.SendExtMsg)>(dll_, "CAN_Send_extMsg");
    api_.SendRTR = Get<decltype(api_.SendRTR)>(dll_, "CAN_Send_RTR");
    api_.SendExtRTR = Get<decltype(api_.SendExtRTR)>(dll_, "CAN_Send_extRTR");
    api_.InterfaceSetup = Get<decltype(api_.InterfaceSetup)>(dll_, "CAN_InterfaceSetup");
    api_.DllInfo = Get<decltype(api_.DllInfo)>(dll_, "CAN_DLL_Info");
    api_.Status = Get<decltype(api_.Status)>(dll_, "CAN_Status");
    api_.InitOneId = Get<decltype(api_.InitOneId)>(dll_, "CAN_Init_One_ID");
  }
  // CAN_Exit runs only if the driver is loaded, and before the driver is freed. The fake is
  // released last.
  void Unload() {
    if (dll_.Loaded()) {
      api_.Exit();
      dll_.Unload();
    }
    fake_.Unload();
  }
  // Asks for the length with a null buffer, then fetches into length + 1 bytes and drops the
  // terminator. For example, a 40-character log is read into 41 bytes and returned as 40
  // characters.
  std::string FakeLog() {
    std::string text(static_cast<size_t>(api_.FakeGetLog(nullptr, 0)) + 1, '\0');
    api_.FakeGetLog(text.data(), static_cast<std::int32_t>(text.size()));
    text.resize(text.size() - 1);
    return text;
  }
  std::vector<std::string> Boxes() const { return boxes_.Boxes(); }

  zeltest::TempDir folder_;
  fs::path base_;
  fs::path cpcconf_;
  zeltest::BoxWatcher boxes_;  // finds the driver's boxes and presses OK
  T_Api api_{};
  zelplat::DynamicLibrary dll_;
  zelplat::DynamicLibrary fake_;
};

// Status word 9 reports the ini's bitrate before any init, and CPC-USB in the [CHAN02] section
// gives interface type 1. The expected log shows CAN_Bitrate closing the channel and running the
// whole open sequence again, and CAN_Exit closing it.
TEST_F(DllTest, MainRoad) {
  WriteIni("[ZELCPC2]\r\nCHANNEL=2\r\nBITRATE=250\r\n");
  std::ofstream(cpcconf_) << "[CHAN02]\nInterfaceType=CPC-USB\n";
  ASSERT_NO_FATAL_FAILURE(Load());
  T_CANStatus status{};
  EXPECT_EQ(api_.Status(&status), 0);
  EXPECT_EQ(status.words[9], 250);
  T_CANDLLInfo info{};
  EXPECT_EQ(api_.DllInfo(&info), 0);
  EXPECT_EQ(info.interfaceType, 1);
  EXPECT_STREQ(info.device, "CPC Dongle");

  ASSERT_EQ(api_.Init(), 0);
  EXPECT_EQ(api_.FakeIsOpen(), 1);
  // The extended identifier carries the 0x80000000 flag, and only two of the eight data bytes
  // count.
  T_CANExtMsg ext{0x80000456u, 2, 0, {0xAB, 0xCD, 0xEF, 1, 2, 3, 4, 5}};
  EXPECT_EQ(api_.SendExtMsg(&ext), 0);
  std::uint8_t sent[13];
  api_.FakeGetLastSend(sent);
  // The record starts with the identifier 0x456, low byte first and without the flag. Then come
  // length 2, the two data bytes, and zeros where the unused data was.
  const std::uint8_t expectedSend[13] = {0x56, 0x04, 0, 0, 2, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(sent, expectedSend, 13), 0);
  T_CANMsg msg{0x12, 1, 0, {7}};
  EXPECT_EQ(api_.SendRTR(&msg), 0);

  const std::uint8_t data[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  // The first record, type 16, is an extended frame and the second, type 1, a standard one. Both
  // reuse the same data bytes.
  api_.FakeQueue(16, 0x1234567, 8, data);
  api_.FakeQueue(1, 0x321, 3, data);
  T_CANExtMsg rx{};
  // The queue is first in, first out, so the extended message is read first. Its identifier comes
  // back with the flag set: 0x1234567 becomes 0x81234567.
  ASSERT_EQ(api_.ReadExtMsg(&rx), 0);
  EXPECT_EQ(rx.id, 0x81234567u);
  T_CANMsg rx11{};
  ASSERT_EQ(api_.ReadMsg(&rx11), 0);
  EXPECT_EQ(rx11.id, 0x321);
  EXPECT_EQ(rx11.length, 3);
  // With the queue empty the read returns -1. The three reads appear in the log as three
  // CPC_Handle lines.
  EXPECT_EQ(api_.ReadMsg(&rx11), -1);

  EXPECT_EQ(api_.Bitrate(500), 0);
  EXPECT_EQ(api_.Status(&status), 0);
  EXPECT_EQ(status.words[9], 500);
  EXPECT_EQ(api_.Exit(), 0);
  EXPECT_EQ(api_.FakeIsOpen(), 0);
  EXPECT_EQ(FakeLog(),
            "CPC_InitLibrary\nCPC_OpenChannel CHAN02\nCPC_GetInitParamsPtr 0\nCPC_CANInit 0 0\nCPC_Control 0 5\n"
            "CPC_SendXMsg 0 0 456 2 ABCD000000000000\nCPC_SendRTR 0 0 12 1 0700000000000000\n"
            "CPC_Handle 0\nCPC_Handle 0\nCPC_Handle 0\n"
            "CPC_CloseChannel 0\nCPC_InitLibrary\nCPC_OpenChannel CHAN02\nCPC_GetInitParamsPtr 0\nCPC_CANInit 0 0\n"
            "CPC_Control 0 5\nCPC_CloseChannel 0\n");
  EXPECT_EQ(Boxes(), std::vector<std::string>());
  // The driver let go of cpcwin.dll: with our own reference gone, it is unloaded.
  fake_.Unload();
  EXPECT_EQ(GetModuleHandleA("cpcwin.dll"), nullptr);
}

// CAN_Init passes through the fake's CAN init error -16, closes the channel and shows one box
// naming the error. Sending afterwards fails with -1.
TEST_F(DllTest, FailedInitShowsTheBoxAndCloses) {
  ASSERT_NO_FATAL_FAILURE(Load());
  api_.FakeSetCANInitResult(-16);
  EXPECT_EQ(api_.Init(), -16);
  EXPECT_EQ(api_.FakeIsOpen(), 0);
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{"zelcpc2: CPC_ERR_NO_CAN_ACCESS -> the CAN controller could not be accessed"});
  T_CANMsg msg{};
  EXPECT_EQ(api_.SendMsg(&msg), -1);
}

// --- the setup dialog, driven from another thread ------------------------------------------------

const char kCaption[] = "CAN Setup   zelcpc2.dll  DLL-Version: 1.05r0";

// Polls every 20 ms for a standard dialog window (class "#32770") with the setup caption. Returns
// null once the timeout has passed.
HWND WaitForDialog(int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    // Visible once WM_INITDIALOG has filled it.
    if (HWND h = FindWindowA("#32770", kCaption); h != nullptr && IsWindowVisible(h)) {
      return h;
    }
    Sleep(20);
  }
  return nullptr;
}

// Text longer than 63 characters comes back cut.
std::string ItemText(HWND dlg, int id) {
  char buf[64] = {};
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  return buf;
}

// True when DISPLAY has any value. A value too long for the buffer still yields its needed size,
// which is above zero. The dialog tests are skipped otherwise.
bool HaveDisplay() {
  char buf[8];
  return GetEnvironmentVariableA("DISPLAY", buf, sizeof buf) > 0;
}

// The tooltips that the dialog owns.
std::vector<HWND> TooltipsOf(HWND dlg) {
  // The pair carries the dialog in and the found windows out through the LPARAM. Tooltips are
  // top-level windows owned by the dialog, not its children, so all top-level windows are
  // searched.
  std::pair<HWND, std::vector<HWND>> search{dlg, {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto *found = reinterpret_cast<std::pair<HWND, std::vector<HWND>> *>(param);
        char cls[64] = {};
        GetClassNameA(window, cls, sizeof cls);
        if (std::string(cls) == TOOLTIPS_CLASSA && GetWindow(window, GW_OWNER) == found->first) {
          found->second.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// The dialog's client area as the screen shows it, into a PNG file of the build folder.
bool Screenshot(HWND dlg, const std::string &name) {
  // Repaints the whole dialog at once, children included.
  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  DWORD_PTR result = 0;
  // A sent WM_NULL returns only after the dialog's thread has handled its queue, so painting is
  // finished before the capture.
  SendMessageTimeoutA(dlg, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);  // drawn
  RECT rect;
  GetClientRect(dlg, &rect);
  // Converts the client corners to screen coordinates, where the capture is taken.
  MapWindowPoints(dlg, nullptr, reinterpret_cast<POINT *>(&rect), 2);
  std::wstring path;
  // Widens each byte and turns slashes into backslashes, which holds only for an ASCII folder
  // name.
  for (const char c : std::string("Z:") + ZELCPC2_SCREENSHOT_DIR + "/" + name) {
    path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  }
  return quorvel::test::WriteScreenPng(path, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Presses Cancel and waits until the dialog has closed; what went wrong, if anything.
std::string PressCancel(HWND dlg) {
  // The message is posted, not sent, so this thread does not block on the dialog. It then waits up
  // to ten seconds for the window to go.
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(ids::kCancel, BN_CLICKED), 0);
  for (int waited = 0; waited < 10000 && IsWindow(dlg); waited += 20) {
    Sleep(20);
  }
  return IsWindow(dlg) ? "Cancel did not close the dialog" : "";
}

// Runs the setup export while a second thread drives the dialog with the given steps.
template <typename Steps>
void RunSetup(DllTest *t, void(__stdcall *setup)(std::int32_t), Steps steps, std::string &failure) {
  std::atomic<bool> done{false};
  // The dialog runs modally on the test thread inside setup(0), so a second thread must find and
  // drive it. When a step fails, Cancel is posted so the modal loop ends and the join returns. The
  // failure string is written by that thread and read only after the join.
  std::thread driver([&] {
    HWND dlg = WaitForDialog(15000);
    if (dlg == nullptr) {
      failure = "the dialog did not appear";
    } else {
      failure = steps(dlg);
      if (!failure.empty()) {
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(ids::kCancel, BN_CLICKED), 0);
      }
    }
    done = true;
  });
  setup(0);
  driver.join();
}

// BITRATE=800 has no list entry, so nothing is selected and the first OK is refused, while
// ACCCODE0=17 is shown as 0x11. The second OK fails on the mask 0xG1. The third succeeds: the
// dialog closes, the channel opens and the ini is saved.
TEST_F(DllTest, SetupDialogOkAfterACorrection) {
  if (!HaveDisplay()) {
    GTEST_SKIP() << "no display";
  }
  WriteIni("[ZELCPC2]\r\nBITRATE=800\r\nACCCODE0=17\r\n");
  ASSERT_NO_FATAL_FAILURE(Load());
  const zeltest::BoxWatcher &boxes = boxes_;
  std::string failure;
  std::string seenChannel, seenCode0, seenOutput;
  LRESULT seenSel = 0;
  RECT client{};
  RunSetup(
      this, api_.InterfaceSetup,
      [&](HWND dlg) -> std::string {
        seenChannel = ItemText(dlg, ids::kEChannel);
        seenCode0 = ItemText(dlg, ids::kEAccCode0);
        seenOutput = ItemText(dlg, ids::kEOutputControl);
        seenSel = SendDlgItemMessageA(dlg, ids::kCBBitrate, CB_GETCURSEL, 0, 0);
        GetClientRect(dlg, &client);
        // OK without a bitrate: refused, the dialog stays.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(ids::kOk, BN_CLICKED), 0);
        // The watcher presses OK on the box. Waiting for the box to close keeps the next edits
        // from reaching the dialog while the box is still up.
        if (!boxes.WaitFor("zelcpc2: Values must be numeric !", 10000) || !boxes.WaitClosed(10000)) {
          return "no box for the missing bitrate";
        }
        if (!IsWindow(dlg)) {
          return "the dialog closed";
        }
        SetDlgItemTextA(dlg, ids::kEAccMask, "0xG1");
        // Entry 5 of the bitrate list is 250.
        SendDlgItemMessageA(dlg, ids::kCBBitrate, CB_SETCURSEL, 5, 0);  // 250
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(ids::kOk, BN_CLICKED), 0);
        // Waits for a second box with the same text.
        if (!boxes.WaitFor("zelcpc2: Values must be numeric !", 10000, 2) || !boxes.WaitClosed(10000)) {
          return "no box for 0xG1";
        }
        SetDlgItemTextA(dlg, ids::kEAccMask, "12");
        SetDlgItemTextA(dlg, ids::kEChannel, "3");
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(ids::kOk, BN_CLICKED), 0);
        for (int waited = 0; waited < 10000 && IsWindow(dlg); waited += 20) {
          Sleep(20);
        }
        return IsWindow(dlg) ? "OK did not close the dialog" : "";
      },
      failure);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(seenChannel, "0");
  EXPECT_EQ(seenCode0, "0x11");
  EXPECT_EQ(seenOutput, "0xDA");
  EXPECT_EQ(seenSel, CB_ERR);
  // The client area at the DPI this run uses.
  EXPECT_EQ(client.right - client.left, 376);
  EXPECT_EQ(client.bottom - client.top, 307);
  // Confirmed: the channel is open and the settings are saved.
  EXPECT_EQ(api_.FakeIsOpen(), 1);
  EXPECT_NE(FakeLog().find("CPC_OpenChannel CHAN03\n"), std::string::npos);
  const std::string ini = ReadText(base_ / "zelcpc2.ini");
  EXPECT_NE(ini.find("CHANNEL=3\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("BITRATE=250\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ACCMASK=12\r\n"), std::string::npos) << ini;
  // The byte code shown as 0x11 is saved back as decimal 17.
  EXPECT_NE(ini.find("ACCCODE0=17\r\n"), std::string::npos) << ini;
}

// Cancel leaves the ini as written, makes no driver call and shows no box. The bitrate keeps its
// default of 125.
TEST_F(DllTest, SetupDialogCancel) {
  if (!HaveDisplay()) {
    GTEST_SKIP() << "no display";
  }
  WriteIni("[ZELCPC2]\r\nCHANNEL=1\r\n");
  ASSERT_NO_FATAL_FAILURE(Load());
  std::string failure;
  RunSetup(
      this, api_.InterfaceSetup,
      [&](HWND dlg) -> std::string {
        SetDlgItemTextA(dlg, ids::kEChannel, "5");
        SendDlgItemMessageA(dlg, ids::kCBBitrate, CB_SETCURSEL, 0, 0);
        return PressCancel(dlg);
      },
      failure);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ReadText(base_ / "zelcpc2.ini"), "[ZELCPC2]\r\nCHANNEL=1\r\n");
  EXPECT_EQ(FakeLog(), "");
  EXPECT_EQ(Boxes(), std::vector<std::string>());
  T_CANStatus status{};
  api_.Status(&status);
  EXPECT_EQ(status.words[9], 125);
}

// The channel's hint is registered with a tooltip of the dialog, in a host without a manifest
// that asks for version 6 of the common controls (this program).
TEST_F(DllTest, SetupDialogRegistersTheChannelHint) {
  if (!HaveDisplay()) {
    GTEST_SKIP() << "no display";
  }
  ASSERT_NO_FATAL_FAILURE(Load());
  std::string failure;
  std::vector<std::string> tools;  // "<control id> <text>" of each tool of each tooltip
  RunSetup(
      this, api_.InterfaceSetup,
      [&](HWND dlg) -> std::string {
        for (HWND tip : TooltipsOf(dlg)) {
          // Fetches each tooltip's tools by index, up to its tool count.
          const LRESULT count = SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0);
          for (LRESULT i = 0; i < count; ++i) {
            TTTOOLINFOA tool{};
            // Uses the version 2 size of the structure, matching the common controls that this
            // host loads without a version 6 manifest.
            tool.cbSize = TTTOOLINFOA_V2_SIZE;
            if (SendMessageA(tip, TTM_ENUMTOOLSA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tool)) == FALSE) {
              tools.push_back("tool " + std::to_string(i) + " not found");
              continue;
            }
            char text[80] = {};  // what TTM_GETTEXTA gives at most
            tool.lpszText = text;
            SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
            // A tool registered by window keeps that control's handle in uId, which gives its
            // control id. Other tools are listed as -1.
            const bool byWindow = (tool.uFlags & TTF_IDISHWND) != 0 && tool.hwnd == dlg;
            tools.push_back(std::to_string(byWindow ? GetDlgCtrlID(reinterpret_cast<HWND>(tool.uId)) : -1) + " " +
                            text);
          }
        }
        return PressCancel(dlg);
      },
      failure);
  EXPECT_EQ(failure, "");
  // Expects exactly one tool, on the channel label, carrying its hint.
  EXPECT_EQ(tools, std::vector<std::string>{std::to_string(ids::kChannelLabel) + " Must match cpcconf.ini"});
}

// At the display's DPI (96 with the build's prefix, 144 in wine-at-dpi.sh's run) the dialog is
// its layout scaled by DPI / 96 (at 96 the layout itself): the client area and every control,
// in the order they are made (of a drop-down list its place and width); and every caption fits
// its control, measured in its font. Leaves zelcpc2-setup-<dpi>dpi.png.
TEST_F(DllTest, SetupDialogFitsTheDisplaysDpi) {
  if (!HaveDisplay()) {
    GTEST_SKIP() << "no display";
  }
  // The process must have become DPI aware, or the dialog would be drawn at 96 whatever the
  // display.
  ASSERT_TRUE(kDpiAware);
  const int dpi = zeltest::ExpectedDpi();
  HDC screen = GetDC(nullptr);
  const int screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // The expected DPI must equal the screen's, or every comparison below would use the wrong scale.
  ASSERT_EQ(screenDpi, dpi) << "the LogPixels of the prefix";
  ASSERT_NO_FATAL_FAILURE(Load());
  // Scales a layout value with rounding: at 144 DPI, 10 becomes 15, and 7 becomes 11 because 10.5
  // rounds up.
  const auto atDpi = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
  struct T_Seen {
    std::string text;
    RECT rect;
  };
  std::string failure;
  RECT client{};
  std::vector<T_Seen> controls;
  std::vector<std::string> clipped;
  bool shot = false;
  RunSetup(
      this, api_.InterfaceSetup,
      [&](HWND dlg) -> std::string {
        GetClientRect(dlg, &client);
        // Controls are collected in the order GW_CHILD and GW_HWNDNEXT give them, which the
        // layout's list is expected to follow entry for entry.
        for (HWND h = GetWindow(dlg, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
          char text[64] = {};
          GetWindowTextA(h, text, sizeof text);
          T_Seen seen{text, {}};
          GetWindowRect(h, &seen.rect);
          // Converts the screen rectangle to dialog client coordinates, the same frame the layout
          // uses.
          MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT *>(&seen.rect), 2);
          controls.push_back(seen);
        }
        // Lists captions that do not fit their controls at this DPI; any entry fails the test.
        clipped = zeltest::ClippedCaptions(dlg, dpi);
        shot = Screenshot(dlg, "zelcpc2-setup-" + std::to_string(dpi) + "dpi.png");
        return PressCancel(dlg);
      },
      failure);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(client.right, atDpi(layout::kClientWidth));
  EXPECT_EQ(client.bottom, atDpi(layout::kClientHeight));
  // Both lists must have the same count before they are indexed side by side.
  ASSERT_EQ(controls.size(), std::size(layout::kControls));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const layout::T_Control &c = layout::kControls[i];
    const RECT &r = controls[i].rect;
    // A drop-down list's window is as high as its font makes it; the layout has its height open.
    const LONG height = c.kind == layout::ControlKind::kDropDownList ? atDpi(c.h) : r.bottom - r.top;
    // Controls with no text in the layout are not compared by text.
    if (*c.text != '\0') {
      EXPECT_EQ(controls[i].text, c.text) << i;
    }
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right - r.left, height}),
              (std::vector<LONG>{atDpi(c.x), atDpi(c.y), atDpi(c.w), atDpi(c.h)}))
        << i << " " << c.text;
  }
  EXPECT_EQ(clipped, std::vector<std::string>{});
  EXPECT_TRUE(shot);
}

}  // namespace

#endif  // _WIN32
