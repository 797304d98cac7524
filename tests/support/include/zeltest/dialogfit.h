// Whether the drivers' dialogs fit the display's DPI, seen from outside (Windows only): the DPI
// a run is for and the captions that do not fit their controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zeltest {

// The display's DPI this run is for: ZEL_TEST_DPI where cmake/wine-at-dpi.sh runs the program
// on a prefix at that DPI, else 96 (the build's prefix).
int ExpectedDpi();

// What does not fit among the visible controls of a dialog whose layout is drawn for 96 DPI,
// shown at dpi, one line each: a caption of a static text, button, check box, radio button or
// group box, measured in the control's font, that is wider or taller than the room the control
// draws it in (a push button inside its frame, a check box or radio button right of its glyph,
// a group box between its insets, a static text in its client area); a tab outside its tab
// control; tabs that need scroll arrows or rows.
std::vector<std::string> ClippedCaptions(HWND dialog, int dpi);

}  // namespace zeltest
