// The layout of the setup dialog: its controls in the order they are made, at pixel positions
// of a client area of 376 x 307 at 96 DPI (win32/DlgSetup_win32.cpp scales them to the DPI of
// the dialog's window).
#pragma once

#include "DlgSetupIds.h"

namespace zelcpc2::dlglayout {

constexpr int kClientWidth = 376;
constexpr int kClientHeight = 307;
constexpr int kNoId = -1;  // a label or group box that nothing looks up

enum class ControlKind { kGroup, kLabel, kEdit, kDropDownList, kDefaultButton, kButton };

// A control at (x, y) of the client area, w x h (a drop-down list: h with its list open); a
// label with a hint takes the mouse, so that the hint shows.
struct T_Control {
  ControlKind kind;
  const char *text;
  int id;
  int x, y, w, h;
  const char *hint = nullptr;
};

inline constexpr T_Control kControls[] = {
    {ControlKind::kGroup, "Configuration", kNoId, 8, 6, 360, 252},
    {ControlKind::kGroup, "General", kNoId, 16, 24, 344, 86},
    {ControlKind::kLabel, "Channel:", dlgids::kChannelLabel, 26, 48, 84, 18, "Must match cpcconf.ini"},
    {ControlKind::kEdit, "", dlgids::kEChannel, 112, 45, 60, 22},
    {ControlKind::kLabel, "Bitrate:", kNoId, 192, 48, 56, 18},
    {ControlKind::kDropDownList, "", dlgids::kCBBitrate, 250, 45, 100, 220},
    {ControlKind::kLabel, "Output Control:", kNoId, 26, 80, 84, 18},
    {ControlKind::kEdit, "", dlgids::kEOutputControl, 112, 77, 60, 22},
    {ControlKind::kGroup, "82C200", kNoId, 16, 116, 124, 134},
    {ControlKind::kLabel, "AccCode:", kNoId, 26, 142, 56, 18},
    {ControlKind::kEdit, "", dlgids::kEAccCode, 84, 139, 48, 22},
    {ControlKind::kLabel, "AccMask:", kNoId, 26, 172, 56, 18},
    {ControlKind::kEdit, "", dlgids::kEAccMask, 84, 169, 48, 22},
    {ControlKind::kGroup, "SJA1000", kNoId, 148, 116, 212, 134},
    {ControlKind::kLabel, "AccCode0:", kNoId, 156, 138, 58, 18},
    {ControlKind::kEdit, "", dlgids::kEAccCode0, 214, 135, 40, 22},
    {ControlKind::kLabel, "AccCode1:", kNoId, 156, 164, 58, 18},
    {ControlKind::kEdit, "", dlgids::kEAccCode0 + 1, 214, 161, 40, 22},
    {ControlKind::kLabel, "AccCode2:", kNoId, 156, 190, 58, 18},
    {ControlKind::kEdit, "", dlgids::kEAccCode0 + 2, 214, 187, 40, 22},
    {ControlKind::kLabel, "AccCode3:", kNoId, 156, 216, 58, 18},
    {ControlKind::kEdit, "", dlgids::kEAccCode0 + 3, 214, 213, 40, 22},
    {ControlKind::kLabel, "AccMask0:", kNoId, 260, 138, 58, 18},
    {ControlKind::kEdit, "", dlgids::kEAccMask0, 316, 135, 38, 22},
    {ControlKind::kLabel, "AccMask1:", kNoId, 260, 164, 58, 18},
    {ControlKind::kEdit, "", dlgids::kEAccMask0 + 1, 316, 161, 38, 22},
    {ControlKind::kLabel, "AccMask2:", kNoId, 260, 190, 58, 18},
    {ControlKind::kEdit, "", dlgids::kEAccMask0 + 2, 316, 187, 38, 22},
    {ControlKind::kLabel, "AccMask3:", kNoId, 260, 216, 58, 18},
    {ControlKind::kEdit, "", dlgids::kEAccMask0 + 3, 316, 213, 38, 22},
    {ControlKind::kDefaultButton, "OK", dlgids::kOk, 196, 268, 80, 28},
    {ControlKind::kButton, "Cancel", dlgids::kCancel, 284, 268, 80, 28},
};

}  // namespace zelcpc2::dlglayout
