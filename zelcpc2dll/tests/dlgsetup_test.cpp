/*
 * Tests the setup dialog's logic without a window: the caption and byte formatting, the mapping
 * between settings and the dialog's text fields, the input check behind OK, and a whole setup run
 * through a scripted view. The CpcTest fixture supplies the shared Settings(), the ini and cpcconf
 * writers, the fake driver's call log and the texts of the boxes the code shows. RunInterfaceSetup
 * shows fields built from the settings. On Cancel nothing changes. On OK the fields go back into
 * the settings, the channel is initialised, and the ini is written only when that init succeeds.
 */
#include "DlgSetup.h"

#include <functional>

#include "CpcTestFixture.h"

namespace zelcpc2test {
namespace {

using zelcpc2::Settings;
using zelcpc2::T_SetupFields;

// Every byte comes out as "0x" and two uppercase hex digits, so 12 gives "0x0C" and 0 gives
// "0x00".
TEST(SetupTexts, CaptionAndHexBytes) {
  EXPECT_EQ(zelcpc2::SetupCaption(), "CAN Setup   zelcpc2.dll  DLL-Version: 1.05r0");
  EXPECT_EQ(zelcpc2::FormatHexByte(0), "0x00");
  EXPECT_EQ(zelcpc2::FormatHexByte(12), "0x0C");
  EXPECT_EQ(zelcpc2::FormatHexByte(0xDA), "0xDA");
  EXPECT_EQ(zelcpc2::FormatHexByte(255), "0xFF");
}

using SetupDialog = CpcTest;

// The bitrate becomes an index into the dialog's list: 1000 is entry 8 and 400 is entry 6, while
// 800 has no entry and yields -1, meaning no selection. Untouched fields show their defaults, such
// as output control 0xDA and mask 0xFF.
TEST_F(SetupDialog, SettingsToDialog) {
  Settings().channel = 12;
  Settings().bitrate = 1000;
  Settings().accMaskN[3] = 0x0F;
  T_SetupFields f = zelcpc2::SettingsToDialog(Settings());
  EXPECT_EQ(f.channel, "12");
  EXPECT_EQ(f.bitrateIndex, 8);
  EXPECT_EQ(f.outputControl, "0xDA");
  EXPECT_EQ(f.accCode, "0x00");
  EXPECT_EQ(f.accMask, "0xFF");
  EXPECT_EQ(f.accMaskN[3], "0x0F");
  EXPECT_EQ(f.accCodeN[0], "0x00");
  Settings().bitrate = 800;
  EXPECT_EQ(zelcpc2::SettingsToDialog(Settings()).bitrateIndex, -1);
  Settings().bitrate = 400;
  EXPECT_EQ(zelcpc2::SettingsToDialog(Settings()).bitrateIndex, 6);
}

// Each case changes one field of otherwise valid input. Decimal and 0x-hex are both accepted. Byte
// fields take 0..255 and the channel takes 0..99, so "256", "0x1FF" and "100" fail just like "-1",
// "1.5", "0xG1" or an empty field, each with the single box "Values must be numeric !".
TEST_F(SetupDialog, InputChecks) {
  const T_SetupFields good = zelcpc2::SettingsToDialog(Settings());
  EXPECT_TRUE(zelcpc2::BitBtn1Click(good));
  EXPECT_TRUE(BoxTexts().empty());
  struct {
    // Pointer to the string member that the case overwrites.
    std::string T_SetupFields::*field;
    const char *text;
    bool ok;
  } cases[] = {
      {&T_SetupFields::accMask, "256", false},         {&T_SetupFields::accMask, "0xG1", false},
      {&T_SetupFields::accMask, "255", true},          {&T_SetupFields::accMask, "-1", false},
      {&T_SetupFields::accCode, "12", true},           {&T_SetupFields::accCode, "", false},
      {&T_SetupFields::outputControl, "0x1FF", false}, {&T_SetupFields::outputControl, "0x0", true},
      {&T_SetupFields::channel, "100", false},         {&T_SetupFields::channel, "", false},
      {&T_SetupFields::channel, "99", true},           {&T_SetupFields::channel, "0x10", true},
      {&T_SetupFields::channel, "-1", false},          {&T_SetupFields::channel, "1.5", false},
  };
  for (const auto &c : cases) {
    // Only the boxes of the current case are compared.
    boxes_->Clear();
    T_SetupFields f = good;
    f.*c.field = c.text;
    EXPECT_EQ(zelcpc2::BitBtn1Click(f), c.ok) << c.text;
    EXPECT_EQ(BoxTexts(), c.ok ? std::vector<std::string>{} : std::vector<std::string>{"Values must be numeric !"})
        << c.text;
  }
  // The four per-byte code and mask fields are checked as well.
  for (int i = 0; i < 4; ++i) {
    T_SetupFields f = good;
    f.accCodeN[i] = "x";
    EXPECT_FALSE(zelcpc2::BitBtn1Click(f)) << i;
    f = good;
    f.accMaskN[i] = "300";
    EXPECT_FALSE(zelcpc2::BitBtn1Click(f)) << i;
  }
  boxes_->Clear();
  T_SetupFields f = good;
  // A missing bitrate selection is refused like a bad number.
  f.bitrateIndex = -1;
  EXPECT_FALSE(zelcpc2::BitBtn1Click(f));
  EXPECT_EQ(BoxTexts().size(), 1u);  // one box for the first failing field only
}

// Parsing accepts both notations, but SettingsToDialog writes hex. "12" is stored as 12 and shown
// as "0x0C", and "0x7f" is stored as 127 and shown as "0x7F". List entry 5 stands for 250 in both
// directions.
TEST_F(SetupDialog, DecimalValueShownAsHexNextTime) {
  T_SetupFields f = zelcpc2::SettingsToDialog(Settings());
  f.accCode = "12";
  f.accCodeN[2] = "0x7f";
  f.bitrateIndex = 5;
  f.channel = "3";
  zelcpc2::DialogToSettings(f, Settings());
  EXPECT_EQ(Settings().accCode, 12);
  EXPECT_EQ(Settings().bitrate, 250);
  EXPECT_EQ(Settings().channel, 3);
  T_SetupFields again = zelcpc2::SettingsToDialog(Settings());
  EXPECT_EQ(again.accCode, "0x0C");
  EXPECT_EQ(again.accCodeN[2], "0x7F");
  EXPECT_EQ(again.bitrateIndex, 5);
}

// The form as the test drives it: checks the caption, edits the fields, then OK or Cancel.
class C_ScriptedView final : public zelcpc2::I_SetupView {
 public:
  // Counts the run and keeps the caption and a copy of the fields as first shown. It then lets
  // edit change the caller's fields and returns ok, where true stands for OK and false for Cancel.
  bool Run(T_SetupFields &fields, const std::string &caption) override {
    ++runs;
    shownCaption = caption;
    shown = fields;
    if (edit) {
      edit(fields);
    }
    return ok;
  }
  // Left empty, the fields come back as shown.
  std::function<void(T_SetupFields &)> edit;
  bool ok = true;
  int runs = 0;
  std::string shownCaption;
  T_SetupFields shown;
};

// Cancel discards the edits: the settings keep their defaults, the ini stays byte for byte, and no
// driver call or box happens.
TEST_F(SetupDialog, CancelChangesNothing) {
  WriteIni("[ZELCPC2]\r\nCHANNEL=0\r\n");
  C_ScriptedView view;
  view.ok = false;
  view.edit = [](T_SetupFields &f) {
    f.channel = "5";
    f.accCode = "0x33";
    f.bitrateIndex = 0;
  };
  zelcpc2::RunInterfaceSetup(view);
  EXPECT_EQ(view.runs, 1);
  EXPECT_EQ(view.shownCaption, "CAN Setup   zelcpc2.dll  DLL-Version: 1.05r0");
  EXPECT_EQ(Settings().channel, 0);
  EXPECT_EQ(Settings().accCode, 0);
  EXPECT_EQ(Settings().bitrate, 125);
  EXPECT_EQ(ReadFile(IniPath()), "[ZELCPC2]\r\nCHANNEL=0\r\n");
  EXPECT_TRUE(FakeLog().empty());
  EXPECT_TRUE(BoxTexts().empty());
}

// OK while not initialised opens the channel named after the entered number (4 gives CHAN04) and
// writes the ini. Clearing the settings and reading the file back shows what was saved.
TEST_F(SetupDialog, OkBeforeInitOpensAndSaves) {
  WriteIni("[ZELCPC2]\r\n");
  WriteCpcConf("[CHAN04]\r\nInterfaceType=CPC-USB\r\n");
  C_ScriptedView view;
  view.edit = [](T_SetupFields &f) {
    f.channel = "4";
    f.bitrateIndex = 7;  // 500
    f.accMask = "12";
  };
  zelcpc2::RunInterfaceSetup(view);
  EXPECT_TRUE(zelcpc2::IsInitialised());
  EXPECT_EQ(FakeLog()[1], "CPC_OpenChannel CHAN04");
  EXPECT_EQ(zelcpc2::InterfaceTypeFlag(), 1);
  zelcpc2::T_Settings saved = Settings();
  Settings() = zelcpc2::T_Settings{};
  zelcpc2::AccessConfigFile("zelcpc2.ini", zelcpc2::kIniModeRead);
  EXPECT_EQ(Settings().channel, 4);
  EXPECT_EQ(Settings().bitrate, 500);
  EXPECT_EQ(Settings().accMask, 12);
  EXPECT_EQ(saved.accMask, 12);
  EXPECT_TRUE(BoxTexts().empty());
}

// OK after CAN_Init closes the channel and runs the init sequence again: eleven logged calls in
// all, with the close as the sixth.
TEST_F(SetupDialog, OkWhileInitialisedReinitialises) {
  ASSERT_EQ(CAN_Init(), 0);
  C_ScriptedView view;
  view.edit = [](T_SetupFields &f) { f.bitrateIndex = 1; };  // 20
  zelcpc2::RunInterfaceSetup(view);
  const std::vector<std::string> log = FakeLog();
  ASSERT_EQ(log.size(), 11u);
  EXPECT_EQ(log[5], "CPC_CloseChannel 0");
  EXPECT_EQ(InitParams()[10], 0x18);
  // The ini may land beside the test or in the Windows folder. The Windows copy is removed so that
  // later tests do not read it.
  EXPECT_TRUE(fs::exists(IniPath()) || fs::exists(fs::path(windowsDir_) / "zelcpc2.ini"));
  std::error_code ec;
  fs::remove(fs::path(windowsDir_) / "zelcpc2.ini", ec);
}

// A bitrate without bit timing makes the init fail. Both boxes appear and the ini keeps its old
// text, yet the settings hold 400, so the next dialog preselects entry 6.
TEST_F(SetupDialog, OkWithFailingInitKeepsTheFile) {
  WriteIni("[ZELCPC2]\r\nBITRATE=125\r\n");
  C_ScriptedView view;
  view.edit = [](T_SetupFields &f) { f.bitrateIndex = 6; };  // 400: no bit timing
  zelcpc2::RunInterfaceSetup(view);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"zelcpc2.dll: Invalid Bitrate (check zelcpc2.ini)!", "Could not init CAN !"}));
  EXPECT_EQ(Settings().bitrate, 400);
  EXPECT_FALSE(zelcpc2::IsInitialised());
  EXPECT_EQ(ReadFile(IniPath()), "[ZELCPC2]\r\nBITRATE=125\r\n");
  // The next dialog shows 400 selected.
  C_ScriptedView again;
  again.ok = false;
  zelcpc2::RunInterfaceSetup(again);
  EXPECT_EQ(again.shown.bitrateIndex, 6);
}

}  // namespace
}  // namespace zelcpc2test
