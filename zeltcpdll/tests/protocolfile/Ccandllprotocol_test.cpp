// The protocol-file writer on its own, with clocks the tests step, and the driver's calendar
// stamp on stepped clocks. The file is the real one in a temporary folder; it is read once the
// writer has let go of it (Windows lets nobody else open it while it is held).
#include "protocolfile/Ccandllprotocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/Ccandlltcp.h"
#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"

namespace {

using zeltcptest::TempDir;

// The clocks behind the writer's two functions.
struct Clocks {
  // Atomic because the threads test adds to it from several threads at once while the writer reads
  // it.
  std::atomic<uint64_t> us{0};
  std::string calendar = "01.02.2024 10:11:12:345.678";
  // Plain function pointers with a context, matching the writer's constructor; the context is the
  // fixture's clocks_ passed in Make.
  static uint64_t Us(void *context) { return static_cast<Clocks *>(context)->us.load(); }
  static std::string Calendar(void *context) { return static_cast<Clocks *>(context)->calendar; }
};

class WriterTest : public ::testing::Test {
 protected:
  // Rewrites the INI with only the given keys under [zeltcp] before each writer, so every case
  // starts from its own settings; the tests read the result from dir_, so the relative file name
  // must end up in that folder.
  std::unique_ptr<C_CANDLLProtocol> Make(const std::string &keys, const std::string &file = ".\\zeltcp.txt") {
    dir_.Write("zeltcp.ini", "[zeltcp]\n" + keys);
    return std::make_unique<C_CANDLLProtocol>(IniPath(), "zeltcp", file, &Clocks::Us, &clocks_, &Clocks::Calendar,
                                              &clocks_);
  }
  std::string IniPath() const { return (dir_.Path() / "zeltcp.ini").string(); }
  // Splits on CR LF, the line end the writer appends to each line.
  std::vector<std::string> FileLines() const { return zeltcptest::CrLfLines(dir_.Read("zeltcp.txt")); }

