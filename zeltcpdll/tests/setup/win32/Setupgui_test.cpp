// The setup dialogs of the real zeltcp library under Wine, worked from outside as a user would:
// the test's main thread calls the setup export, which shows the modal dialog; a second thread
// finds the dialog by its caption, types into the fields (WM_SETTEXT), clicks buttons
// (BM_CLICK) and nodes and rows (mouse messages), reads the lists, and presses OK or Cancel;
// the box watcher reads and answers the message boxes. A screenshot of each page and of each
// edit dialog is left in the build folder.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Png.h"
#include "setup/DlgEditHost.h"
#include "setup/DlgEditIPAdr.h"
#include "setup/DlgEditMessageRange.h"
#include "setup/DlgInterfaceSetup.h"
#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "tests/gateway/Fakegatewayrun.h"
#include "zeltest/boxwatcher.h"
#include "zeltest/dialogfit.h"
#include "zeltest/ports.h"
#include "zeltest/waituntil.h"
#include "zeltest/windowtext.h"

namespace {

using F = TFInterfaceSetup;
using zeltcptest::TempDir;
using zeltcptest::ZeltcpDll;
using Clock = std::chrono::steady_clock;

const char *const hpcn_SETUP = "CAN Setup   zeltcp.dll  DLL-Version: V1.00r2";
constexpr int hs32_BOX_TEXT = 0xFFFF;  // the text of a message box

bool WaitFor(const std::function<bool()> &orc_Done, const int os32_Ms = 15000) {
  const auto c_End = Clock::now() + std::chrono::milliseconds(os32_Ms);
  while (Clock::now() < c_End) {
    if (orc_Done()) {
      return true;
    }
    Sleep(20);
  }
  return orc_Done();
}

std::string Text(HWND opc_Window) { return zeltest::WindowText(opc_Window).value_or("<hung>"); }

// The visible dialog windows of this process.
std::vector<HWND> Dialogs() {
  std::vector<HWND> c_Found;
  EnumWindows(
      [](HWND opc_Window, LPARAM osn_List) -> BOOL {
        DWORD u32_Process = 0;
        (void)GetWindowThreadProcessId(opc_Window, &u32_Process);
        char acn_Class[64] = {};
        (void)GetClassNameA(opc_Window, acn_Class, sizeof(acn_Class));
        if ((u32_Process == GetCurrentProcessId()) && (IsWindowVisible(opc_Window) != FALSE) &&
            (std::string(acn_Class) == "#32770")) {
          reinterpret_cast<std::vector<HWND> *>(osn_List)->push_back(opc_Window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&c_Found));
  return c_Found;
}

HWND FindDialog(const std::string &orc_Caption) {
  for (const HWND pc_Window : Dialogs()) {
    if ((Text(pc_Window) == orc_Caption) && (GetDlgItem(pc_Window, hs32_BOX_TEXT) == nullptr)) {
      return pc_Window;
    }
  }
  return nullptr;
}

// One dialog of the library, worked from the user's thread.
class C_Dialog {
 public:
  explicit C_Dialog(HWND opc_Window = nullptr) : mpc_Window(opc_Window) {}
  static C_Dialog Wait(const std::string &orc_Caption) {
    HWND pc_Window = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (pc_Window = FindDialog(orc_Caption)) != nullptr; })) << orc_Caption;
    return C_Dialog(pc_Window);
  }
  bool Open() const { return (mpc_Window != nullptr) && (IsWindow(mpc_Window) != FALSE); }
  bool WaitClosed() const {
    return WaitFor([&] { return IsWindow(mpc_Window) == FALSE; });
  }
  HWND Window() const { return mpc_Window; }
  HWND Item(const int os32_Id) const { return GetDlgItem(mpc_Window, os32_Id); }

