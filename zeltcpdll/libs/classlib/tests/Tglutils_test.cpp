/*
 * Tests the report helpers: the assertion box text, the fallback text for a string resource that
 * cannot be loaded, the system user name and the message pump. BoxRecorder captures message boxes
 * so their text, caption and flags can be checked without showing them.
 */
#include "Tglutils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "zelplat/msgbox.h"
#include "zeltest/boxrecorder.h"

#if defined(_WIN32)
#include <windows.h>
#endif

using ZELCL::C_ZCLString;
using namespace ZELTGL;

TEST(TglUtils, AssertionBoxText) {
  std::vector<zeltest::BoxRecorder::Box> boxes;
  {
    zeltest::BoxRecorder recorder;
    TGL_ReportAssertion("libs\\cmonprotocol\\CCMONProtocol", "C_CMONProtocols::PXOGetBaseID", 427);
    // A negative line number is printed as it is.
    TGL_ReportAssertion("m", "f", -1);
    // The records are copied out before the recorder leaves its scope.
    boxes = recorder.Records();
  }
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "Extremely nasty error\n (assertion in module libs\\cmonprotocol\\CCMONProtocol, function "
            "C_CMONProtocols::PXOGetBaseID, line 427) !");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].flags, zelplat::kMbOk);
  EXPECT_EQ(boxes[1].text, "Extremely nasty error\n (assertion in module m, function f, line -1) !");
}

TEST(TglUtils, MissingStringResource) {
  const struct {
    std::uint16_t id;
    const char *text;
  } cases[] = {
      {7, "TGL_LoadStr: string 7 could not be loaded !"},
      {65535, "TGL_LoadStr: string 65535 could not be loaded !"},
      {0, "TGL_LoadStr: string 0 could not be loaded !"},
  };
  for (const auto &c : cases) {
    // Each id, 0 and 65535 included, gives the fallback text with that number.
    EXPECT_EQ(std::string(TGL_LoadStr(c.id).c_str()), c.text);
  }
}

TEST(TglUtils, UserName) {
  C_ZCLString name("x");
  if (TGL_GetSystemUserName(name)) {
    EXPECT_FALSE(name.IsEmpty());
    EXPECT_NE(std::string(name.c_str()), "?????");
  } else {
    EXPECT_EQ(std::string(name.c_str()), "?????");
  }
}

TEST(TglUtils, EmptyQueueReturnsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  // A hundred pumps of an empty queue must finish well under two seconds.
  for (int i = 0; i < 100; ++i) TGL_HandleSystemMessages();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

#if defined(_WIN32)
TEST(TglUtils, QuitMessageStaysForTheThreadsLoop) {
  PostQuitMessage(3);
  // The pump leaves the quit message and its exit code in the queue for the thread's own loop.
  TGL_HandleSystemMessages();
  MSG message;
  ASSERT_NE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), 0);
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 3u);
}
#endif
