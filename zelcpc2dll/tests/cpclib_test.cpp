#include "CPCLib.h"

#include "CpcTestFixture.h"

namespace zelcpc2test {
namespace {

using Binding = CpcTest;

TEST_F(Binding, RefusedLoadHoldsNothing) {
  loader.refuse = true;
  EXPECT_EQ(CPCLib_Open("CHAN00"), kCPCErrLoadingDll);
  EXPECT_EQ(loader.lastName, "cpcwin.dll");
  // Zero lookups shows that a refused load returns before any entry is searched.
  EXPECT_EQ(loader.lookups, 0);
  EXPECT_FALSE(CPCLib_IsBound());
  EXPECT_TRUE(FakeLog().empty());
}

TEST_F(Binding, AnyMissingEntryPointFailsAndReleases) {
  // Names from the start, the middle and the end of the fetch order; each must fail the open
  // without logging any vendor call.
  for (const char *name : {"CPC_RequestInfo", "CPC_OpenChannel", "CPC_InitLibrary", "CPC_Handle", "CPC_CloseChannel"}) {
    loader.missing = {name};
    FakeCpc_Reset();
    EXPECT_EQ(CPCLib_Open("CHAN00"), kCPCErrAssigningFunction) << name;
    EXPECT_EQ(loader.held, 0) << name;
    EXPECT_FALSE(CPCLib_IsBound()) << name;
    EXPECT_TRUE(FakeLog().empty()) << name;
  }
}

TEST_F(Binding, FetchesAllEntriesInOrder) {
  ASSERT_EQ(CPCLib_Open("CHAN00"), 0);
  EXPECT_EQ(loader.lookups, 25);
  EXPECT_STREQ(kCPCEntryNames[0], "CPC_OpenChannel");
  EXPECT_STREQ(kCPCEntryNames[24], "CPC_InitLibrary");
  EXPECT_EQ(CPCLib_Close(0), 0);
}

TEST_F(Binding, RefusedLibraryInitialisation) {
  FakeCpc_SetInitLibraryResult(0);
  EXPECT_EQ(CPCLib_Open("CHAN00"), kCPCErrAssigningFunction);
  EXPECT_EQ(loader.held, 0);
  // The log holds only CPC_InitLibrary, which shows that CPC_OpenChannel is never reached once
  // initialisation returns 0.
  EXPECT_EQ(FakeLog(), std::vector<std::string>{"CPC_InitLibrary"});
}

TEST_F(Binding, OpenChannelErrorPassesThrough) {
  FakeCpc_SetOpenResult(-2);
  EXPECT_EQ(CPCLib_Open("CHAN05"), -2);
  EXPECT_EQ(loader.held, 0);
  // The channel's -2 is returned unchanged, and the library is still released.
  EXPECT_EQ(FakeLog(), (std::vector<std::string>{"CPC_InitLibrary", "CPC_OpenChannel CHAN05"}));
}

TEST_F(Binding, OpenCallCloseAndCloseAgain) {
  FakeCpc_SetOpenResult(7);
  ASSERT_EQ(CPCLib_Open("CHAN01"), 7);
  EXPECT_TRUE(CPCLib_IsBound());
  EXPECT_EQ(loader.held, 1);
  EXPECT_NE(CPCLib_GetInitParamsPtr(7), nullptr);
  EXPECT_EQ(CPCLib_GetMSGQueueCnt(7), 0);
  EXPECT_EQ(CPCLib_RequestInfo(7, 1, 2, 3), 0);
  EXPECT_EQ(CPCLib_Close(7), 0);
  EXPECT_EQ(loader.held, 0);
  // A second close is refused, because the first close unbinds.
  EXPECT_EQ(CPCLib_Close(7), kCPCErrDllInitialization);
  EXPECT_EQ(FakeLog(),
            (std::vector<std::string>{"CPC_InitLibrary", "CPC_OpenChannel CHAN01", "CPC_GetInitParamsPtr 7",
                                      "CPC_GetMSGQueueCnt 7", "CPC_RequestInfo 7 1 2 3", "CPC_CloseChannel 7"}));
}

TEST_F(Binding, WrappersRefuseWhileNotBound) {
  // Before the first open and after a close.
  for (int round = 0; round < 2; ++round) {
    T_CPCSendMsg msg{};
    EXPECT_EQ(CPCLib_GetInitParamsPtr(0), nullptr);
    EXPECT_EQ(CPCLib_GetInfo(0, 0, 0), nullptr);
    EXPECT_EQ(CPCLib_WaitForMType(0, 0), nullptr);
    EXPECT_EQ(CPCLib_Handle(0), nullptr);
    const int results[] = {
        CPCLib_CANInit(0, 0),
        CPCLib_CANExit(0, 0),
        CPCLib_Control(0, 5),
        CPCLib_GetCANState(0),
        CPCLib_ClearMSGQueue(0),
        CPCLib_ClearCMDQueue(0, 0),
        CPCLib_GetMSGQueueCnt(0),
        CPCLib_SendMsg(0, 0, &msg),
        CPCLib_SendRTR(0, 0, &msg),
        CPCLib_SendXMsg(0, 0, &msg),
        CPCLib_SendXRTR(0, 0, &msg),
        CPCLib_AddHandler(0, 0),
        CPCLib_RemoveHandler(0, 0),
        CPCLib_AddHandlerEx(0, 0, 0),
        CPCLib_RemoveHandlerEx(0, 0),
        CPCLib_RequestCANParams(0, 0),
        CPCLib_RequestCANState(0, 0),
        CPCLib_RequestInfo(0, 0, 0, 0),
        CPCLib_Close(0),
    };
    for (int r : results) {
      EXPECT_EQ(r, kCPCErrDllInitialization);
    }
    EXPECT_TRUE(FakeLog().empty());
    // Opening and closing here makes the second round test the state after a close; the reset then
    // clears the log entries those two calls left.
    ASSERT_EQ(CPCLib_Open("CHAN00"), 0);
    ASSERT_EQ(CPCLib_Close(0), 0);
    FakeCpc_Reset();
  }
}

}  // namespace
}  // namespace zelcpc2test