  std::string Get(const int os32_Id) const { return Text(Item(os32_Id)); }
  void Type(const int os32_Id, const std::string &orc_Text) const {
    EXPECT_TRUE(Enabled(os32_Id) && Visible(os32_Id)) << "typing into " << os32_Id;
    (void)SendMessageA(Item(os32_Id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(orc_Text.c_str()));
  }
  // A click whose handler shows no window of its own: returns once the handler has run.
  void Click(const int os32_Id) const {
    EXPECT_TRUE(Enabled(os32_Id) && Visible(os32_Id)) << "clicking " << os32_Id;
    DWORD_PTR un_Result = 0;
    EXPECT_NE(SendMessageTimeoutA(Item(os32_Id), BM_CLICK, 0, 0, SMTO_NORMAL, 30000, &un_Result), 0) << os32_Id;
  }
  // A click whose handler shows a dialog or a box: returns at once.
  void Press(const int os32_Id) const {
    EXPECT_TRUE(Enabled(os32_Id) && Visible(os32_Id)) << "pressing " << os32_Id;
    (void)PostMessageA(Item(os32_Id), BM_CLICK, 0, 0);
  }
  bool Checked(const int os32_Id) const { return SendMessageA(Item(os32_Id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(const int os32_Id) const { return IsWindowEnabled(Item(os32_Id)) != FALSE; }
  bool Visible(const int os32_Id) const { return IsWindowVisible(Item(os32_Id)) != FALSE; }

  std::vector<std::string> Lines(const int os32_Id) const {
    std::vector<std::string> c_Lines;
    const LRESULT sn_Count = SendMessageA(Item(os32_Id), LB_GETCOUNT, 0, 0);
    for (LRESULT sn_Index = 0; sn_Index < sn_Count; ++sn_Index) {
      char acn_Line[512] = {};
      (void)SendMessageA(Item(os32_Id), LB_GETTEXT, static_cast<WPARAM>(sn_Index), reinterpret_cast<LPARAM>(acn_Line));
      c_Lines.push_back(acn_Line);
    }
    return c_Lines;
  }
  void SelectLine(const int os32_Id, const int os32_Index) const {
    (void)SendMessageA(Item(os32_Id), LB_SETCURSEL, static_cast<WPARAM>(os32_Index), 0);
  }
  std::vector<std::string> Entries(const int os32_Id) const {
    std::vector<std::string> c_Entries;
    const LRESULT sn_Count = SendMessageA(Item(os32_Id), CB_GETCOUNT, 0, 0);
    for (LRESULT sn_Index = 0; sn_Index < sn_Count; ++sn_Index) {
      char acn_Line[512] = {};
      (void)SendMessageA(Item(os32_Id), CB_GETLBTEXT, static_cast<WPARAM>(sn_Index),
                         reinterpret_cast<LPARAM>(acn_Line));
      c_Entries.push_back(acn_Line);
    }
    return c_Entries;
  }
  int Selected(const int os32_Id) const { return static_cast<int>(SendMessageA(Item(os32_Id), CB_GETCURSEL, 0, 0)); }
  void Choose(const int os32_Id, const int os32_Index) const {
    (void)SendMessageA(Item(os32_Id), CB_SETCURSEL, static_cast<WPARAM>(os32_Index), 0);
  }
  // Rows of a list view, columns joined by " | ".
  std::vector<std::string> Rows(const int os32_Id) const {
    std::vector<std::string> c_Rows;
    const HWND pc_List = Item(os32_Id);
    const int s32_Columns = static_cast<int>(
        SendMessageA(reinterpret_cast<HWND>(SendMessageA(pc_List, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0));
    const LRESULT sn_Count = SendMessageA(pc_List, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT sn_Row = 0; sn_Row < sn_Count; ++sn_Row) {
      std::string c_Row;
      for (int s32_Column = 0; s32_Column < s32_Columns; ++s32_Column) {
        char acn_Text[512] = {};
        LVITEMA t_Item{};
        t_Item.iSubItem = s32_Column;
        t_Item.pszText = acn_Text;
        t_Item.cchTextMax = sizeof(acn_Text);
        (void)SendMessageA(pc_List, LVM_GETITEMTEXTA, static_cast<WPARAM>(sn_Row), reinterpret_cast<LPARAM>(&t_Item));
        c_Row += (s32_Column == 0 ? "" : " | ") + std::string(acn_Text);
      }
      c_Rows.push_back(c_Row);
    }
    return c_Rows;
  }
  // A mouse click on a row of a list view.
  void ClickRow(const int os32_Id, const int os32_Row) const {
    RECT t_Rect{};
    t_Rect.left = LVIR_LABEL;
    ASSERT_NE(SendMessageA(Item(os32_Id), LVM_GETITEMRECT, static_cast<WPARAM>(os32_Row),
                           reinterpret_cast<LPARAM>(&t_Rect)),
              0);
    MouseClick(Item(os32_Id), t_Rect.left + 4, (t_Rect.top + t_Rect.bottom) / 2, false);
  }
  // The nodes of a tree view in order, children indented by two blanks.
  std::vector<std::string> Nodes(const int os32_Id) const {
    std::vector<std::string> c_Nodes;
    Walk(Item(os32_Id), [&](HTREEITEM, const std::string &orc_Text, const int os32_Level) {
      c_Nodes.push_back(std::string(static_cast<std::size_t>(os32_Level) * 2U, ' ') + orc_Text);
    });
    return c_Nodes;
  }
  // A mouse click (or double click) on node os32_Node of the order Nodes gives.
  void ClickNode(const int os32_Id, const int os32_Node, const bool oq_Double = false) const {
    const HWND pc_Tree = Item(os32_Id);
    HTREEITEM pc_Wanted = nullptr;
    int s32_Index = 0;
    Walk(pc_Tree, [&](HTREEITEM opc_Item, const std::string &, int) {
      if (s32_Index++ == os32_Node) pc_Wanted = opc_Item;
    });
    ASSERT_NE(pc_Wanted, nullptr);
    RECT t_Rect{};
    std::memcpy(&t_Rect, &pc_Wanted, sizeof(pc_Wanted));  // the item goes in, its rectangle comes out
    ASSERT_NE(SendMessageA(pc_Tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&t_Rect)), 0);
    MouseClick(pc_Tree, t_Rect.left + 4, (t_Rect.top + t_Rect.bottom) / 2, oq_Double);
  }
  // Picks a page of the tab control as a click on its tab does.
  void Page(const int os32_Index) const {
    (void)SendMessageA(Item(F::PCTabs), TCM_SETCURFOCUS, static_cast<WPARAM>(os32_Index), 0);
  }
  // The hints of the dialog's controls by identifier; how long one stays up into ors32_Ms.
  // (The dialog owns more tooltips: those of its list views and tabs, without hints.)
  std::map<int, std::string> Hints(int &ors32_Ms) const {
    std::pair<HWND, std::vector<HWND>> c_Search{mpc_Window, {}};  // the dialog, its tooltips
    EnumWindows(
        [](HWND opc_Window, LPARAM osn_Search) -> BOOL {
          auto *const pc_Search = reinterpret_cast<std::pair<HWND, std::vector<HWND>> *>(osn_Search);
          char acn_Class[64] = {};
          (void)GetClassNameA(opc_Window, acn_Class, sizeof(acn_Class));
          if ((std::string(acn_Class) == TOOLTIPS_CLASSA) && (GetWindow(opc_Window, GW_OWNER) == pc_Search->first)) {
            pc_Search->second.push_back(opc_Window);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&c_Search));
    std::map<int, std::string> c_Hints;
    ors32_Ms = -1;
    for (const HWND pc_Tip : c_Search.second) {
      const LRESULT sn_Tools = SendMessageA(pc_Tip, TTM_GETTOOLCOUNT, 0, 0);
      for (LRESULT sn_Tool = 0; sn_Tool < sn_Tools; ++sn_Tool) {
        // The wide forms: the narrow TTM_GETTEXTA gives at most 80 bytes.
        TTTOOLINFOW t_Tool{};
        t_Tool.cbSize = sizeof(t_Tool);
        if (SendMessageW(pc_Tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(sn_Tool), reinterpret_cast<LPARAM>(&t_Tool)) ==
            0) {
          continue;
        }
        wchar_t acn_Text[1024] = {};
        t_Tool.lpszText = acn_Text;
        (void)SendMessageW(pc_Tip, TTM_GETTEXTW, 1024U, reinterpret_cast<LPARAM>(&t_Tool));
        std::string c_Text;
        for (const wchar_t *pcn_Char = acn_Text; *pcn_Char != L'\0'; ++pcn_Char) {
          c_Text += static_cast<char>(*pcn_Char);
        }
        c_Hints[GetDlgCtrlID(reinterpret_cast<HWND>(t_Tool.uId))] = c_Text;
        ors32_Ms = static_cast<int>(SendMessageA(pc_Tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0));
      }
    }
    return c_Hints;
  }
  // Waits until the dialog has handled everything sent to it so far.
  void Sync() const {
    DWORD_PTR un_Result = 0;
    (void)SendMessageTimeoutA(mpc_Window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &un_Result);
  }

  // The dialog's client area as the screen shows it, into a PNG file of the build folder.
  void Screenshot(const std::string &orc_Name) const {
    (void)RedrawWindow(mpc_Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sync();
    RECT t_Rect;
    (void)GetClientRect(mpc_Window, &t_Rect);
    (void)MapWindowPoints(mpc_Window, nullptr, reinterpret_cast<POINT *>(&t_Rect), 2U);
    std::wstring c_Path;
    for (const char cn_Char : std::string("Z:") + ZELTCP_SCREENSHOT_DIR + "/" + orc_Name) {
      c_Path += (cn_Char == '/') ? L'\\' : static_cast<wchar_t>(cn_Char);
    }
    EXPECT_TRUE(quorvel::test::WriteScreenPng(c_Path, t_Rect.left, t_Rect.top, t_Rect.right - t_Rect.left,
                                              t_Rect.bottom - t_Rect.top))
        << orc_Name;
  }

 private:
  static void MouseClick(HWND opc_Window, const int os32_X, const int os32_Y, const bool oq_Double) {
    const LPARAM sn_Point = MAKELPARAM(os32_X, os32_Y);
    (void)PostMessageA(opc_Window, WM_LBUTTONDOWN, MK_LBUTTON, sn_Point);
    (void)PostMessageA(opc_Window, WM_LBUTTONUP, 0, sn_Point);
    if (oq_Double) {
      (void)PostMessageA(opc_Window, WM_LBUTTONDBLCLK, MK_LBUTTON, sn_Point);
      (void)PostMessageA(opc_Window, WM_LBUTTONUP, 0, sn_Point);
    }
  }
  static void Walk(HWND opc_Tree, const std::function<void(HTREEITEM, const std::string &, int)> &orc_Visit) {
    std::function<void(HTREEITEM, int)> c_Level = [&](HTREEITEM opc_First, const int os32_Level) {
      for (HTREEITEM pc_Item = opc_First; pc_Item != nullptr;
           pc_Item = reinterpret_cast<HTREEITEM>(
               SendMessageA(opc_Tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(pc_Item)))) {
        char acn_Text[512] = {};
        TVITEMA t_Item{};
        t_Item.mask = TVIF_TEXT;
        t_Item.hItem = pc_Item;
        t_Item.pszText = acn_Text;
        t_Item.cchTextMax = sizeof(acn_Text);
        (void)SendMessageA(opc_Tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&t_Item));
        orc_Visit(pc_Item, acn_Text, os32_Level);
        c_Level(reinterpret_cast<HTREEITEM>(
                    SendMessageA(opc_Tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(pc_Item))),
                os32_Level + 1);
      }
    };
    c_Level(reinterpret_cast<HTREEITEM>(SendMessageA(opc_Tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0);
  }

  HWND mpc_Window;
};

// A host that draws for the display's DPI: its dialogs see that DPI instead of 96.
const bool hq_DPI_AWARE = SetProcessDPIAware() != FALSE;

// A length of the dialogs' layouts (drawn for 96 DPI) at os32_Dpi.
int AtDpi(const int os32_Pixels, const int os32_Dpi) { return MulDiv(os32_Pixels, os32_Dpi, 96); }

// The controls of a dialog that do not lie where its layout puts them at os32_Dpi (a fixed
// list's height is that of its drop-down list, not of the window).
std::vector<std::string> Misplaced(HWND opc_Dialog, const T_DialogLayout &orc_Layout, const int os32_Dpi) {
  std::vector<std::string> c_Misplaced;
  for (const T_ControlDef &rt_Def : orc_Layout.c_Controls) {
    RECT t_Rect{};
    (void)GetWindowRect(GetDlgItem(opc_Dialog, rt_Def.s32_Id), &t_Rect);
    (void)MapWindowPoints(nullptr, opc_Dialog, reinterpret_cast<POINT *>(&t_Rect), 2U);
    const int s32_Height =
        (rt_Def.e_Kind == e_ControlKind::eFIXED_LIST) ? AtDpi(rt_Def.s16_H, os32_Dpi) : (t_Rect.bottom - t_Rect.top);
    if ((t_Rect.left != AtDpi(rt_Def.s16_X, os32_Dpi)) || (t_Rect.top != AtDpi(rt_Def.s16_Y, os32_Dpi)) ||
        ((t_Rect.right - t_Rect.left) != AtDpi(rt_Def.s16_W, os32_Dpi)) ||
        (s32_Height != AtDpi(rt_Def.s16_H, os32_Dpi))) {
      c_Misplaced.push_back(std::to_string(rt_Def.s32_Id) + " at " + std::to_string(t_Rect.left) + "," +
                            std::to_string(t_Rect.top) + " " + std::to_string(t_Rect.right - t_Rect.left) + "x" +
                            std::to_string(t_Rect.bottom - t_Rect.top));
    }
  }
  return c_Misplaced;
}

// Calls a setup export on this thread while the user works its dialog on another. Whatever
// the user leaves open is cancelled, so that a failed step cannot hang the test.
int32_t WithUser(const std::function<int32_t()> &orc_Call, const std::function<void()> &orc_User) {
  std::atomic<bool> q_Returned{false};
  std::thread c_User([&] {
    orc_User();
    while (!q_Returned.load()) {
      for (const HWND pc_Window : Dialogs()) {
        (void)PostMessageA(pc_Window, WM_COMMAND, IDCANCEL, 0);
        (void)PostMessageA(GetDlgItem(pc_Window, IDOK), BM_CLICK, 0, 0);
      }
      Sleep(50);
    }
  });
  const int32_t s32_Result = orc_Call();
  q_Returned.store(true);
  c_User.join();
  return s32_Result;
}

class SetupGui : public ::testing::Test {
 protected:
  void Load(const std::string &orc_Ini) {
    mc_Dir.Write("zeltcp.ini", orc_Ini);
    mpc_Dll = std::make_unique<ZeltcpDll>();
    ASSERT_TRUE(mpc_Dll->Loaded());
  }
  void TearDown() override { mpc_Dll.reset(); }
  int32_t Setup(const uint8_t ou8_Channel, const std::function<void(C_Dialog &)> &orc_User) {
    return WithUser([&] { return mpc_Dll->CANext_InterfaceSetup(ou8_Channel); },
                    [&] {
                      C_Dialog c_Dialog = C_Dialog::Wait(hpcn_SETUP);
                      if (c_Dialog.Open()) {
                        orc_User(c_Dialog);
                      }
                    });
  }
  std::string Ini() const { return mc_Dir.Read("zeltcp.ini"); }
  // The next message box that came, "caption: text", once it has closed; empty when none came.
  std::string TakeBox() {
    std::vector<std::string> c_Seen;
    if (!zeltest::WaitUntil(
            [&] {
              c_Seen = mc_Boxes.Boxes();
              return c_Seen.size() > mun_BoxesTaken;
            },
            15000, 10)) {
      return "";
    }
    EXPECT_TRUE(mc_Boxes.WaitClosed(15000)) << c_Seen[mun_BoxesTaken];
    return c_Seen[mun_BoxesTaken++];
  }

  TempDir mc_Dir;
  std::unique_ptr<ZeltcpDll> mpc_Dll;
  zeltest::BoxWatcher mc_Boxes;  // answers the boxes of this process as they come
  std::size_t mun_BoxesTaken = 0U;
};

const std::string hc_INI =
    "[zeltcp]\nDEBUG_FILE_CREATE=1\n"
    "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=1\nID_LOW=0x100\nID_HIGH=0x1FF\nID_TYPE=0\n"
    "NUM_HOSTS=2\nHOST_IP=10.0.0.1\nHOST_PORT=5020\nHOST_IP2=plc.local\nHOST_PORT2=6000\n"
    "NUM_UDP_HOSTS=1\nUDP_HOST_IP=10.0.0.9\nUDP_LISTENING_PORT=4000\n"
    "TCP_SERVER_ADDR=gw.example\nTCP_SERVER_PORT=8080\nTRAVIK_USER=alice\nTRAVIK_PSWD=s3cret\n"
    "TCP_LISTEN_PORT_ENABLED=0\nTCP_LISTEN_PORT=45000\n";

TEST_F(SetupGui, OkOnAClosedChannelSavesWithThePasswordProtected) {
  Load(hc_INI);
  const int32_t s32_Result = Setup(0, [&](C_Dialog &orc_D) {
    // The direct page in the simple view, then every page.
    EXPECT_TRUE(orc_D.Checked(F::RadioBtnTCPDirect));
    EXPECT_EQ(orc_D.Get(F::GroupBox5), "Setup of communication channel 0");
    EXPECT_TRUE(orc_D.Visible(F::BtnLumeshScan));
    EXPECT_FALSE(orc_D.Visible(F::GroupBoxTCPDirect));
    EXPECT_FALSE(orc_D.Visible(F::ListBoxHostsToConnect));
    RECT t_Client;
    (void)GetClientRect(orc_D.Window(), &t_Client);
    EXPECT_EQ(t_Client.right, 730);
    EXPECT_EQ(t_Client.bottom, 621);
    // The two filter hints, up for as long as the tooltip can keep one.
    int s32_HintMs = 0;
    EXPECT_EQ(orc_D.Hints(s32_HintMs),
              (std::map<int, std::string>{
                  {F::CheckBoxRxFiltersLocal, "Filters are applied to recived messages on this machine"},
                  {F::CheckBoxRxFiltersRemote,
                   "Filter settings are sent to the remote machine and apply there.\n"
                   "This prevents from sending messages that do not pass the filter.\n"
                   "Can be used to reduce data traffic, but remote machine must\nsupport this feature."}}));
    EXPECT_EQ(s32_HintMs, 32767);
    orc_D.Screenshot("zeltcp-setup-direct-simple.png");
    orc_D.Click(F::BtnTcpDirectAdvanced);
    EXPECT_TRUE(orc_D.Visible(F::ListBoxHostsToConnect));
    EXPECT_TRUE(orc_D.Visible(F::ListViewLumeshProperties));
    EXPECT_EQ(orc_D.Lines(F::ListBoxHostsToConnect), (std::vector<std::string>{"10.0.0.1::5020", "plc.local::6000"}));
    std::string c_Memo = "Listening on all IPs:";
    for (const std::string &rc_Address : zelplat::GetLocalAddresses()) {
      c_Memo += "\r\n" + rc_Address;
    }
    EXPECT_EQ(orc_D.Get(F::MemoIpList), c_Memo);
    EXPECT_FALSE(orc_D.Enabled(F::EdtListenPort) && orc_D.Checked(F::CheckBoxCreateListeningSocket));
    orc_D.Screenshot("zeltcp-setup-direct-advanced.png");

    orc_D.Click(F::RadioBtnTCPviaTravik);
    EXPECT_TRUE(orc_D.Visible(F::EdtServerUrl));
    EXPECT_FALSE(orc_D.Visible(F::BtnLumeshScan));
    EXPECT_EQ(orc_D.Get(F::EdtServerUrl), "gw.example");
    EXPECT_FALSE(orc_D.Enabled(F::EdtProxyIp));
    EXPECT_FALSE(orc_D.Enabled(F::EdtClientId));
    // The password shows as asterisks only.
    const HWND pc_Password = orc_D.Item(F::EdtTravikPassword);
    EXPECT_NE(GetWindowLongPtrA(pc_Password, GWL_STYLE) & ES_PASSWORD, 0);
    EXPECT_EQ(SendMessageA(pc_Password, EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_EQ(orc_D.Get(F::EdtTravikPassword), "s3cret");
    orc_D.Type(F::EdtTravikPassword, "n3w secret");
    orc_D.Type(F::EdtTravikUsername, "bob");
    orc_D.Click(F::CheckUseProxy);
    EXPECT_TRUE(orc_D.Enabled(F::EdtProxyIp));
    orc_D.Type(F::EdtProxyIp, "10.9.9.9");
    orc_D.Screenshot("zeltcp-setup-travik.png");

    orc_D.Click(F::RadioButtonUDP);
    EXPECT_TRUE(orc_D.Visible(F::ListBoxUdpHostsToConn));
    // The focus going back to a mode button that is not checked changes no mode.
    (void)SendMessageA(orc_D.Window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(orc_D.Item(F::RadioBtnTCPviaTravik)),
                       TRUE);
    EXPECT_TRUE(orc_D.Checked(F::RadioButtonUDP));
    EXPECT_FALSE(orc_D.Checked(F::RadioBtnTCPviaTravik));
    EXPECT_TRUE(orc_D.Visible(F::ListBoxUdpHostsToConn));
    EXPECT_FALSE(orc_D.Visible(F::EdtServerUrl));
    EXPECT_EQ(orc_D.Lines(F::ListBoxUdpHostsToConn), std::vector<std::string>{"10.0.0.9"});
    orc_D.Type(F::EdtUdpListeningPort, "4100");
    orc_D.Screenshot("zeltcp-setup-udp.png");

    orc_D.Page(3);
    EXPECT_TRUE(orc_D.Visible(F::LBRXIDs));
    EXPECT_FALSE(orc_D.Visible(F::ListBoxUdpHostsToConn));
    EXPECT_EQ(orc_D.Lines(F::LBRXIDs), std::vector<std::string>{"0x00000100 / 0x000001FF 11Bit"});
    EXPECT_EQ(orc_D.Entries(F::CBTSFormat).size(), 3U);
    EXPECT_EQ(orc_D.Entries(F::CBProtocolType).size(), 7U);
    EXPECT_TRUE(orc_D.Checked(F::CBCreateProtocol));
    orc_D.Click(F::BAll);
    EXPECT_EQ(orc_D.Lines(F::LBRXIDs),
              (std::vector<std::string>{"0x00000000 / 0x000007FF 11Bit", "0x00000000 / 0x1FFFFFFF 29Bit"}));
    orc_D.Choose(F::CBProtocolType, 2);
    orc_D.Screenshot("zeltcp-setup-common.png");
    orc_D.Press(F::BitBtn1);
    EXPECT_TRUE(orc_D.WaitClosed());
  });
  EXPECT_EQ(s32_Result, 1);
  const std::string c_Ini = Ini();
  for (const char *const pcn_Line :
       {"TCP_MODE=2", "UDP_LISTENING_PORT=4100", "TRAVIK_USER=bob", "PROXY_IP=10.9.9.9", "PROXY_ENABLED=1",
        "NUM_ID_RANGES=2", "ID_HIGH2=0x1fffffff", "DEBUG_FILE_MODE=2", "TRAVIK_PSWD=DPAPI:"}) {
    EXPECT_NE(c_Ini.find(pcn_Line), std::string::npos) << pcn_Line << "\n" << c_Ini;
  }
  EXPECT_EQ(c_Ini.find("n3w secret"), std::string::npos);
  // The next load reads the protected password back.
  mpc_Dll.reset();
  mpc_Dll = std::make_unique<ZeltcpDll>();
  EXPECT_EQ(Setup(0,
                  [&](C_Dialog &orc_D) {
                    EXPECT_TRUE(orc_D.Checked(F::RadioButtonUDP));
                    EXPECT_EQ(orc_D.Get(F::EdtTravikPassword), "n3w secret");
                    orc_D.Press(F::BitBtn2);
                    EXPECT_TRUE(orc_D.WaitClosed());
                  }),
            0);
  mpc_Dll.reset();
  const std::string c_Log = mc_Dir.Read("zeltcp.txt");
  EXPECT_NE(c_Log.find("CANext_InterfaceSetup[CH0]; OK; CHG: NO"), std::string::npos) << c_Log;
  EXPECT_EQ(c_Log.find("secret"), std::string::npos);
}

TEST_F(SetupGui, OkOnAnOpenChannelReopensItOnTheNewPort) {
  // The library binds both listening ports itself, so nothing holds them for the test: while an
  // opening fails and another program holds one of the ports now (it took it since it was
  // picked; the box is answered) the case starts again on new ports.
  uint16_t u16_Old = 0U;
  uint16_t u16_Failed = 0U;  // the port of the step that failed
  const uint16_t u16_New = zeltest::OpenOnFreePort(
      [&](const uint16_t ou16_New) {
        mpc_Dll.reset();
        u16_Old = zeltest::FreeTcpPort();
        if (u16_Old == ou16_New) {
          return false;
        }
        Load("[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" +
             std::to_string(u16_Old) + "\n");
        u16_Failed = u16_Old;
        if (!mpc_Dll->Loaded() || (mpc_Dll->CAN_Init() != 0)) {
          return false;
        }
        u16_Failed = ou16_New;
        EXPECT_EQ(Setup(0,
                        [&](C_Dialog &orc_D) {
                          orc_D.Click(F::BtnTcpDirectAdvanced);
                          EXPECT_TRUE(orc_D.Checked(F::CheckBoxCreateListeningSocket));
                          orc_D.Type(F::EdtListenPort, std::to_string(ou16_New));
                          orc_D.Press(F::BitBtn1);
                          EXPECT_TRUE(orc_D.WaitClosed());
                        }),
                  1);
        // A reopening that failed leaves the file as it was.
        return Ini().find("TCP_LISTEN_PORT=" + std::to_string(ou16_New)) != std::string::npos;
      },
      zeltest::FreeTcpPort,
      [&](const uint16_t ou16_New) {
        mpc_Dll.reset();  // lets go of its ports before they are probed
        return u16_Old == ou16_New || zeltest::TcpPortTaken(u16_Failed);
      });
  ASSERT_NE(u16_New, 0U);
  looppeers::TcpPeer c_Peer;
  EXPECT_TRUE(c_Peer.ConnectTo(u16_New));
  // The channel has the peer once frames reach it (and the library is unloaded only then).
  T_CANMsg t_Probe{};
  EXPECT_TRUE(looppeers::WaitUntil(
      [&] {
        (void)mpc_Dll->CAN_Send_Msg(&t_Probe);
        return !c_Peer.Read(15U, 30).empty();
      },
      10000));
  looppeers::TcpPeer c_Old;
  EXPECT_FALSE(c_Old.ConnectTo(u16_Old));
  EXPECT_NE(Ini().find("TCP_LISTEN_PORT=" + std::to_string(u16_New)), std::string::npos);
}

TEST_F(SetupGui, CancelAfterListEditsLeavesTheFileAlone) {
  Load(hc_INI);
  const std::string c_Before = Ini();
  EXPECT_EQ(Setup(0,
                  [&](C_Dialog &orc_D) {
                    orc_D.Click(F::BtnTcpDirectAdvanced);
                    orc_D.SelectLine(F::ListBoxHostsToConnect, 0);
                    orc_D.Click(F::BtnHostToConnDelete);
                    EXPECT_EQ(orc_D.Lines(F::ListBoxHostsToConnect), std::vector<std::string>{"plc.local::6000"});
                    orc_D.Page(3);
                    orc_D.Click(F::BAll);
                    orc_D.Click(F::CBCreateProtocol);
                    orc_D.Press(F::BitBtn2);
                    EXPECT_TRUE(orc_D.WaitClosed());
                  }),
            0);
  // Nothing changed: the same hosts show again, the file is as it was, the protocol file open.
  EXPECT_EQ(Setup(0,
                  [&](C_Dialog &orc_D) {
                    orc_D.Click(F::BtnTcpDirectAdvanced);
                    EXPECT_EQ(orc_D.Lines(F::ListBoxHostsToConnect),
                              (std::vector<std::string>{"10.0.0.1::5020", "plc.local::6000"}));
                    EXPECT_TRUE(orc_D.Checked(F::CBCreateProtocol));
                    // Esc cancels too.
                    (void)PostMessageA(orc_D.Window(), WM_COMMAND, IDCANCEL, 0);
                    EXPECT_TRUE(orc_D.WaitClosed());
                  }),
            0);
  EXPECT_EQ(Ini(), c_Before);
}

TEST_F(SetupGui, OkChecksShowTheirBoxesAndKeepTheDialogOpen) {
  Load(hc_INI);
  EXPECT_EQ(Setup(0,
                  [&](C_Dialog &orc_D) {
                    orc_D.Click(F::RadioBtnTCPviaTravik);
                    orc_D.Press(F::BitBtn1);
                    EXPECT_EQ(TakeBox(), "Error: Travik mode: Select a \"Device to Connect to\"!");
                    orc_D.Click(F::RadioBtnTCPDirect);
                    orc_D.Click(F::BtnTcpDirectAdvanced);
                    for (int s32_Host = 0; s32_Host < 2; ++s32_Host) {
                      orc_D.SelectLine(F::ListBoxHostsToConnect, 0);
                      orc_D.Click(F::BtnHostToConnDelete);
                    }
                    orc_D.Press(F::BitBtn1);
                    EXPECT_EQ(TakeBox(),
                              "Error: TCP direct mode: Select a host to connect or enbale the listening socket!");
                    orc_D.Click(F::RadioButtonUDP);
                    orc_D.SelectLine(F::ListBoxUdpHostsToConn, 0);
                    orc_D.Click(F::BtnUdpHostsToConnDel);
                    orc_D.Press(F::BitBtn1);
                    EXPECT_EQ(TakeBox(), "Error: UDP Connection mode: Select a host to connect!");
                    orc_D.Press(F::BtnUdpHostsToConnEdt);
                    EXPECT_EQ(TakeBox(), "Error: Select an entry from the list first !");
                    orc_D.Click(F::RadioBtnTCPDirect);
                    orc_D.Click(F::CheckBoxCreateListeningSocket);
                    orc_D.Type(F::EdtListenPort, "port");
                    orc_D.Press(F::BitBtn1);
                    EXPECT_EQ(TakeBox(), "Error: Listening port must be numeric !");
                    EXPECT_TRUE(orc_D.Open());
                    orc_D.Press(F::BitBtn2);
                    EXPECT_TRUE(orc_D.WaitClosed());
                  }),
            0);
}

TEST_F(SetupGui, EditDialogsRoundTrip) {
  Load(hc_INI);
  EXPECT_EQ(
      Setup(0,
            [&](C_Dialog &orc_D) {
              using R = TDlgMessageRange;
              orc_D.Page(3);
              orc_D.Press(F::BAdd);
              C_Dialog c_Range = C_Dialog::Wait("Edit message range");
              ASSERT_TRUE(c_Range.Open());
              RECT t_Client;
              (void)GetClientRect(c_Range.Window(), &t_Client);
              EXPECT_EQ(t_Client.right, 265);
              EXPECT_EQ(t_Client.bottom, 147);
              EXPECT_EQ(c_Range.Get(R::EIDLow), "0x00000000");
              EXPECT_EQ(c_Range.Get(R::EIDHigh), "0x000007FF");
              EXPECT_FALSE(c_Range.Checked(R::CheckBoxExtId));
              c_Range.Screenshot("zeltcp-edit-range.png");
              c_Range.Type(R::EIDLow, "abc");
              c_Range.Type(R::EIDHigh, "0x800");
              c_Range.Press(R::BitBtn1);
              EXPECT_EQ(TakeBox(), "Error: IDs and Reset Timeout must be numeric !");
              c_Range.Type(R::EIDLow, "0x10");
              c_Range.Press(R::BitBtn1);
              EXPECT_EQ(TakeBox(), "Error: IDs must be <= 0x7FF ! ");
              EXPECT_TRUE(c_Range.Open());
              c_Range.Click(R::CheckBoxExtId);
              c_Range.Press(R::BitBtn1);
              EXPECT_TRUE(c_Range.WaitClosed());
              EXPECT_EQ(orc_D.Lines(F::LBRXIDs),
                        (std::vector<std::string>{"0x00000100 / 0x000001FF 11Bit", "0x00000010 / 0x00000800 29Bit"}));

              using H = TDlgEditHost;
              orc_D.Page(1);
              orc_D.Click(F::BtnTcpDirectAdvanced);
              orc_D.SelectLine(F::ListBoxHostsToConnect, 1);
              orc_D.Press(F::BtnHostToConnEdit);
              C_Dialog c_Host = C_Dialog::Wait("Enter host parameters");
              ASSERT_TRUE(c_Host.Open());
              (void)GetClientRect(c_Host.Window(), &t_Client);
              EXPECT_EQ(t_Client.right, 265);
              EXPECT_EQ(t_Client.bottom, 123);
              EXPECT_EQ(c_Host.Get(H::EdtIp), "plc.local");
              EXPECT_EQ(c_Host.Get(H::EdtPort), "6000");
              c_Host.Screenshot("zeltcp-edit-host.png");
              c_Host.Type(H::EdtPort, "");
              c_Host.Press(H::BitBtn1);
              EXPECT_EQ(TakeBox(), "Error: Port must be numeric (0...65353) !");
              c_Host.Type(H::EdtPort, "70000");
              c_Host.Press(H::BitBtn1);
              EXPECT_TRUE(c_Host.WaitClosed());
              EXPECT_EQ(orc_D.Lines(F::ListBoxHostsToConnect),
                        (std::vector<std::string>{"10.0.0.1::5020", "plc.local::4464"}));

              orc_D.Click(F::RadioButtonUDP);
              orc_D.Press(F::BtnUdpHostsToConnAdd);
              C_Dialog c_Address = C_Dialog::Wait("Enter IP Address");
              ASSERT_TRUE(c_Address.Open());
              (void)GetClientRect(c_Address.Window(), &t_Client);
              EXPECT_EQ(t_Client.right, 282);
              EXPECT_EQ(t_Client.bottom, 96);
              EXPECT_EQ(c_Address.Get(TDlgEdtIpAdr::EdtIpAdr), "");
              c_Address.Type(TDlgEdtIpAdr::EdtIpAdr, "10.0.0.20");
              c_Address.Screenshot("zeltcp-edit-address.png");
              c_Address.Press(TDlgEdtIpAdr::BitBtnOK);
              EXPECT_TRUE(c_Address.WaitClosed());
              EXPECT_EQ(orc_D.Lines(F::ListBoxUdpHostsToConn), (std::vector<std::string>{"10.0.0.9", "10.0.0.20"}));
              orc_D.Press(F::BitBtn1);
              EXPECT_TRUE(orc_D.WaitClosed());
            }),
      1);
  const std::string c_Ini = Ini();
  for (const char *const pcn_Line :
       {"ID_LOW2=0x00000010", "ID_TYPE2=2", "HOST_PORT2=4464", "UDP_HOST_IP2=10.0.0.20", "UDP_LISTENING_PORT2=4000"}) {
    EXPECT_NE(c_Ini.find(pcn_Line), std::string::npos) << pcn_Line << "\n" << c_Ini;
  }
}

// The network of a form that is never shown.
class C_NoAddresses : public C_SetupNetwork {
 public:
  std::vector<std::string> GetLocalAddresses() override { return {}; }
};

// At the display's DPI (96 with the build's prefix, 144 in wine-at-dpi.sh's run) each dialog
// has its layout at that DPI: the client area and every control where the layout puts them
// scaled by dpi / 96 (at 96 exactly the layout), and every caption of every page and edit
// dialog fits its control. A screenshot of each, zeltcp-*-<dpi>dpi.png.
TEST_F(SetupGui, EveryCaptionFitsItsControlAtTheDisplaysDpi) {
  ASSERT_TRUE(hq_DPI_AWARE);
  const int s32_Dpi = zeltest::ExpectedDpi();
  const HDC pc_Screen = GetDC(nullptr);
  const int s32_ScreenDpi = GetDeviceCaps(pc_Screen, LOGPIXELSY);
  (void)ReleaseDC(nullptr, pc_Screen);
  ASSERT_EQ(s32_ScreenDpi, s32_Dpi) << "the LogPixels of the prefix";
  const auto Check = [&](const C_Dialog &orc_Dialog, const std::string &orc_Name) {
    orc_Dialog.Sync();
    EXPECT_EQ(zeltest::ClippedCaptions(orc_Dialog.Window(), s32_Dpi), std::vector<std::string>{}) << orc_Name;
    orc_Dialog.Screenshot("zeltcp-" + orc_Name + "-" + std::to_string(s32_Dpi) + "dpi.png");
  };
  // As the dialog opens.
  const auto Placed = [&](const C_Dialog &orc_Dialog, const C_DialogForm &orc_Form) {
    const T_DialogLayout &rt_Layout = orc_Form.GetLayout();
    RECT t_Client{};
    (void)GetClientRect(orc_Dialog.Window(), &t_Client);
    EXPECT_EQ(t_Client.right, AtDpi(rt_Layout.s16_ClientWidth, s32_Dpi)) << rt_Layout.pcn_Caption;
    EXPECT_EQ(t_Client.bottom, AtDpi(rt_Layout.s16_ClientHeight, s32_Dpi)) << rt_Layout.pcn_Caption;
    EXPECT_EQ(Misplaced(orc_Dialog.Window(), rt_Layout, s32_Dpi), std::vector<std::string>{}) << rt_Layout.pcn_Caption;
  };
  const auto Edit = [&](const C_Dialog &orc_Setup, const int os32_Button, const C_DialogForm &orc_Form,
                        const std::string &orc_Name, const int os32_Cancel) {
    orc_Setup.Press(os32_Button);
    const C_Dialog c_Edit = C_Dialog::Wait(orc_Form.GetLayout().pcn_Caption);
    ASSERT_TRUE(c_Edit.Open()) << orc_Name;
    Placed(c_Edit, orc_Form);
    Check(c_Edit, orc_Name);
    c_Edit.Press(os32_Cancel);
    EXPECT_TRUE(c_Edit.WaitClosed()) << orc_Name;
  };
  C_NoAddresses c_Network;
  const TFInterfaceSetup c_Setup(C_DialogRunner::System(), c_Network);  // for its layout
  Load(hc_INI);
  EXPECT_EQ(Setup(0,
                  [&](C_Dialog &orc_D) {
                    Placed(orc_D, c_Setup);
                    Check(orc_D, "setup-direct-simple");
                    orc_D.Click(F::BtnTcpDirectAdvanced);
                    RECT t_Lumesh{};
                    (void)GetWindowRect(orc_D.Item(F::GroupBoxLumesh), &t_Lumesh);
                    EXPECT_EQ(t_Lumesh.right - t_Lumesh.left, AtDpi(F::hs32_LUMESH_WIDTH_ADVANCED, s32_Dpi));
                    Check(orc_D, "setup-direct-advanced");
                    Edit(orc_D, F::BtnHostToConnAdd, TDlgEditHost(), "edit-host", TDlgEditHost::BitBtn2);
                    orc_D.Click(F::RadioBtnTCPviaTravik);
                    orc_D.Click(F::CheckUseProxy);
                    Check(orc_D, "setup-travik");
                    orc_D.Click(F::RadioButtonUDP);
                    Check(orc_D, "setup-udp");
                    Edit(orc_D, F::BtnUdpHostsToConnAdd, TDlgEdtIpAdr(), "edit-address", TDlgEdtIpAdr::BitBtnCan);
                    orc_D.Page(3);
                    Check(orc_D, "setup-common");
                    Edit(orc_D, F::BAdd, TDlgMessageRange(), "edit-range", TDlgMessageRange::BitBtn2);
                    orc_D.Press(F::BitBtn2);
                    EXPECT_TRUE(orc_D.WaitClosed());
                  }),
            0);
}

TEST_F(SetupGui, GatewayScanAgainstTheFakeGateway) {
  using namespace gatewaytest;
  Load(hc_INI);
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(
      Join(Join(LoginSteps(), {"await listName\\r\\n", "send 23 Second bench\\r\\n17 Test bench 2\\r\\n\\r\\n->\\s"}),
           LogoutSteps()),
      Join(Join(LoginSteps(), {"await listName\\r\\n", "send ERROR:\\x07no access\\r\\n"}), LogoutSteps()))));
  EXPECT_EQ(Setup(0,
                  [&](C_Dialog &orc_D) {
                    orc_D.Click(F::RadioBtnTCPviaTravik);
                    orc_D.Type(F::EdtServerUrl, "127.0.0.1");
                    orc_D.Type(F::EdtServerPort, std::to_string(c_Gw.Port()));
                    orc_D.Press(F::BtnGetDevicesTravik);
                    EXPECT_TRUE(WaitFor([&] { return orc_D.Rows(F::ListViewDevices).size() == 2U; }));
                    EXPECT_TRUE(WaitFor([&] { return orc_D.Enabled(F::BtnGetDevicesTravik); }));
                    EXPECT_EQ(orc_D.Rows(F::ListViewDevices),
                              (std::vector<std::string>{"17 | Test bench 2", "23 | Second bench"}));
                    orc_D.ClickRow(F::ListViewDevices, 1);
                    EXPECT_TRUE(WaitFor([&] {
                      return SendMessageA(orc_D.Item(F::ListViewDevices), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                          LVNI_SELECTED) == 1;
                    }));
                    orc_D.Screenshot("zeltcp-setup-travik-scanned.png");
                    // The keys move the device list's selection as in any list view.
                    DWORD_PTR un_Result = 0;
                    (void)SendMessageTimeoutA(orc_D.Item(F::ListViewDevices), WM_KEYDOWN, VK_UP, 0, SMTO_NORMAL, 30000,
                                              &un_Result);
                    EXPECT_EQ(SendMessageA(orc_D.Item(F::ListViewDevices), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                           LVNI_SELECTED),
                              0);
                    orc_D.Press(F::BitBtn1);
                    EXPECT_TRUE(orc_D.WaitClosed());
                  }),
            1);
  EXPECT_NE(Ini().find("SELECTED_REMOTE_CLIENT_ID=17"), std::string::npos) << Ini();
  EXPECT_NE(Ini().find("SELECTED_REMOTE_CLIENT_NAME=Test bench 2"), std::string::npos);
  // The server refuses the list: the gateway client's box (no caption, the server's control
  // character replaced), then the dialog's.
  EXPECT_EQ(Setup(0,
                  [&](C_Dialog &orc_D) {
                    EXPECT_TRUE(orc_D.Rows(F::ListViewDevices).empty());
                    orc_D.Type(F::EdtServerPort, std::to_string(c_Gw.Port()));
                    orc_D.Press(F::BtnGetDevicesTravik);
                    EXPECT_EQ(TakeBox(), ": GetDeviceListFromServer: Server response: ERROR:.no access");
                    EXPECT_EQ(TakeBox(), "Error: Could not read device list");
                    EXPECT_TRUE(orc_D.Rows(F::ListViewDevices).empty());
                    orc_D.Press(F::BitBtn2);
                    EXPECT_TRUE(orc_D.WaitClosed());
                  }),
            0);
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
}

// The Lumesh search broadcasts from every address of the PC: these cases run only inside the
// network namespaces that lumesh_wine_netns.sh makes, which it names in ZELTCP_NETNS_ADDRESSES
// (the PC's addresses there, comma-separated); before anything is sent each checks that the
// socket layer it runs on has exactly those addresses. The script runs each case with a device
// of its own.
std::vector<std::string> NamespaceAddresses() {
  const char *const pcn_Addresses = std::getenv("ZELTCP_NETNS_ADDRESSES");
  std::vector<std::string> c_Required;
  for (std::string c_Rest = (pcn_Addresses != nullptr) ? pcn_Addresses : ""; !c_Rest.empty();) {
    const std::size_t un_Comma = c_Rest.find(',');
    c_Required.push_back(c_Rest.substr(0U, un_Comma));
    c_Rest = (un_Comma == std::string::npos) ? std::string() : c_Rest.substr(un_Comma + 1U);
  }
  return c_Required;
}

TEST_F(SetupGui, LumeshScanInsideANamespace) {
  const std::vector<std::string> c_Required = NamespaceAddresses();
  if (c_Required.empty()) {
    GTEST_SKIP() << "runs only inside the namespaces of lumesh_wine_netns.sh";
  }
  ASSERT_EQ(zelplat::GetLocalAddresses(), c_Required) << "not inside the test's namespace: nothing is sent";
  Load(hc_INI);
  EXPECT_EQ(Setup(0,
                  [&](C_Dialog &orc_D) {
                    {
                      // Another program holds the search port: a box says so, and the dialog goes
                      // on (the device's requests, which the script counts, show that nothing was sent).
                      zelplat::UdpSocket c_Holder;
                      ASSERT_TRUE(c_Holder.Bind("0.0.0.0", C_Lumesh::hu16_SEARCH_PORT));
                      orc_D.Press(F::BtnLumeshScan);
                      EXPECT_EQ(TakeBox(), "Error: Lumesh search: UDP port 5588 is in use by another program!");
                      EXPECT_TRUE(WaitFor([&] { return orc_D.Enabled(F::BtnLumeshScan); }));
                      EXPECT_TRUE(orc_D.Nodes(F::TreeViewLumeshDevices).empty());
                    }
                    orc_D.Press(F::BtnLumeshScan);
                    // One answer per broadcast, each from the device's address on that link.
                    const std::vector<std::string> c_Nodes = {"Fake box (LM-4711)", "  canif",
                                                              "Fake box (LM-4711)", "  canif",
                                                              "Fake box (LM-4711)", "  canif"};
                    EXPECT_TRUE(WaitFor([&] {
                      return orc_D.Enabled(F::BtnLumeshScan) && (orc_D.Nodes(F::TreeViewLumeshDevices) == c_Nodes);
                    }));
                    EXPECT_EQ(orc_D.Nodes(F::TreeViewLumeshDevices), c_Nodes);
                    orc_D.Click(F::BtnTcpDirectAdvanced);
                    // The focus moving into the tree picks no node: the hosts stay.
                    const std::vector<std::string> c_Hosts = orc_D.Lines(F::ListBoxHostsToConnect);
                    EXPECT_FALSE(c_Hosts.empty());
                    (void)SendMessageA(orc_D.Window(), WM_NEXTDLGCTL,
                                       reinterpret_cast<WPARAM>(orc_D.Item(F::TreeViewLumeshDevices)), TRUE);
                    EXPECT_EQ(orc_D.Lines(F::ListBoxHostsToConnect), c_Hosts);
                    orc_D.ClickNode(F::TreeViewLumeshDevices, 1);
                    EXPECT_TRUE(WaitFor([&] {
                      return orc_D.Lines(F::ListBoxHostsToConnect) == std::vector<std::string>{"198.18.1.9::5020"};
                    })) << orc_D.Lines(F::ListBoxHostsToConnect).size();
                    EXPECT_EQ(orc_D.Rows(F::ListViewLumeshProperties),
                              (std::vector<std::string>{"Client_Name | Fake box", "Client_Id | LM-4711",
                                                        "Client_Type | ", "Client_IP | 198.18.1.9", "IfPID | 11",
                                                        "IfName | canif", "IfPort | 5020", "IfSoftware | can",
                                                        "IfVersion | v1.0"}));
                    // Neither the keys nor typing a row's first letters leave a row selected.
                    for (const auto &rt_Key : {std::pair<UINT, WPARAM>{WM_KEYDOWN, VK_DOWN}, {WM_CHAR, 'I'}}) {
                      DWORD_PTR un_Result = 0;
                      (void)SendMessageTimeoutA(orc_D.Item(F::ListViewLumeshProperties), rt_Key.first, rt_Key.second,
                                                1 /* one key stroke */, SMTO_NORMAL, 30000, &un_Result);
                      EXPECT_EQ(SendMessageA(orc_D.Item(F::ListViewLumeshProperties), LVM_GETNEXTITEM,
                                             static_cast<WPARAM>(-1), LVNI_SELECTED),
                                -1)
                          << rt_Key.first;
                    }
                    orc_D.Screenshot("zeltcp-setup-lumesh.png");
                    // A device node empties the host list only; a double click on another device's
                    // application takes its address and port.
                    orc_D.ClickNode(F::TreeViewLumeshDevices, 2);
                    EXPECT_TRUE(WaitFor([&] { return orc_D.Lines(F::ListBoxHostsToConnect).empty(); }));
                    orc_D.ClickNode(F::TreeViewLumeshDevices, 3, true);
                    EXPECT_TRUE(WaitFor([&] {
                      return orc_D.Lines(F::ListBoxHostsToConnect) == std::vector<std::string>{"198.18.2.9::5020"};
                    }));
                    orc_D.Press(F::BitBtn1);
                    EXPECT_TRUE(orc_D.WaitClosed());
                  }),
            1);
  EXPECT_NE(Ini().find("NUM_HOSTS=1"), std::string::npos) << Ini();
  EXPECT_NE(Ini().find("HOST_IP=198.18.2.9"), std::string::npos);
  EXPECT_NE(Ini().find("HOST_PORT=5020"), std::string::npos);
}

// The device answers each of the PC's three requests with 2000 applications to show: the tree
// takes 4096 nodes, the last one saying that some were left out, and the press is over soon
// after the search (which waits 1.5 s after the last answer).
TEST_F(SetupGui, LumeshFloodInsideANamespace) {
  const std::vector<std::string> c_Required = NamespaceAddresses();
  if (c_Required.empty()) {
    GTEST_SKIP() << "runs only inside the namespaces of lumesh_wine_netns.sh";
  }
  ASSERT_EQ(zelplat::GetLocalAddresses(), c_Required) << "not inside the test's namespace: nothing is sent";
  std::vector<std::string> c_Expected;
  while (c_Expected.size() < F::hu32_LUMESH_MAX_NODES) {
    c_Expected.push_back("Fake box (LM-4711)");
    for (int s32_App = 0; (s32_App < 2000) && (c_Expected.size() < F::hu32_LUMESH_MAX_NODES); ++s32_App) {
      c_Expected.push_back("  canif");
    }
  }
  c_Expected.push_back(F::hpcn_LUMESH_MORE_NODE);
  Load(hc_INI);
  EXPECT_EQ(Setup(0,
                  [&](C_Dialog &orc_D) {
                    const auto c_Start = Clock::now();
                    orc_D.Press(F::BtnLumeshScan);
                    EXPECT_TRUE(WaitFor([&] { return !orc_D.Enabled(F::BtnLumeshScan); }, 5000));
                    EXPECT_TRUE(WaitFor([&] { return orc_D.Enabled(F::BtnLumeshScan); }, 120000));
                    const long long s64_Ms =
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c_Start).count();
                    std::printf("lumesh flood: the press took %lld ms\n", s64_Ms);
                    EXPECT_LT(s64_Ms, 30000);  // before: minutes, for the tree drew every node it was given
                    const std::vector<std::string> c_Nodes = orc_D.Nodes(F::TreeViewLumeshDevices);
                    ASSERT_EQ(c_Nodes.size(), c_Expected.size());
                    EXPECT_TRUE(c_Nodes == c_Expected);
                    // The note at the end of the tree, scrolled into view; a click on it picks nothing.
                    (void)SendMessageA(orc_D.Item(F::TreeViewLumeshDevices), TVM_ENSUREVISIBLE, 0U,
                                       SendMessageA(orc_D.Item(F::TreeViewLumeshDevices), TVM_GETNEXTITEM,
                                                    TVGN_LASTVISIBLE, 0));
                    orc_D.Screenshot("zeltcp-setup-lumesh-flood.png");
                    const std::vector<std::string> c_Hosts = orc_D.Lines(F::ListBoxHostsToConnect);
                    orc_D.ClickNode(F::TreeViewLumeshDevices, static_cast<int>(c_Nodes.size()) - 1);
                    orc_D.Sync();
                    EXPECT_EQ(orc_D.Lines(F::ListBoxHostsToConnect), c_Hosts);
                    orc_D.Press(F::BitBtn2);
                    EXPECT_TRUE(orc_D.WaitClosed());
                  }),
            0);
}

TEST_F(SetupGui, TheStandardCallAndAChannelOutOfRange) {
  Load(hc_INI);
  EXPECT_EQ(mpc_Dll->CANext_InterfaceSetup(1), -1);
  EXPECT_TRUE(Dialogs().empty());
  bool q_Shown = false;
  (void)WithUser(
      [&] {
        mpc_Dll->CAN_InterfaceSetup(0);
        return 0;
      },
      [&] {
        C_Dialog c_D = C_Dialog::Wait(hpcn_SETUP);
        q_Shown = c_D.Open() && (c_D.Get(F::GroupBox5) == "Setup of communication channel 0");
        c_D.Press(F::BitBtn2);
        EXPECT_TRUE(c_D.WaitClosed());
      });
  EXPECT_TRUE(q_Shown);
}

}  // namespace