  TempDir dir_;
  Clocks clocks_;
  // Records any message box shown while the fixture lives, so tests can require that failures stay
  // silent.
  looppeers::BoxRecorder boxes_;
};

// Each case writes a header at 1000000 µs, an attach line at 1000250 µs and a detach line at
// 3000251 µs. In mode 1 the stamps are absolute: 1000.000, 1000.250 and 3000.251. In mode 2 the
// header stays absolute, and the next two stamps are the gaps since the previous line: 0.250 and
// 2000.001 (3000251 - 1000250 = 2000001 µs). Mode 0 ignores the microsecond clock and uses the
// calendar string.
TEST_F(WriterTest, StampsInTheThreeModes) {
  struct {
    const char *keys;
    std::vector<std::string> lines;
  } const cases[] = {
      {"DEBUG_FILE_CREATE=1\n",
       {"0000001000.000; ZELTCP.DLL V1.00r2; Timestamps: Milliseconds.microseconds from system start",
        "0000001000.250; DLL_PROCESS_ATTACH", "0000003000.251; DLL_PROCESS_DETACH"}},
      {"DEBUG_FILE_CREATE=1\nDEBUG_FILE_TIMESTAMP=2\n",
       {"0000001000.000; ZELTCP.DLL V1.00r2; Timestamps: Milliseconds.microseconds between individual function calls",
        "0000000000.250; DLL_PROCESS_ATTACH", "0000002000.001; DLL_PROCESS_DETACH"}},
      {"DEBUG_FILE_CREATE=1\nDEBUG_FILE_TIMESTAMP=0\n",
       {"01.02.2024 10:11:12:345.678; ; ZELTCP.DLL V1.00r2; Timestamps: Calendar time absolute",
        "01.02.2024 10:11:12:345.678; ; DLL_PROCESS_ATTACH", "01.02.2024 10:11:12:345.678; ; DLL_PROCESS_DETACH"}},
      // Any other mode counts from system start; 256 keeps its low 8 bits, 0.
      {"DEBUG_FILE_CREATE=1\nDEBUG_FILE_TIMESTAMP=9\n",
       {"0000001000.000; ZELTCP.DLL V1.00r2; Timestamps: Milliseconds.microseconds from system start",
        "0000001000.250; DLL_PROCESS_ATTACH", "0000003000.251; DLL_PROCESS_DETACH"}},
      {"DEBUG_FILE_CREATE=1\nDEBUG_FILE_TIMESTAMP=256\n",
       {"01.02.2024 10:11:12:345.678; ; ZELTCP.DLL V1.00r2; Timestamps: Calendar time absolute",
        "01.02.2024 10:11:12:345.678; ; DLL_PROCESS_ATTACH", "01.02.2024 10:11:12:345.678; ; DLL_PROCESS_DETACH"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    {
      clocks_.us = 1000000;
      auto writer = Make(c.keys);
      writer->WriteHeader("ZELTCP.DLL V1.00r2");
      clocks_.us = 1000250;
      writer->WriteAttach();
      clocks_.us = 3000251;
      writer->WriteDetach();
    }
    EXPECT_EQ(FileLines(), c.lines);
  }
}

// Turning on the relative mode is announced with the stamp 5000.000, and "x" then shows only the
// 100 µs since that line. The switch to calendar is announced in the calendar format.
TEST_F(WriterTest, ModeChangeIsAnnouncedInTheNewMode) {
  clocks_.us = 5000000;
  auto writer = Make("DEBUG_FILE_CREATE=1\n");
  // Setting the mode it already has writes no line.
  writer->SetTimeStampMode(1);  // unchanged: no line
  writer->SetTimeStampMode(2);
  clocks_.us = 5000100;
  writer->WriteText("x");
  writer->SetTimeStampMode(0);
  // Switching the file off releases it, so it can be read below while the writer still exists.
  writer->SetCreateFile(false);
  writer->SetTimeStampMode(1);  // no file: stored only
  EXPECT_EQ(writer->GetTimeStampMode(), 1);
  EXPECT_EQ(FileLines(), (std::vector<std::string>{
                             "0000005000.000; Timestamp format changed to: Milliseconds.microseconds between "
                             "individual function calls",
                             "0000000000.100; x",
                             "01.02.2024 10:11:12:345.678; ; Timestamp format changed to: Calendar time absolute"}));
}

// Each key keeps only its low 8 bits, read as a signed value for the kind. MODE=200 becomes -56
// and MODE=-1 stays negative; both fall back to kind 0. MODE=263 keeps 7. A hex value (0x3) is
// accepted. TIMESTAMP=258 keeps 2. Unreadable or empty values give kind 0 and mode 1, and CREATE=5
// counts as on.
TEST_F(WriterTest, KeysAreReadKeptInEightBitsAndSaved) {
  struct {
    const char *keys;
    bool create;
    int kind;
    int mode;
  } const cases[] = {
      {"", false, 0, 1},
      {"DEBUG_FILE_CREATE=5\nDEBUG_FILE_MODE=6\nDEBUG_FILE_TIMESTAMP=2\n", true, 6, 2},
      {"DEBUG_FILE_MODE=200\n", false, 0, 1},  // -56 in 8 bits
      {"DEBUG_FILE_MODE=-1\n", false, 0, 1},
      {"DEBUG_FILE_MODE=7\n", false, 7, 1},    // kept, but no valid kind
      {"DEBUG_FILE_MODE=263\n", false, 7, 1},  // low 8 bits: 7
      {"DEBUG_FILE_MODE=0x3\nDEBUG_FILE_TIMESTAMP=258\n", false, 3, 2},
      {"DEBUG_FILE_MODE=three\nDEBUG_FILE_TIMESTAMP=\n", false, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    auto writer = Make(c.keys, ".\\unused.txt");
    EXPECT_EQ(writer->GetCreateFile(), c.create);
    EXPECT_EQ(writer->GetProtocolKind(), c.kind);
    EXPECT_EQ(writer->GetTimeStampMode(), c.mode);
    // Releases the file that the CREATE=5 case opened, before the next writer targets the same
    // name.
    writer->SetCreateFile(false);
  }
  // Saved as integers into the given section; the rest of the file stays.
  auto writer = Make("OTHER=1\n", ".\\unused.txt");
  // Values are saved exactly as set, with no 8-bit folding: -3 and 200 come back unchanged.
  writer->SetProtocolKind(-3);
  writer->SetTimeStampMode(200);
  writer->SetCreateFile(true);
  writer->SaveParamsToIni(IniPath(), "zeltcp");
  const std::string ini = dir_.Read("zeltcp.ini");
  EXPECT_NE(ini.find("OTHER=1"), std::string::npos);
  EXPECT_NE(ini.find("DEBUG_FILE_CREATE=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DEBUG_FILE_MODE=-3"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DEBUG_FILE_TIMESTAMP=200"), std::string::npos) << ini;
  // A folder that does not exist makes the save fail; the test only requires that no exception
  // escapes.
  writer->SaveParamsToIni((dir_.Path() / "missing" / "zeltcp.ini").string(), "zeltcp");  // swallowed
}

// The kind selects the dispatcher's interpreter once; 7 is refused and leaves Layer 2.
TEST_F(WriterTest, KindSelectsTheColumnsOfEveryMessageLine) {
  // Identifier 0x51, two data bytes 03 21. The raw columns are 43 characters, so kind 3 pads 30
  // spaces to reach column 73 before its interpretation.
  const T_ZELCAN_Msg_TX get_snr{0x51, 0, 2, 0, 0, {0x03, 0x21}};
  const std::string raw = "0x00000051; 11B; STD; 2; 0x03; 0x21; ;;;;;;";
  struct {
    const char *kind;
    std::string columns;
  } const cases[] = {
      {"0", raw},
      {"3", raw + std::string(73 - raw.size(), ' ') + "REQ Node  03 get_snr ;"},
      {"7", raw},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    {
      auto writer = Make(std::string("DEBUG_FILE_CREATE=1\nDEBUG_FILE_MODE=") + c.kind + "\n");
      writer->LogCANext_Send_Msg(false, 0, get_snr);
      // Changing the kind after construction leaves the interpreter chosen at load in place, so
      // the second line has the same columns.
      writer->SetProtocolKind(1);  // the dispatcher keeps its kind
      writer->LogCANext_Send_Msg(true, 1, get_snr);
    }
    // The first argument is the failure flag: false gives OK, true gives ERR. The channel number
    // shows in brackets.
    EXPECT_EQ(FileLines(), (std::vector<std::string>{"0000000000.000; CANext_Send_Msg[CH0]; OK; " + c.columns,
                                                     "0000000000.000; CANext_Send_Msg[CH1]; ERR; " + c.columns}));
  }
}

// The device-list lines, the lines the driver cannot produce through its exports (a confirmed
// setup dialog, a failing CAN_Exit) and the conversions of the standard records; the whole
// table runs through the real library in Zeltcpprotocolfile_test, the device-list calls in
// gateway/Zeltcpgateway_test.
TEST_F(WriterTest, LinesOfTheDeviceListAndTheStandardRecords) {
  {
    auto writer = Make("DEBUG_FILE_CREATE=1\n");
    writer->LogCANtcp_ReadDeviceListFromServer(false, 2, 3, 17);
    writer->LogCANtcp_ReadDeviceListFromServer(true, 2, 3, 17);
    writer->LogCANtcp_GetDeviceName(false, 2, 1, "Controller B");
    writer->LogCANtcp_GetDeviceName(true, 2, 1, "never read");
    writer->LogCANext_InterfaceSetup(false, true, 1);
    writer->LogCAN_Exit(true);
    // The top bit of 0x9FFFFFFF marks a 29-bit identifier and is masked off (0x1FFFFFFF). The
    // flags byte 0xEE still shows STD, and a length of 9 prints all eight data bytes.
    const T_CANExtMsg ext{0x9FFFFFFFU, 9, 0xEE, {1, 2, 3, 4, 5, 6, 7, 8}};
    writer->LogCAN_Read_extMsg(false, ext);
    // Without the top bit, 0x7FFFFFFF counts as 11-bit yet prints unmasked.
    writer->LogCAN_Send_extRTR(false, T_CANExtMsg{0x7FFFFFFFU, 0, 0, {}});
    writer->LogCAN_Read_Msg(false, T_CANMsg{0xFFFF, 1, 0xEE, {0xFF}});
  }
  // clocks_.us is still 0 here, so every stamp is zero.
  const std::string s = "0000000000.000; ";
  EXPECT_EQ(FileLines(),
            (std::vector<std::string>{
                s + "CANtcp_ReadDeviceListFromServer[CH2]; NoOfDevices: 3; MaxLen: 17; OK",
                s + "CANtcp_ReadDeviceListFromServer[CH2]; ERROR",
                s + "CANtcpGetOneDeviceName[CH2]; Index: 1; DeviceName: Controller B; OK",
                s + "CANtcpGetOneDeviceName[CH2]; Index: 1; ERROR",
                s + "CANext_InterfaceSetup[CH1]; OK; CHG: YES",
                s + "CAN_Exit; ERROR",
                s + "CAN_Read_ExtMsg; OK; 0x1FFFFFFF; 29B; STD; 9; 0x01; 0x02; 0x03; 0x04; 0x05; 0x06; 0x07; 0x08; ",
                s + "CAN_Send_ExtRTR; OK; 0x7FFFFFFF; 11B; STD; 0; ;;;;;;;;",
                s + "CAN_Read_Msg; OK; 0x0000FFFF; 11B; STD; 1; 0xFF; ;;;;;;;",
            }));
}

TEST_F(WriterTest, SwitchingOffAndOnRecreatesTheFileEmpty) {
  auto writer = Make("DEBUG_FILE_CREATE=1\n");
  writer->WriteHeader("H");
  writer->SetCreateFile(false);
  EXPECT_FALSE(writer->GetCreateFile());
  writer->WriteText("not written");
  writer->LogCAN_Init(false);
  // Only the header remains: the text and the CAN_Init call made while off leave nothing.
  EXPECT_EQ(FileLines().size(), 1U);
  // Reopening truncates the file and writes no header; the second call finds it already on and
  // changes nothing.
  writer->SetCreateFile(true);  // anew, no header
  writer->SetCreateFile(true);  // already on: nothing
  writer->LogCAN_Init(false);
  writer->SetCreateFile(false);
  EXPECT_EQ(FileLines(), std::vector<std::string>{"0000000000.000; CAN_Init; OK"});

  // Off at load: no file is created, and an old one stays as it was.
  dir_.Write("zeltcp.txt", "old\r\n");
  // The writer is off from load, so even an attach never creates its file.
  auto off = Make("DEBUG_FILE_CREATE=0\n", ".\\zeltcp2.txt");
  off->WriteAttach();
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "zeltcp2.txt"));
}

TEST_F(WriterTest, AFileThatCannotBeCreatedLeavesNoFileAndNoMessage) {
  // A folder with the file's name cannot be opened as a file, so every write attempt fails.
  std::filesystem::create_directories(dir_.Path() / "folder.txt");
  {
    auto writer = Make("DEBUG_FILE_CREATE=1\n", ".\\folder.txt");
    writer->WriteAttach();
    writer->LogCAN_Init(true);
    writer->SetCreateFile(true);  // tries again, silently
    writer->WriteText("x");
  }
  {
    // The holder keeps zeltcp.txt open. The second writer cannot open it and loses its line, yet
    // it does not truncate the holder's lines.
    auto holder = Make("DEBUG_FILE_CREATE=1\n");
    holder->WriteText("held");
    auto second = Make("DEBUG_FILE_CREATE=1\n");  // the file is held: the second gets none
    second->WriteText("lost");
    holder->WriteText("still held");
  }
  EXPECT_EQ(FileLines(), (std::vector<std::string>{"0000000000.000; held", "0000000000.000; still held"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path() / "folder.txt"));
  // None of the failed opens produced a message box.
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(WriterTest, MissingClockFunctionsThrow) {
  dir_.Write("zeltcp.ini", "");
  // Pass 0 leaves out the microsecond function, pass 1 the calendar function; both must throw the
  // same C string.
  for (int missing = 0; missing < 2; ++missing) {
    try {
      C_CANDLLProtocol writer(IniPath(), "zeltcp", ".\\zeltcp.txt", missing == 0 ? nullptr : &Clocks::Us, &clocks_,
                              missing == 1 ? nullptr : &Clocks::Calendar, &clocks_);
      ADD_FAILURE() << "no exception";
    } catch (const char *text) {
      EXPECT_STREQ(text, "C_CANDLLProtocol::C_CANDLLProtocol: function pointer not set !");
    }
  }
}

// MakeLine prefixes the stamp with "; " and appends CR LF. Bytes below 0x20 and 0x7F become dots,
// while bytes from 0x80 up (0xE4, 0xFF) pass unchanged.
TEST_F(WriterTest, ControlBytesBecomeDots) {
  struct {
    std::string text, line;
  } const cases[] = {
      {"plain text, 100% printable ~", "S; plain text, 100% printable ~\r\n"},
      {std::string("a\r\nb\0c\x7f\x1b[2J\t\xe4\xff", 14), "S; a..b.c..[2J.\xe4\xff\r\n"},
      {"", "S; \r\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(C_CANDLLProtocol::MakeLine("S", c.text), c.line);
  }
  // Through the file: a flash-loader response whose version characters are CR, LF and ESC.
  {
    auto writer = Make("DEBUG_FILE_CREATE=1\nDEBUG_FILE_MODE=3\n");
    // Kind 3 interprets this flash-loader reply; its version bytes CR, LF, ESC and 0 print as four
    // dots before "/5".
    writer->LogCANext_Read_Msg(false, 0,
                               T_ZELCAN_Msg_RX{0x52, 0, 8, 0, 0, {0x03, 0x20, 0x02, '\r', '\n', 0x1B, 0, 5}, 0});
    // The embedded CR LF becomes dots, so the text cannot start a line of its own that looks like
    // a real call.
    writer->WriteText("Additional log message: server says \"x\r\n0000000000.000; CAN_Init; OK\"");
  }
  const std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NE(lines[0].find("get_version_number VER: ..../5;"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "0000000000.000; Additional log message: server says \"x..0000000000.000; CAN_Init; OK\"");
}

// Host-thread calls and a transport thread's error reports at once: every line whole, none
// lost, none interleaved (and no data race under TSan).
TEST_F(WriterTest, ThreadsWritingAtOnceGiveWholeLines) {
  constexpr int kThreads = 4;
  constexpr int kLines = 1500;
  auto writer = Make("DEBUG_FILE_CREATE=1\nDEBUG_FILE_MODE=1\nDEBUG_FILE_TIMESTAMP=2\n");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const T_ZELCAN_Msg_TX tx{0x705, 0, 1, 0, 0, {0x05}};
      for (int i = 0; i < kLines; ++i) {
        // Every thread advances the shared clock, so the stamps move while lines are written
        // concurrently.
        clocks_.us += 7;
        // Even-numbered threads log sends on their own channel number, and odd ones write reports.
        if (t % 2 == 0) {
          writer->LogCANext_Send_Msg(false, static_cast<uint8_t>(t), tx);
        } else {
          writer->WriteText("Additional log message: thread " + std::to_string(t) + " report " + std::to_string(i));
        }
      }
    });
  }
  // Meanwhile the setup switches the mode back and forth.
  for (int i = 0; i < 50; ++i) writer->SetTimeStampMode(static_cast<uint8_t>(1 + i % 2));
  for (std::thread &t : threads) t.join();
  writer.reset();
  int sends = 0, reports = 0, changes = 0;
  std::set<std::string> seen;
  // The one-byte columns take 38 characters, so 35 spaces pad the interpretation to column 73.
  const std::string send_text = "; OK; 0x00000705; 11B; STD; 1; 0x05; ;;;;;;;" + std::string(73 - 38, ' ') +
                                "HB/Guard  05 : TGL:0 : ST:OPERATIONAL;";
  for (const std::string &line : FileLines()) {
    // In modes 1 and 2 the stamp is always 14 characters, followed by "; ".
    ASSERT_GE(line.size(), 16U) << line;
    ASSERT_EQ(line.substr(14, 2), "; ") << line;
    const std::string text = line.substr(16);
    if (text.rfind("CANext_Send_Msg[CH", 0) == 0) {
      // Offset 19 skips "CANext_Send_Msg[CH" (18 characters) and the single channel digit.
      ASSERT_EQ(text.substr(19), "]" + send_text) << line;
      ++sends;
    } else if (text.rfind("Additional log message: thread ", 0) == 0) {
      // A duplicate report would mean a line was written twice.
      ASSERT_TRUE(seen.insert(text).second) << line;
      ++reports;
    } else if (text.rfind("Timestamp format changed to: ", 0) == 0) {
      ++changes;
    } else {
      FAIL() << "unexpected line: " << line;
    }
  }
  EXPECT_EQ(sends, kThreads / 2 * kLines);
  EXPECT_EQ(reports, kThreads / 2 * kLines);
  EXPECT_EQ(changes, 50);
}

class ListRecorder : public C_SelectionList {
 public:
  // Clear sets -2, so a -3 left after filling means Clear was never called; the initial "stale"
  // entry must also disappear.
  void Clear() override { entries.clear(), selected = -2; }
  void Add(const std::string &entry) override { entries.push_back(entry); }
  void Select(int32_t index) override { selected = index; }
  std::vector<std::string> entries{"stale"};
  int32_t selected = -3;
};

TEST_F(WriterTest, SetupListsAndModeNames) {
  const std::vector<std::string> protocols = {"L7-Protocol: CAN Layer 2",     "L7-Protocol: CANopen",
                                              "L7-Protocol: ZEL PAXOR",       "L7-Protocol: ZEL Flashloader",
                                              "L7-Protocol: ZEL FF",          "L7-Protocol: QX Generic Driver",
                                              "L7-Protocol: ZEL ZORP-IP!/EKU"};
  const std::vector<std::string> modes = {"Absolute calendar (date + time)",
                                          "Absolute since system start (milli-seconds.micro-seconds)",
                                          "Relative to last recorded item (milli-seconds.micro-seconds)"};
  struct {
    int kind, mode;
    int32_t kind_selected, mode_selected;
  } const cases[] = {
      {0, 1, 0, 1}, {6, 2, 6, 2},   {7, 3, 7, 3},  // one past the last entry: no selection
      {3, 4, 3, 0}, {5, 255, 5, 0},                // larger: the first entry
  };
  auto writer = Make("", ".\\unused.txt");
  for (const auto &c : cases) {
    writer->SetProtocolKind(static_cast<int8_t>(c.kind));
    writer->SetTimeStampMode(static_cast<uint8_t>(c.mode));
    ListRecorder kind_list, mode_list;
    writer->FillProtocolLists(kind_list, mode_list);
    EXPECT_EQ(kind_list.entries, protocols);
    EXPECT_EQ(mode_list.entries, modes);
    EXPECT_EQ(kind_list.selected, c.kind_selected) << c.kind;
    EXPECT_EQ(mode_list.selected, c.mode_selected) << c.mode;
  }
  ZELCL::C_ZCLString name;
  EXPECT_EQ(C_CANDLLProtocol::GetTimeStampModeName(2, name), 0);
  EXPECT_STREQ(name.c_str(), modes[2].c_str());
  // Mode 3 has no name: the result is -5, and the name is set to "Timestamp: Unknown".
  EXPECT_EQ(C_CANDLLProtocol::GetTimeStampModeName(3, name), -5);
  EXPECT_STREQ(name.c_str(), "Timestamp: Unknown");
}

// The configuration save writes the writer's three keys into the driver section after the
// channels, whatever the setup changed in the writer.
TEST_F(WriterTest, TheConfigurationSaveWritesTheWritersKeys) {
  // No DEBUG_FILE_CREATE key is given, so it is saved as 0, and DLL_ERROR_MESSAGES_ENABLED is
  // saved as 1; the other two keys keep their INI values.
  dir_.Write("zeltcp.ini", "[zeltcp]\nDEBUG_FILE_MODE=3\nDEBUG_FILE_TIMESTAMP=2\n[CHANNEL_0]\nTCP_MODE=0\n");
  C_CANDLLTcp driver("zeltcp", "zeltcp", "V1.00r2");
  ASSERT_EQ(driver.ProcessAttach(nullptr), 0);
  ASSERT_EQ(driver.SaveParameters(), 0);
  std::string ini = dir_.Read("zeltcp.ini");
  EXPECT_NE(ini.find("DEBUG_FILE_CREATE=0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DEBUG_FILE_MODE=3"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DEBUG_FILE_TIMESTAMP=2"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DLL_ERROR_MESSAGES_ENABLED=1"), std::string::npos) << ini;
  driver.ProcessDetach(false);
}

// ---- the driver's calendar stamp ----

class SteppedClocks : public C_DriverClocks {
 public:
  uint64_t GetTickCountUS() const override { return us; }
  zelplat::LocalDateTime GetLocalNow() const override { return now; }
  void Wall(int y, int mo, int d, int h, int mi, int s, int ms) {
    now.year = y, now.month = mo, now.day = d, now.hour = h, now.minute = mi, now.second = s, now.millisecond = ms;
  }
  uint64_t us = 0;
  zelplat::LocalDateTime now;
};

// Calibrated at 23:59:50.000 and 7000 s on the microsecond clock. Step 2 adds 1234567 µs, giving
// 51.234567, which is within 100 ms of the wall clock's 51.234. Step 3 gives 51.235067 against
// 51.150, so it is kept. A 5 s forward jump and a 2 s backward jump recalibrate to the wall clock.
// From 54.236, 5.8 s more reaches 00:00:00.036 on 01.03, after the leap day. The wall clock's own
// date change recalibrates as well.
TEST(CalendarStamp, FollowsTheMicrosecondClockAndTheWallClocksJumps) {
  SteppedClocks clocks;
  clocks.us = 7000000000ULL;
  clocks.Wall(2024, 2, 29, 23, 59, 50, 0);
  // The constructor reads both clocks once; later stamps are built from the microsecond distance
  // to that calibration.
  C_CANDLLTcp driver("zeltcp", "zeltcp", "V1.00r2", clocks);  // calibrates
  struct {
    int64_t step_us;   // microsecond clock advance
    int h, mi, s, ms;  // wall clock then (29.02.2024 unless day != 0)
    int day, month;
    const char *stamp;
  } const steps[] = {
      {0, 23, 59, 50, 0, 0, 0, "29.02.2024 23:59:50:000.000"},
      // The microsecond clock gives the digits while the wall clock stays within 100 ms.
      {1234567, 23, 59, 51, 234, 0, 0, "29.02.2024 23:59:51:234.567"},
      {500, 23, 59, 51, 150, 0, 0, "29.02.2024 23:59:51:235.067"},
      {100, 23, 59, 51, 335, 0, 0, "29.02.2024 23:59:51:235.167"},  // 100 ms apart: kept
      // The wall clock set forward by 5 s: recalibrated to it.
      {1000, 23, 59, 56, 236, 0, 0, "29.02.2024 23:59:56:236.000"},
      {20, 23, 59, 56, 236, 0, 0, "29.02.2024 23:59:56:236.020"},
      // Set back by 2 s.
      {0, 23, 59, 54, 236, 0, 0, "29.02.2024 23:59:54:236.000"},
      // The clock runs past midnight before the wall clock's date turns: the next day.
      {5800000, 23, 59, 59, 999, 0, 0, "01.03.2024 00:00:00:036.000"},
      // The date turns: recalibrated.
      {64000, 0, 0, 0, 90, 1, 3, "01.03.2024 00:00:00:090.000"},
  };
  for (const auto &step : steps) {
    clocks.us += static_cast<uint64_t>(step.step_us);
    clocks.Wall(2024, step.day != 0 ? step.month : 2, step.day != 0 ? step.day : 29, step.h, step.mi, step.s, step.ms);
    EXPECT_EQ(driver.GetCalendarTimeStamp(), step.stamp);
  }
  // The microsecond stamp is the raw clock value, unaffected by the recalibrations.
  EXPECT_EQ(driver.GetTimeStampUS(), clocks.us);
}

}  // namespace
