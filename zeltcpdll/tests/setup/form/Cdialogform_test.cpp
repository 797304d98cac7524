// The layout lengths of the setup dialogs at the DPI of the dialog's window.
#include <gtest/gtest.h>

#include "setup/form/Cdialogform.h"

namespace {

TEST(DialogLayout, LengthsScaleByTheDpiAndRoundAsMulDivDoes) {
  struct {
    int32_t s32_Pixels;
    int32_t s32_Dpi;
    int32_t s32_Scaled;
  } const at_Cases[] = {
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
  for (const auto &rt_Case : at_Cases) {
    EXPECT_EQ(ZELDIALOG::Scaled(rt_Case.s32_Pixels, rt_Case.s32_Dpi), rt_Case.s32_Scaled)
        << rt_Case.s32_Pixels << " at " << rt_Case.s32_Dpi;
  }
}

}  // namespace
