// The three edit dialogs of the setup dialog, worked by a user without a screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/DlgEditHost.h"
#include "setup/DlgEditIPAdr.h"
#include "setup/DlgEditMessageRange.h"
#include "tests/common/Looppeers.h"
#include "tests/setup/Fakedialog.h"

namespace {

using dialogtest::C_FakeRunner;
using dialogtest::C_FakeUser;
using D = TDlgMessageRange;

// Runs the three edit dialogs under a fake modal runner, where a lambda queued with Then plays the
// user: it reads the fields as opened, types, toggles and presses, and its checks run while the
// dialog is still open. A BoxRecorder in each case catches every message box, and ErrorBoxes turns
// the expected texts into the "Error|text" form the recorder lists, so an empty list means no box
// was shown. After ShowModal returns, each test checks the result code and what the dialog wrote
// back.
std::vector<std::string> ErrorBoxes(const std::vector<std::string> &orc_Texts) {
  std::vector<std::string> c_Boxes;
  for (const std::string &rc_Text : orc_Texts) {
    c_Boxes.push_back("Error|" + rc_Text);
  }
  return c_Boxes;
}

// A failed check does not stop the ones after it: "-1" reads as 0xFFFFFFFF, which breaks the
// 11-bit bound and then lies above the high ID 0x7FF, giving two boxes in that order.
TEST(DlgMessageRange, ShowsTheRangeInHexadecimalAndChecksWhatComesBack) {
  const char *const pcn_NUMERIC = "IDs and Reset Timeout must be numeric !";
  const char *const pcn_11BIT = "IDs must be <= 0x7FF ! ";
  const char *const pcn_29BIT = "IDs must be <= 0x1FFFFFFF !";
  const char *const pcn_ORDER = "Low ID must be <= High ID !";
  struct {
    const char *pcn_What;
    T_MessageRange t_Preset;
    const char *pcn_Low;
    const char *pcn_High;
    bool q_Extended;
    std::vector<std::string> c_Boxes;
    // The range is written back even when the press is refused, so a refused 0x800 still shows
    // here; u8_Type comes back as 0 without the extended box and 2 with it.
    T_MessageRange t_After;  // the dialog's range after the press
  } const at_Cases[] = {
      {"11-bit bound above 0x7FF", {0U, 0x7FFU, 0U}, "0x000", "0x800", false, {pcn_11BIT}, {0U, 0x800U, 0U}},
      {"the same as 29-bit", {0U, 0x7FFU, 0U}, "0x000", "0x800", true, {}, {0U, 0x800U, 2U}},
      {"low above high", {0U, 0x7FFU, 0U}, "0x10", "0x5", false, {pcn_ORDER}, {0x10U, 0x5U, 0U}},
      {"no number: the high text is not taken",
       {0x10U, 0x5U, 0U},
       "abc",
       "0x5",
       false,
       {pcn_NUMERIC, pcn_ORDER},
       {0x10U, 0x5U, 0U}},
      {"no number in the high text", {0x10U, 0x7FFU, 0U}, "0x20", "zz", false, {pcn_NUMERIC}, {0x20U, 0x7FFU, 0U}},
      {"-1 fails an 11-bit range",
       {0U, 0x7FFU, 0U},
       "-1",
       "0x7FF",
       false,
       {pcn_11BIT, pcn_ORDER},
       {0xFFFFFFFFU, 0x7FFU, 0U}},
      {"-1 fails a 29-bit range",
       {0U, 0x7FFU, 0U},
       "-1",
       "0x7FF",
       true,
       {pcn_29BIT, pcn_ORDER},
       {0xFFFFFFFFU, 0x7FFU, 2U}},
      {"29-bit bound above 0x1FFFFFFF", {0U, 0U, 2U}, "0", "0x20000000", true, {pcn_29BIT}, {0U, 0x20000000U, 2U}},
      {"decimal input", {0U, 0U, 0U}, "0", "2047", false, {}, {0U, 0x7FFU, 0U}},
      {"remote 29-bit range comes back as data frames",
       {1U, 2U, 3U},
       "0x00000001",
       "0x00000002",
       true,
       {},
       {1U, 2U, 2U}},
      {"remote 11-bit range comes back as data frames",
       {1U, 2U, 1U},
       "0x00000001",
       "0x00000002",
       false,
       {},
       {1U, 2U, 0U}},
  };
  // In the "no number" row the low text keeps the preset 0x10 and the high text is not read, so
  // the order check still compares 0x10 with 0x5 and adds a second box.
  for (const auto &rt_Case : at_Cases) {
    SCOPED_TRACE(rt_Case.pcn_What);
    looppeers::BoxRecorder c_Boxes;
    TDlgMessageRange c_Dialog;
    c_Dialog.t_Range = rt_Case.t_Preset;
    C_FakeRunner c_Runner;
    bool q_ClosedByOk = false;
    c_Runner.Then([&](C_FakeUser &orc_User) {
      orc_User.Type(D::EIDLow, rt_Case.pcn_Low);
      orc_User.Type(D::EIDHigh, rt_Case.pcn_High);
      // Clicked only when the state differs, since a click toggles the box.
      if (orc_User.View().GetChecked(D::CheckBoxExtId) != rt_Case.q_Extended) {
        orc_User.Click(D::CheckBoxExtId);
      }
      orc_User.Click(D::BitBtn1);
      // True only if this press closed the dialog with OK.
      q_ClosedByOk = (orc_User.Result() == hs32_RESULT_OK);
      // A refused press keeps the dialog open with the fields as the user left them.
      EXPECT_EQ(orc_User.View().GetText(D::EIDLow), rt_Case.pcn_Low);
    });
    const int32_t s32_Result = c_Runner.ShowModal(c_Dialog, nullptr);
    EXPECT_EQ(c_Runner.Shown(), std::vector<std::string>{"Edit message range"});
    EXPECT_EQ(c_Boxes.Boxes(), ErrorBoxes(rt_Case.c_Boxes));
    EXPECT_EQ(q_ClosedByOk, rt_Case.c_Boxes.empty());
    // A refused press leaves the dialog open when the lambda returns, and the runner then gives
    // back cancel.
    EXPECT_EQ(s32_Result, rt_Case.c_Boxes.empty() ? hs32_RESULT_OK : hs32_RESULT_CANCEL);
    EXPECT_EQ(c_Dialog.t_Range.u32_Low, rt_Case.t_After.u32_Low);
    EXPECT_EQ(c_Dialog.t_Range.u32_High, rt_Case.t_After.u32_High);
    EXPECT_EQ(c_Dialog.t_Range.u8_Type, rt_Case.t_After.u8_Type);
  }
}

TEST(DlgMessageRange, OpensWithTheRangeAsItWasEntered) {
  struct {
    T_MessageRange t_Range;
    const char *pcn_Low;
    const char *pcn_High;
    bool q_Extended;
  } const at_Cases[] = {
      {{0U, 2047U, 0U}, "0x00000000", "0x000007FF", false},
      {{0x100U, 0x1FFFFFFFU, 2U}, "0x00000100", "0x1FFFFFFF", true},
      {{0xABU, 0xCDU, 3U}, "0x000000AB", "0x000000CD", true},
      {{0U, 0U, 1U}, "0x00000000", "0x00000000", false},
  };
  // In these rows types 2 and 3 open checked and 0 and 1 unchecked, and each ID shows as "0x" plus
  // eight uppercase hex digits.
  for (const auto &rt_Case : at_Cases) {
    TDlgMessageRange c_Dialog;
    c_Dialog.t_Range = rt_Case.t_Range;
    C_FakeRunner c_Runner;
    c_Runner.Then([&](C_FakeUser &orc_User) {
      EXPECT_EQ(orc_User.View().GetText(D::EIDLow), rt_Case.pcn_Low);
      EXPECT_EQ(orc_User.View().GetText(D::EIDHigh), rt_Case.pcn_High);
      EXPECT_EQ(orc_User.View().GetChecked(D::CheckBoxExtId), rt_Case.q_Extended);
      orc_User.Click(D::BitBtn2);
    });
    EXPECT_EQ(c_Runner.ShowModal(c_Dialog, nullptr), hs32_RESULT_CANCEL);
  }
}

TEST(DlgEditHost, TakesTheHostTextAndTheLow16BitsOfThePort) {
  using H = TDlgEditHost;
  struct {
    const char *pcn_Host;
    const char *pcn_Port;
    bool q_Ok;
    uint16_t u16_Port;  // after the press
  } const at_Cases[] = {
      {"plc.local", "5020", true, 5020U}, {"10.0.0.1", "70000", true, 4464U},
      {"10.0.0.1", "0x50", true, 0x50U},  {"", "1", true, 1U},
      {"10.0.0.2", "", false, 0U},        {"10.0.0.3", "port", false, 0U},
  };
  // "70000" keeps its low 16 bits, 70000 - 65536 = 4464, and "0x50" reads as 80; an empty host is
  // taken, while an empty or non-numeric port refuses the press and leaves the port at 0.
  for (const auto &rt_Case : at_Cases) {
    SCOPED_TRACE(rt_Case.pcn_Port);
    looppeers::BoxRecorder c_Boxes;
    TDlgEditHost c_Dialog;
    C_FakeRunner c_Runner;
    c_Runner.Then([&](C_FakeUser &orc_User) {
      // A new host: empty text and port 0.
      EXPECT_EQ(orc_User.View().GetText(H::EdtIp), "");
      EXPECT_EQ(orc_User.View().GetText(H::EdtPort), "0");
      EXPECT_EQ(orc_User.View().Get(H::EdtPort).t_Def.u16_MaxLength, 5U);
      orc_User.Type(H::EdtIp, rt_Case.pcn_Host);
      orc_User.Type(H::EdtPort, rt_Case.pcn_Port);
      orc_User.Click(H::BitBtn1);
    });
    EXPECT_EQ(c_Runner.ShowModal(c_Dialog, nullptr), rt_Case.q_Ok ? hs32_RESULT_OK : hs32_RESULT_CANCEL);
    EXPECT_EQ(c_Runner.Shown(), std::vector<std::string>{"Enter host parameters"});
    EXPECT_EQ(c_Dialog.t_Host.c_Host, rt_Case.pcn_Host);  // taken also when the port is refused
    EXPECT_EQ(c_Dialog.t_Host.u16_Port, rt_Case.u16_Port);
    EXPECT_EQ(c_Boxes.Boxes(),
              ErrorBoxes(rt_Case.q_Ok ? std::vector<std::string>{}
                                      : std::vector<std::string>{"Port must be numeric (0...65353) !"}));
  }

  // Cancel after editing the host text leaves t_Host as preset.
  TDlgEditHost c_Preset;
  c_Preset.t_Host = T_Host{"gateway", 4000U};
  C_FakeRunner c_Runner;
  c_Runner.Then([&](C_FakeUser &orc_User) {
    EXPECT_EQ(orc_User.View().GetText(H::EdtIp), "gateway");
    EXPECT_EQ(orc_User.View().GetText(H::EdtPort), "4000");
    orc_User.Type(H::EdtIp, "changed");
    orc_User.Click(H::BitBtn2);
  });
  EXPECT_EQ(c_Runner.ShowModal(c_Preset, nullptr), hs32_RESULT_CANCEL);
  EXPECT_EQ(c_Preset.t_Host.c_Host, "gateway");
}

TEST(DlgEdtIpAdr, GivesBackWhatWasTypedAndNothingOnCancel) {
  using I = TDlgEdtIpAdr;
  // The address format is not checked: an empty text and "not checked" both come back after OK.
  for (const char *const pcn_Typed : {"192.168.10.20", "", "not checked"}) {
    TDlgEdtIpAdr c_Dialog;
    c_Dialog.SetAddress("10.1.1.1");
    C_FakeRunner c_Runner;
    c_Runner.Then([&](C_FakeUser &orc_User) {
      EXPECT_EQ(orc_User.View().GetText(I::EdtIpAdr), "10.1.1.1");
      orc_User.Type(I::EdtIpAdr, pcn_Typed);
      orc_User.Click(I::BitBtnOK);
    });
    EXPECT_EQ(c_Runner.ShowModal(c_Dialog, nullptr), hs32_RESULT_OK);
    EXPECT_EQ(c_Dialog.GetAddress(), pcn_Typed);
    EXPECT_EQ(c_Runner.Shown(), std::vector<std::string>{"Enter IP Address"});
  }
  TDlgEdtIpAdr c_Dialog;
  c_Dialog.SetAddress("10.1.1.1");
  C_FakeRunner c_Runner;
  c_Runner.Then([&](C_FakeUser &orc_User) {
    orc_User.Type(I::EdtIpAdr, "typed");
    // Cancel keeps the address set before showing, even after typing.
    orc_User.Click(I::BitBtnCan);
  });
  EXPECT_EQ(c_Runner.ShowModal(c_Dialog, nullptr), hs32_RESULT_CANCEL);
  EXPECT_EQ(c_Dialog.GetAddress(), "10.1.1.1");
}

}  // namespace
