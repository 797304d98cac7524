// The layout lengths of dialogs at the DPI of the dialog's window, and the hints' tools as
// every version of the common controls takes them (Windows only).
#ifdef _WIN32

#include "zelplat/win32dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DialogScale, LengthsScaleByTheDpiAndRoundAsMulDivDoes) {
  struct {
    int pixels;
    int dpi;
    int scaled;
  } const cases[] = {
      // At 96 DPI the layout itself.
      {730, 96, 730},
      {621, 96, 621},
      {-7, 96, -7},
      // Halves round up, and away from zero below it.
      {730, 144, 1095},
      {621, 144, 932},
      {147, 144, 221},
      {-3, 144, -5},
      {-1, 120, -1},
      // Others to the nearest pixel.
      {123, 120, 154},
      {21, 120, 26},
      {5, 72, 4},
      {1, 48, 1},
      {0, 192, 0},
      // Beyond the 16 bits of a layout field.
      {30000, 1000, 312500},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(zelplat::ScaleToDpi(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
  }
}

// A tool as a tooltip was given it.
struct Tool {
  UINT flags;
  HWND window;
  UINT_PTR id;
  std::string text;
};

// A tooltip of the test's own that answers TTM_ADDTOOLA as a version of the common controls
// does: it refuses a tool information larger than the size that version knows and keeps the
// tools it takes.
struct FakeTooltip {
  UINT largest_size;
  std::vector<Tool> tools;
};

LRESULT CALLBACK FakeTooltipProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto *create = reinterpret_cast<const CREATESTRUCTA *>(lparam);
    (void)SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == TTM_ADDTOOLA) {
    auto *tooltip = reinterpret_cast<FakeTooltip *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    const auto *tool = reinterpret_cast<const TOOLINFOA *>(lparam);
    if (tool->cbSize > tooltip->largest_size) {
      return FALSE;
    }
    tooltip->tools.push_back(Tool{tool->uFlags, tool->hwnd, tool->uId, tool->lpszText});
    return TRUE;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// A hint is added as a tool that version 5 of the common controls takes too (a host without a
// manifest for version 6 gets that one), the control's window its id, subclassed, with the
// text; a refused tool is reported.
TEST(DialogHints, AHintIsAToolThatEveryVersionOfTheCommonControlsTakes) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  constexpr char kClass[] = "zelplat_fake_tooltip";
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = FakeTooltipProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClass;
  ASSERT_NE(RegisterClassA(&window_class), 0);
  const HWND dialog = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  const HWND control = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(control, nullptr);
  struct {
    const char *version;
    UINT largest_size;
    bool added;
  } const cases[] = {
      {"version 5", TTTOOLINFOA_V2_SIZE, true},
      {"version 6", sizeof(TTTOOLINFOA), true},
      {"one that refuses every tool", 0U, false},
  };
  for (const auto &c : cases) {
    FakeTooltip fake{c.largest_size, {}};
    const HWND tooltip = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, &fake);
    ASSERT_NE(tooltip, nullptr) << c.version;
    EXPECT_EQ(zelplat::AddHint(tooltip, dialog, control, "Must match\ncpcconf.ini"), c.added) << c.version;
    EXPECT_EQ(fake.tools.size(), c.added ? 1U : 0U) << c.version;
    if (!fake.tools.empty()) {
      EXPECT_EQ(fake.tools[0].flags, static_cast<UINT>(TTF_IDISHWND | TTF_SUBCLASS)) << c.version;
      EXPECT_EQ(fake.tools[0].window, dialog) << c.version;
      EXPECT_EQ(fake.tools[0].id, reinterpret_cast<UINT_PTR>(control)) << c.version;
      EXPECT_EQ(fake.tools[0].text, "Must match\ncpcconf.ini") << c.version;
    }
    EXPECT_NE(DestroyWindow(tooltip), FALSE);
  }
  EXPECT_NE(DestroyWindow(control), FALSE);
  EXPECT_NE(DestroyWindow(dialog), FALSE);
  EXPECT_NE(UnregisterClassA(kClass, instance), FALSE);
}

}  // namespace

#endif  // _WIN32
