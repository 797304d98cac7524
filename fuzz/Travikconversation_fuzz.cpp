// The gateway client's conversation reader: the server's bytes come in pieces of any length and
// any content, with time-outs anywhere between them, through the same line cut as the socket
// line read. The login, the device list or the link request runs on them (chosen by the first
// byte). Nothing may crash, and neither the input buffer nor the device list may grow beyond
// what came in and the list's maximum.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gateway/Ctravikclient.h"

namespace {

class C_FuzzStream : public C_TravikStream {
 public:
  C_FuzzStream(FuzzedDataProvider &orc_Data, std::size_t oun_Limit) : mrc_Data(orc_Data), mun_Limit(oun_Limit) {}

  bool Connect(const std::string &, std::uint16_t, std::uint32_t, std::string &orc_Error) override {
    mq_Up = mrc_Data.ConsumeIntegral<std::uint8_t>() != 0xFFU;
    if (!mq_Up) {
      orc_Error = "refused";
    }
    return mq_Up;
  }
  bool Connected() const override { return mq_Up; }
  bool Write(const void *, std::size_t, std::uint32_t) override { return mq_Up; }
  zelplat::NetStatus ReadLine(const std::string &orc_Terminator, std::uint32_t, std::size_t oun_MaxLength,
                              std::string &orc_Line) override {
    for (;;) {
      if (mc_Input.size() > mun_Limit) {
        std::abort();  // the buffer grew beyond what came in
      }
      if (zelplat::TakeLine(mc_Input, orc_Terminator, oun_MaxLength, orc_Line)) {
        return zelplat::NetStatus::kOk;
      }
      if (!mq_Up || (mrc_Data.remaining_bytes() == 0U)) {
        mq_Up = false;
        return zelplat::NetStatus::kClosed;
      }
      if (mrc_Data.ConsumeIntegral<std::uint8_t>() < 0x20U) {
        orc_Line.clear();
        return zelplat::NetStatus::kTimeout;
      }
      mc_Input += mrc_Data.ConsumeRandomLengthString(4096U);
    }
  }
  void DiscardArrivedInput() override { mc_Input.clear(); }
  void Shutdown() override { mq_Up = false; }
  void Disconnect() override {
    mq_Up = false;
    mc_Input.clear();
  }
  zelplat::TcpConnection *GetTcpConnection() override { return nullptr; }

 private:
  FuzzedDataProvider &mrc_Data;
  const std::size_t mun_Limit;
  std::string mc_Input;
  bool mq_Up = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *opu8_Data, std::size_t oun_Size) {
  FuzzedDataProvider c_Data(opu8_Data, oun_Size);
  const std::uint8_t u8_Select = c_Data.ConsumeIntegral<std::uint8_t>();
  TTravikParameter c_Parameter;
  c_Parameter.c_ServerAddress = "127.0.0.1";
  c_Parameter.u16_ServerPort = 1U;
  c_Parameter.q_ProxyEnabled = (u8_Select & 0x04U) != 0U;
  c_Parameter.c_GroupID = "ZEL";
  c_Parameter.c_ClientID = "PC_1";
  c_Parameter.c_User = "user";
  c_Parameter.c_Password = "qbnk";
  C_TravikClient c_Client(nullptr, nullptr, T_TravikTiming(), std::make_unique<C_FuzzStream>(c_Data, oun_Size));
  switch (u8_Select % 3U) {
    case 0U: (void)c_Client.ConnectToServer(c_Parameter); break;
    case 1U: {
      std::vector<std::string> c_List;
      (void)c_Client.GetDeviceListFromServer(c_Parameter, c_List);
      if (c_List.size() > C_TravikClient::hun_MAX_DEVICES) {
        std::abort();
      }
      break;
    }
    default: {
      C_TCPCANRecvQueue c_Queue;
      (void)c_Client.InitClient("17", &c_Queue, "zeltcp", c_Parameter, 0U);
      break;
    }
  }
  return 0;
}
