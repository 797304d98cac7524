// Control identifiers of the setup dialog (IDOK and IDCANCEL for the two buttons).
#pragma once

namespace zelcpc2::dlgids {
constexpr int kOk = 1;      // IDOK
constexpr int kCancel = 2;  // IDCANCEL
constexpr int kEChannel = 1001;
constexpr int kCBBitrate = 1002;
constexpr int kEOutputControl = 1003;
constexpr int kEAccCode = 1004;
constexpr int kEAccMask = 1005;
constexpr int kEAccCode0 = 1010;  // to 1013
constexpr int kEAccMask0 = 1020;  // to 1023
constexpr int kChannelLabel = 900;
}  // namespace zelcpc2::dlgids
