/*
 * Moves the CAN settings between the stored T_Settings and the text fields of the setup form,
 * checks those fields, and applies them. RunInterfaceSetup fills the fields from Settings and lets
 * the view run the form. On OK it writes the fields back, reinitialises the channel, and saves
 * zelcpc2.ini only when CAN_Init returns 0. Byte values are shown as 0x-prefixed hex and read back
 * through ParseFieldInteger.
 */
#include "DlgSetup.h"

#include <cstdio>

#include "zelplat/inifile.h"

namespace zelcpc2 {

const char *const kBitrateEntries[kBitrateEntryCount] = {"10", "20", "50", "100", "125", "250", "400", "500", "1000"};

namespace {

// False both when the text does not parse and when it parses to a value outside low..high.
bool InRange(const std::string &text, int low, int high, int &value) {
  return ParseFieldInteger(text, value) && value >= low && value <= high;
}

// Ignores a parse failure, leaving v at 0, and keeps only the low eight bits, so 511 gives 255.
// The range itself is checked earlier, by BitBtn1Click.
std::uint8_t ByteOf(const std::string &text) {
  int v = 0;
  ParseFieldInteger(text, v);
  return static_cast<std::uint8_t>(static_cast<unsigned>(v) & 0xFFu);
}

}  // namespace

std::string SetupCaption() {
  char buf[96];
  std::snprintf(buf, sizeof buf, "CAN Setup   zelcpc2.dll  DLL-Version: %s", "1.05r0");
  return buf;
}

std::string FormatHexByte(std::uint8_t value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(value));
  return buf;
}

bool ParseFieldInteger(const std::string &text, int &value) { return zelplat::ParseIniInteger(text, value); }

T_SetupFields SettingsToDialog(const T_Settings &settings) {
  T_SetupFields f;
  f.accMask = FormatHexByte(settings.accMask);
  f.accCode = FormatHexByte(settings.accCode);
  for (int i = 0; i < 4; ++i) {
    f.accMaskN[i] = FormatHexByte(settings.accMaskN[i]);
    f.accCodeN[i] = FormatHexByte(settings.accCodeN[i]);
  }
  f.outputControl = FormatHexByte(settings.outpContr);
  f.channel = std::to_string(settings.channel);
  // Stays -1 when the stored bitrate is not one of the table's entries (300, for example), so no
  // entry is selected.
  f.bitrateIndex = -1;
  const std::string rate = std::to_string(settings.bitrate);
  for (int i = 0; i < kBitrateEntryCount; ++i) {
    if (rate == kBitrateEntries[i]) {
      f.bitrateIndex = i;
    }
  }
  return f;
}

bool BitBtn1Click(const T_SetupFields &fields) {
  const std::string *bytes[] = {&fields.accMask,     &fields.accCode,     &fields.accMaskN[0],  &fields.accMaskN[1],
                                &fields.accMaskN[2], &fields.accMaskN[3], &fields.accCodeN[0],  &fields.accCodeN[1],
                                &fields.accCodeN[2], &fields.accCodeN[3], &fields.outputControl};
  int v = 0;
  bool ok = true;
  // Stops at the first byte field outside 0..255. After that the channel must be within 0..99 and
  // a bitrate entry must be selected, and any failure shows the same message.
  for (const std::string *text : bytes) {
    if (!InRange(*text, 0, 255, v)) {
      ok = false;
      break;
    }
  }
  ok = ok && InRange(fields.channel, 0, 99, v);
  ok = ok && fields.bitrateIndex >= 0 && fields.bitrateIndex < kBitrateEntryCount;
  if (!ok) {
    ShowMessage("Values must be numeric !");
  }
  return ok;
}

void DialogToSettings(const T_SetupFields &fields, T_Settings &settings) {
  settings.accMask = ByteOf(fields.accMask);
  settings.accCode = ByteOf(fields.accCode);
  for (int i = 0; i < 4; ++i) {
    settings.accMaskN[i] = ByteOf(fields.accMaskN[i]);
    settings.accCodeN[i] = ByteOf(fields.accCodeN[i]);
  }
  settings.outpContr = ByteOf(fields.outputControl);
  // An out-of-range index keeps the old bitrate, and an unparsable channel keeps the old channel.
  // The byte fields have no such guard and take 0 instead.
  if (fields.bitrateIndex >= 0 && fields.bitrateIndex < kBitrateEntryCount) {
    settings.bitrate = std::stoi(kBitrateEntries[fields.bitrateIndex]);
  }
  int channel = 0;
  if (ParseFieldInteger(fields.channel, channel)) {
    settings.channel = channel;
  }
  ReadInterfaceType();
}

void RunInterfaceSetup(I_SetupView &view) {
  T_SetupFields fields = SettingsToDialog(Settings());
  if (!view.Run(fields, SetupCaption())) {
    return;
  }
  DialogToSettings(fields, Settings());
  // Any channel already open is shut first, so that the channel is initialised anew with the new
  // settings.
  if (IsInitialised()) {
    CAN_Exit();
  }
  // The ini file is written only after a successful init. Settings that fail to init stay in
  // memory but are not saved.
  if (CAN_Init() == 0) {
    AccessConfigFile(kIniFileName, kIniModeWrite);
  } else {
    ShowMessage("Could not init CAN !");
  }
}

}  // namespace zelcpc2
