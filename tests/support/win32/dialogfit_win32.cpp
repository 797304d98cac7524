/*
 * Walks every child window of a dialog and collects one line for each control whose caption or
 * tabs do not fit at the given DPI. A visible tab control has its tab rectangles, its scroll
 * arrows and its row count checked. Any other visible window has its text measured with DrawText
 * in its own font and compared with its client size, less the insets that buttons draw, scaled
 * from 96 DPI. The lines gather in a Walk that the enumeration passes along through its LPARAM.
 */
#include "zeltest/dialogfit.h"

#include <commctrl.h>

#include <cstdlib>

#include "zeltest/windowtext.h"

namespace zeltest {

namespace {

// A length of a layout drawn for 96 DPI at dpi.
int AtDpi(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

// A window that does not answer gives "<hung>", which is not empty and so gets measured like any
// other caption.
std::string Text(HWND window) { return WindowText(window).value_or("<hung>"); }

void CheckCaption(HWND control, int dpi, std::vector<std::string> &clipped) {
  char class_name[64] = {};
  (void)GetClassNameA(control, class_name, sizeof(class_name));
  const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
  const bool is_static = lstrcmpiA(class_name, "Static") == 0;
  const bool is_button = lstrcmpiA(class_name, "Button") == 0;
  const std::string caption = Text(control);
  // Only the static styles up to SS_RIGHT (left, centred or right text) get measured; icons,
  // rectangles and frames lie above it.
  if ((!is_static && !is_button) || caption.empty() || (is_static && ((style & SS_TYPEMASK) > SS_RIGHT))) {
    return;  // no caption, or a frame
  }
  RECT client{};
  (void)GetClientRect(control, &client);
  const HDC dc = GetDC(control);
  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  // When WM_GETFONT answers with no font, the control draws in the system font, so that font is
  // measured; the old font goes back before the DC is released.
  const HGDIOBJ old = SelectObject(dc, (font != nullptr) ? font : GetStockObject(SYSTEM_FONT));
  const auto extent = [dc](const std::string &text, UINT flags) {
    RECT rect{};
    (void)DrawTextA(dc, text.c_str(), -1, &rect, DT_CALCRECT | DT_SINGLELINE | flags);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
  };
  // Measured without DT_NOPREFIX, an ampersand counts as a mnemonic and takes no width, as the
  // control draws it.
  const SIZE text = extent(caption, ((style & SS_NOPREFIX) != 0) && is_static ? DT_NOPREFIX : 0U);
  int width = client.right;
  int height = client.bottom;
  if (is_button) {
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        // At 192 DPI AtDpi(3, 192) is 6, so a push button loses 12 pixels of width and 12 of
        // height.
        width -= 2 * AtDpi(3, dpi);  // frame and focus rectangle
        height -= 2 * AtDpi(3, dpi);
        break;
      case BS_GROUPBOX: width -= 2 * AtDpi(7, dpi); break;
      // Check boxes and radio buttons: a 13-pixel glyph scaled to dpi plus half a "0" as the gap;
      // at 96 DPI with an 8-pixel "0" that takes 17 pixels.
      default: width -= AtDpi(13, dpi) + extent("0", 0U).cx / 2; break;  // the glyph and a gap
    }
  }
  (void)SelectObject(dc, old);
  (void)ReleaseDC(control, dc);
  if ((text.cx > width) || (text.cy > height)) {
    clipped.push_back(std::to_string(GetDlgCtrlID(control)) + " \"" + caption + "\" needs " + std::to_string(text.cx) +
                      "x" + std::to_string(text.cy) + ", has " + std::to_string(width) + "x" + std::to_string(height));
  }
}

void CheckTabs(HWND tabs, std::vector<std::string> &clipped) {
  RECT client{};
  (void)GetClientRect(tabs, &client);
  const LRESULT count = SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0);
  for (LRESULT tab = 0; tab < count; ++tab) {
    RECT rect{};
    (void)SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&rect));
    // A left edge below 0 or a right edge past the client area means the tab has been scrolled out
    // or cut off.
    if ((rect.left < 0) || (rect.right > client.right)) {
      clipped.push_back("tab " + std::to_string(tab) + " reaches " + std::to_string(rect.right) + " of " +
                        std::to_string(client.right));
    }
  }
  const HWND arrows = FindWindowExA(tabs, nullptr, UPDOWN_CLASSA, nullptr);
  // A visible up-down child or more than one row means the tabs do not fit in a single row.
  if (((arrows != nullptr) && (IsWindowVisible(arrows) != FALSE)) || (SendMessageA(tabs, TCM_GETROWCOUNT, 0, 0) > 1)) {
    clipped.push_back("the tabs need scroll arrows or rows");
  }
}

struct Walk {
  int dpi;
  std::vector<std::string> clipped;
};

// A named callback: a lambda would not have the system's calling convention in 32-bit builds.
BOOL CALLBACK CheckControl(HWND control, LPARAM param) {
  Walk &walk = *reinterpret_cast<Walk *>(param);
  char class_name[64] = {};
  (void)GetClassNameA(control, class_name, sizeof(class_name));
  if (IsWindowVisible(control) == FALSE) {
    return TRUE;
  }
  if (lstrcmpiA(class_name, WC_TABCONTROLA) == 0) {
    CheckTabs(control, walk.clipped);
  } else {
    CheckCaption(control, walk.dpi, walk.clipped);
  }
  return TRUE;
}

}  // namespace

int ExpectedDpi() {
  const char *const dpi = std::getenv("ZEL_TEST_DPI");
  // A value that is not a number makes atoi give 0; an unset or empty variable gives 96.
  return ((dpi != nullptr) && (*dpi != '\0')) ? std::atoi(dpi) : 96;
}

std::vector<std::string> ClippedCaptions(HWND dialog, int dpi) {
  Walk walk{dpi, {}};
  (void)EnumChildWindows(dialog, &CheckControl, reinterpret_cast<LPARAM>(&walk));
  return walk.clipped;
}

}  // namespace zeltest
