// Lumesh device discovery: broadcasts "MeetMe\n" over UDP from every local address, collects
// the answers that contain "MeetMeReply\n" with their senders, and picks the devices' fields
// and offered applications out of the stored answers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Ccandlltypes.h"
#include "zelplat/socket.h"

// Runs on the caller's thread (the setup dialog's); the search blocks until the network has
// been quiet for the time-out, or at most hu32_DEADLINE_FACTOR time-outs in all. No threads,
// no locks: one object is used by one thread.
class C_Lumesh {
 public:
  // The values the setup dialog searches with.
  static constexpr std::uint16_t hu16_SEARCH_PORT = 5588U;
  static constexpr std::int32_t hs32_SEARCH_TIMEOUT_MS = 1500;
  // A chatty or hostile network cannot keep the search running: it ends after this many
  // time-outs in all, and once this many answers are stored.
  static constexpr std::uint32_t hu32_DEADLINE_FACTOR = 4U;
  static constexpr std::uint32_t hu32_MAX_ANSWERS = 256U;
  static constexpr std::uint32_t hu32_DEVICE_FIELDS = 5U;  // Client_ID, Client_Name, Device_Type, Long, Lat
  static constexpr std::uint32_t hu32_APP_TOKENS = 6U;

  // One application line of an answer: its tokens (0-5), views into the stored answer.
  struct T_App {
    std::array<std::string_view, hu32_APP_TOKENS> ac_Tokens;
  };

  C_Lumesh() = default;

  // Empties the stored answers, listens on all local addresses at ou16_Port, sends the 7 bytes
  // "MeetMe\n" from each of orc_LocalAddresses to orc_Target (port 0: ou16_Port) and stores
  // every answer until no datagram has come for os32_TimeoutMs (negative: 0). Writes the number
  // of answers to *ops32_Count (when not null); hs32_OK, or hs32_ERR_NO_ANSWER when there is
  // none. A port that cannot be listened on ends the search at once, before anything is sent
  // (see GetPortFailed).
  std::int32_t Search(const std::uint16_t ou16_Port, const std::int32_t os32_TimeoutMs, std::int32_t *const ops32_Count,
                      const std::vector<std::string> &orc_LocalAddresses = zelplat::GetLocalAddresses(),
                      const zelplat::Endpoint &orc_Target = zelplat::Endpoint{zelplat::kBroadcastAddress, 0U});

  // Answer ou32_Answer's value of the field ou32_Field (0-4); "" when either is out of range.
  std::string GetDeviceField(const std::uint32_t ou32_Answer, const std::uint32_t ou32_Field) const;
  // The number of application lines of the answer; 0 when it is out of range.
  std::int32_t GetAppCount(const std::uint32_t ou32_Answer) const;
  // Token ou32_Token (0-5) of application line ou32_App (from 0); "" when missing.
  std::string GetAppField(const std::uint32_t ou32_Answer, const std::uint32_t ou32_App,
                          const std::uint32_t ou32_Token) const;
  // Token 2 of the application line as a decimal number, its low 16 bits; 0 when the token
  // is empty or no decimal number.
  std::uint16_t GetAppPort(const std::uint32_t ou32_Answer, const std::uint32_t ou32_App) const;
  // The sender's address (dotted) of the answer; "" when it is out of range.
  std::string GetDeviceIp(const std::uint32_t ou32_Answer) const;
  // The application lines of the answer that GetAppCount counts, each with the tokens that
  // GetAppField gives, read in one pass into orc_Apps (emptied first; its room is kept for the
  // next answer); none when the answer is out of range. The views stay valid until the next
  // search.
  void GetApps(const std::uint32_t ou32_Answer, std::vector<T_App> &orc_Apps) const;
  // The port the last search could not listen on; 0 when it could.
  std::uint16_t GetPortFailed() const { return mu16_PortFailed; }
  // That port when another program holds it; 0 when the search could listen or failed otherwise.
  std::uint16_t GetPortInUse() const { return mq_PortInUse ? mu16_PortFailed : 0U; }
  // The system's reason why the last search could not listen on its port; "" when it could.
  const std::string &GetPortError() const { return mc_PortError; }

  // The text work on one answer, for the getters above.
  // The value after occurrence ou32_Index (0: the first) of orc_Tag: the rest of its line,
  // trimmed; "" when there are fewer occurrences or no LF follows.
  static std::string TagValue(const std::string &orc_Answer, const std::string &orc_Tag,
                              const std::uint32_t ou32_Index);
  // Token ou32_Token (from 0) of a value: blank-separated, runs of blanks count as one.
  static std::string Token(const std::string &orc_Value, const std::uint32_t ou32_Token);
  static std::string DeviceField(const std::string &orc_Answer, const std::uint32_t ou32_Field);
  static std::int32_t AppCount(const std::string &orc_Answer);
  static void Apps(const std::string &orc_Answer, std::vector<T_App> &orc_Apps);
  static std::string AppField(const std::string &orc_Answer, const std::uint32_t ou32_App,
                              const std::uint32_t ou32_Token);
  static std::uint16_t AppPort(const std::string &orc_Answer, const std::uint32_t ou32_App);

 private:
  std::vector<std::string> mc_Replies;         // text of each answer, in arrival order
  std::vector<std::string> mc_ReplyAddresses;  // sender of the answer at the same index
  std::uint16_t mu16_PortFailed = 0U;
  bool mq_PortInUse = false;
  std::string mc_PortError;
};
