// The layout lengths of dialogs at the DPI of the dialog's window (Windows only).
#ifdef _WIN32

#include "zelplat/win32dialog.h"

#include <gtest/gtest.h>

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

}  // namespace

#endif  // _WIN32
