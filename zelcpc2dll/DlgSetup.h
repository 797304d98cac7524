// The setup dialog of zelcpc2: what the form shows, its input checks and the confirmation
// step, apart from the widgets (win32/DlgSetup_win32.cpp), so that it runs without a screen.
#pragma once

#include <string>

#include "zelcpc2.h"

namespace zelcpc2 {

constexpr int kBitrateEntryCount = 9;
extern const char *const kBitrateEntries[kBitrateEntryCount];

// The texts of the form's fields; bitrateIndex is the selected entry of CBBitrate, -1 for none.
struct T_SetupFields {
  std::string channel;        // EChannel
  int bitrateIndex = -1;      // CBBitrate
  std::string outputControl;  // EOutputControl
  std::string accCode;        // EAccCode
  std::string accMask;        // EAccMask
  std::string accCodeN[4];    // EAccCode0..3
  std::string accMaskN[4];    // EAccMask0..3
};

// "CAN Setup   zelcpc2.dll  DLL-Version: 1.05r0"
std::string SetupCaption();
// "0x" and two upper-case hexadecimal digits.
std::string FormatHexByte(std::uint8_t value);
// An integer as the fields take it: decimal, or hexadecimal after "0x" (or "$").
bool ParseFieldInteger(const std::string &text, int &value);

T_SetupFields SettingsToDialog(const T_Settings &settings);
// True when every field holds an acceptable value; shows "Values must be numeric !" at the
// first that does not (the OK button's handler).
bool BitBtn1Click(const T_SetupFields &fields);
// After a successful check: the settings take the fields' values, then ReadInterfaceType.
void DialogToSettings(const T_SetupFields &fields, T_Settings &settings);

// The modal form. Run shows it with the fields and the caption and returns true when it was
// closed with OK (after BitBtn1Click agreed), with the fields as the user left them.
class I_SetupView {
 public:
  virtual ~I_SetupView() = default;
  virtual bool Run(T_SetupFields &fields, const std::string &caption) = 0;
};

// CAN_InterfaceSetup with a given form: on OK the settings change, the channel is initialised
// anew and, when that succeeds, zelcpc2.ini is written.
void RunInterfaceSetup(I_SetupView &view);

}  // namespace zelcpc2
