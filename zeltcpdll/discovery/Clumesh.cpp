#include "discovery/Clumesh.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/Ctextrules.h"
#include "zelplat/clock.h"

namespace {
const char hacn_REQUEST[] = "MeetMe\n";  // sent without its terminating zero
const std::string hc_REPLY_MARK = "MeetMeReply\n";
const std::string hc_APP_TAG = "APP:";
const char *const hapcn_FIELD_TAGS[C_Lumesh::hu32_DEVICE_FIELDS] = {"Client_ID", "Client_Name", "Device_Type", "Long",
                                                                    "Lat"};

// Blanks and control characters of an answer: every byte up to 0x20; DEL stays text here.
using ZELTEXTRULES::IsBlankOrC0Control;

// [orun_Begin, orun_End) of orc_Text without blanks and control characters at both ends.
void Trim(const std::string &orc_Text, std::size_t &orun_Begin, std::size_t &orun_End) {
  ZELTEXTRULES::TrimRange(orc_Text.data(), orun_Begin, orun_End, IsBlankOrC0Control);
}

// One token of a trimmed value: [un_Begin, un_End) without blanks or control characters at its
// end; un_Blank is where the blank after it stands (the value's end for the last token).
struct T_Token {
  std::size_t un_Begin;
  std::size_t un_End;
  std::size_t un_Blank;
};

// The token that begins at un_Begin (no blank or control character there) of the value of
// opcn_Text that ends at un_ValueEnd (trimmed).
T_Token TokenFrom(const char *const opcn_Text, const std::size_t un_Begin, const std::size_t un_ValueEnd) {
  const void *const pv_Blank = std::memchr(opcn_Text + un_Begin, ' ', un_ValueEnd - un_Begin);
  const std::size_t un_Blank =
      (pv_Blank != nullptr) ? static_cast<std::size_t>(static_cast<const char *>(pv_Blank) - opcn_Text) : un_ValueEnd;
  std::size_t un_End = un_Blank;
  while ((un_End > un_Begin) && IsBlankOrC0Control(opcn_Text[un_End - 1U])) {
    --un_End;
  }
  return T_Token{un_Begin, un_End, un_Blank};
}

// Where the token after ort_Token begins: past its blank and the blanks and control characters
// that follow; the value's end when it was the last one.
std::size_t NextTokenBegin(const char *const opcn_Text, const T_Token &ort_Token, const std::size_t un_ValueEnd) {
  if (ort_Token.un_Blank >= un_ValueEnd) {
    return un_ValueEnd;
  }
  std::size_t un_Begin = ort_Token.un_Blank + 1U;
  while ((un_Begin < un_ValueEnd) && IsBlankOrC0Control(opcn_Text[un_Begin])) {
    ++un_Begin;
  }
  return un_Begin;
}

// A decimal number with an optional sign in the signed 32-bit range.
bool ParseDecimal(const std::string &orc_Text, std::int64_t &ors64_Value) {
  std::size_t un_Pos = 0U;
  const bool q_Negative = (!orc_Text.empty()) && (orc_Text[0] == '-');
  if ((!orc_Text.empty()) && ((orc_Text[0] == '-') || (orc_Text[0] == '+'))) {
    un_Pos = 1U;
  }
  if (un_Pos >= orc_Text.size()) {
    return false;
  }
  std::int64_t s64_Value = 0;
  for (; un_Pos < orc_Text.size(); ++un_Pos) {
    const char cn_Digit = orc_Text[un_Pos];
    if ((cn_Digit < '0') || (cn_Digit > '9')) {
      return false;
    }
    s64_Value = (s64_Value * 10) + (cn_Digit - '0');
    if (s64_Value > (static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)) {
      return false;
    }
  }
  ors64_Value = q_Negative ? -s64_Value : s64_Value;
  return ors64_Value <= std::numeric_limits<std::int32_t>::max();
}
}  // namespace

std::int32_t C_Lumesh::Search(const std::uint16_t ou16_Port, const std::int32_t os32_TimeoutMs,
                              std::int32_t *const ops32_Count, const std::vector<std::string> &orc_LocalAddresses,
                              const zelplat::Endpoint &orc_Target) {
  mc_Replies.clear();
  mc_ReplyAddresses.clear();
  mu16_PortFailed = 0U;
  mq_PortInUse = false;
  mc_PortError.clear();
  const std::uint64_t u64_TimeoutMs = (os32_TimeoutMs > 0) ? static_cast<std::uint64_t>(os32_TimeoutMs) : 0U;

  zelplat::UdpSocket c_Receiver;
  if (c_Receiver.Bind("0.0.0.0", ou16_Port, &mc_PortError, &mq_PortInUse)) {
    const zelplat::Endpoint c_Target{orc_Target.address, (orc_Target.port != 0U) ? orc_Target.port : ou16_Port};
    for (const std::string &rc_Address : orc_LocalAddresses) {
      zelplat::UdpSocket c_Sender;
      if (c_Sender.Bind(rc_Address, 0U) && c_Sender.SetBroadcast(true)) {
        (void)c_Sender.SendTo(hacn_REQUEST, sizeof(hacn_REQUEST) - 1U, c_Target);
      }
    }

    std::vector<char> c_Buffer(zelplat::UdpSocket::kMaxDatagram);
    const std::uint64_t u64_Deadline = zelplat::TickCountMs() + (hu32_DEADLINE_FACTOR * u64_TimeoutMs);
    std::uint64_t u64_QuietEnd = zelplat::TickCountMs() + u64_TimeoutMs;
    for (;;) {
      const std::uint64_t u64_End = std::min(u64_QuietEnd, u64_Deadline);
      const std::uint64_t u64_Now = zelplat::TickCountMs();
      std::size_t un_Got = 0U;
      zelplat::Endpoint c_From;
      const zelplat::NetStatus e_Status =
          c_Receiver.ReceiveFrom(c_Buffer.data(), c_Buffer.size(),
                                 static_cast<std::uint32_t>((u64_Now < u64_End) ? (u64_End - u64_Now) : 0U), un_Got,
                                 c_From);
      if (e_Status == zelplat::NetStatus::kOk) {
        std::string c_Text(c_Buffer.data(), un_Got);
        if (c_Text.find(hc_REPLY_MARK) != std::string::npos) {
          mc_Replies.push_back(std::move(c_Text));
          mc_ReplyAddresses.push_back(zelplat::AddressText(c_From.address));
          if (mc_Replies.size() >= hu32_MAX_ANSWERS) {
            break;
          }
        }
        u64_QuietEnd = zelplat::TickCountMs() + u64_TimeoutMs;
        if (zelplat::TickCountMs() >= u64_Deadline) {
          break;
        }
      } else if ((e_Status != zelplat::NetStatus::kTimeout) || (zelplat::TickCountMs() >= u64_End)) {
        break;  // quiet for the time-out, past the deadline, or the socket failed
      }
    }
    c_Receiver.Close();
  } else {
    mu16_PortFailed = ou16_Port;
  }

  const std::int32_t s32_Count = static_cast<std::int32_t>(mc_Replies.size());
  if (ops32_Count != nullptr) {
    *ops32_Count = s32_Count;
  }
  return (s32_Count > 0) ? hs32_OK : hs32_ERR_NO_ANSWER;
}

std::string C_Lumesh::GetDeviceField(const std::uint32_t ou32_Answer, const std::uint32_t ou32_Field) const {
  return (ou32_Answer < mc_Replies.size()) ? DeviceField(mc_Replies[ou32_Answer], ou32_Field) : std::string();
}

std::int32_t C_Lumesh::GetAppCount(const std::uint32_t ou32_Answer) const {
  return (ou32_Answer < mc_Replies.size()) ? AppCount(mc_Replies[ou32_Answer]) : 0;
}

std::string C_Lumesh::GetAppField(const std::uint32_t ou32_Answer, const std::uint32_t ou32_App,
                                  const std::uint32_t ou32_Token) const {
  return (ou32_Answer < mc_Replies.size()) ? AppField(mc_Replies[ou32_Answer], ou32_App, ou32_Token) : std::string();
}

std::uint16_t C_Lumesh::GetAppPort(const std::uint32_t ou32_Answer, const std::uint32_t ou32_App) const {
  return (ou32_Answer < mc_Replies.size()) ? AppPort(mc_Replies[ou32_Answer], ou32_App) : 0U;
}

std::string C_Lumesh::GetDeviceIp(const std::uint32_t ou32_Answer) const {
  return (ou32_Answer < mc_ReplyAddresses.size()) ? mc_ReplyAddresses[ou32_Answer] : std::string();
}

void C_Lumesh::GetApps(const std::uint32_t ou32_Answer, std::vector<T_App> &orc_Apps) const {
  orc_Apps.clear();
  if (ou32_Answer < mc_Replies.size()) {
    Apps(mc_Replies[ou32_Answer], orc_Apps);
  }
}

std::string C_Lumesh::TagValue(const std::string &orc_Answer, const std::string &orc_Tag,
                               const std::uint32_t ou32_Index) {
  if (orc_Tag.empty()) {
    return std::string();
  }
  std::size_t un_Pos = 0U;
  for (std::uint32_t u32_Cut = 0U; u32_Cut <= ou32_Index; ++u32_Cut) {
    const std::size_t un_At = orc_Answer.find(orc_Tag, un_Pos);
    if (un_At == std::string::npos) {
      return std::string();
    }
    un_Pos = un_At + orc_Tag.size();
  }
  std::size_t un_End = orc_Answer.find('\n', un_Pos);
  if (un_End == std::string::npos) {
    return std::string();
  }
  Trim(orc_Answer, un_Pos, un_End);
  return orc_Answer.substr(un_Pos, un_End - un_Pos);
}

std::string C_Lumesh::Token(const std::string &orc_Value, const std::uint32_t ou32_Token) {
  std::size_t un_Begin = 0U;
  std::size_t un_End = orc_Value.size();
  Trim(orc_Value, un_Begin, un_End);
  if (un_Begin >= un_End) {
    return std::string();
  }
  const char *const pcn_Text = orc_Value.data();
  T_Token t_Token = TokenFrom(pcn_Text, un_Begin, un_End);
  for (std::uint32_t u32_Cut = 0U; u32_Cut < ou32_Token; ++u32_Cut) {
    if (t_Token.un_Blank >= un_End) {
      return std::string();
    }
    t_Token = TokenFrom(pcn_Text, NextTokenBegin(pcn_Text, t_Token, un_End), un_End);
  }
  return orc_Value.substr(t_Token.un_Begin, t_Token.un_End - t_Token.un_Begin);
}

std::string C_Lumesh::DeviceField(const std::string &orc_Answer, const std::uint32_t ou32_Field) {
  return (ou32_Field < hu32_DEVICE_FIELDS) ? TagValue(orc_Answer, hapcn_FIELD_TAGS[ou32_Field], 0U) : std::string();
}

std::int32_t C_Lumesh::AppCount(const std::string &orc_Answer) {
  std::vector<T_App> c_Apps;
  Apps(orc_Answer, c_Apps);
  return static_cast<std::int32_t>(c_Apps.size());
}

void C_Lumesh::Apps(const std::string &orc_Answer, std::vector<T_App> &orc_Apps) {
  // One pass. A value runs from its tag to the end of the tag's line, so the tags of one line
  // share that line's tokens: the line is split once, at its first tag, and a later tag's value
  // begins inside one of those tokens, at or after the one where the tag before began.
  const char *const pcn_Text = orc_Answer.data();
  orc_Apps.clear();
  std::vector<T_Token> c_Line;   // the tokens of the first value on the current line
  std::size_t un_LineEnd = 0U;   // its LF
  std::size_t un_ValueEnd = 0U;  // the end of its values, trimmed
  std::size_t un_Token = 0U;     // the token the last value began in
  bool q_Line = false;
  std::size_t un_Pos = 0U;
  for (;;) {
    const std::size_t un_At = orc_Answer.find(hc_APP_TAG, un_Pos);
    if (un_At == std::string::npos) {
      break;
    }
    un_Pos = un_At + hc_APP_TAG.size();
    std::size_t un_Begin = un_Pos;
    if ((!q_Line) || (un_Pos > un_LineEnd)) {
      un_LineEnd = orc_Answer.find('\n', un_Pos);
      if (un_LineEnd == std::string::npos) {
        break;  // no LF: the value is empty
      }
      un_ValueEnd = un_LineEnd;
      Trim(orc_Answer, un_Begin, un_ValueEnd);
      if (un_Begin >= un_ValueEnd) {
        break;  // only blanks up to the LF: the value is empty
      }
      c_Line.clear();
      for (T_Token t_Token = TokenFrom(pcn_Text, un_Begin, un_ValueEnd);;
           t_Token = TokenFrom(pcn_Text, NextTokenBegin(pcn_Text, t_Token, un_ValueEnd), un_ValueEnd)) {
        c_Line.push_back(t_Token);
        if (t_Token.un_Blank >= un_ValueEnd) {
          break;
        }
      }
      un_Token = 0U;
      q_Line = true;
    } else {
      while ((un_Begin < un_ValueEnd) && IsBlankOrC0Control(pcn_Text[un_Begin])) {
        ++un_Begin;
      }
      if (un_Begin >= un_ValueEnd) {
        break;
      }
      while (((un_Token + 1U) < c_Line.size()) && (c_Line[un_Token].un_Blank <= un_Begin)) {
        ++un_Token;
      }
    }
    T_App &rt_App = orc_Apps.emplace_back();
    rt_App.ac_Tokens[0] = std::string_view(pcn_Text + un_Begin, c_Line[un_Token].un_End - un_Begin);
    for (std::size_t un_Next = 1U; (un_Next < hu32_APP_TOKENS) && ((un_Token + un_Next) < c_Line.size()); ++un_Next) {
      const T_Token &rt_Token = c_Line[un_Token + un_Next];
      rt_App.ac_Tokens[un_Next] = std::string_view(pcn_Text + rt_Token.un_Begin, rt_Token.un_End - rt_Token.un_Begin);
    }
  }
}

std::string C_Lumesh::AppField(const std::string &orc_Answer, const std::uint32_t ou32_App,
                               const std::uint32_t ou32_Token) {
  if (ou32_Token >= hu32_APP_TOKENS) {
    return std::string();
  }
  return Token(TagValue(orc_Answer, hc_APP_TAG, ou32_App), ou32_Token);
}

std::uint16_t C_Lumesh::AppPort(const std::string &orc_Answer, const std::uint32_t ou32_App) {
  std::int64_t s64_Value = 0;
  if (!ParseDecimal(AppField(orc_Answer, ou32_App, 2U), s64_Value)) {
    return 0U;
  }
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(s64_Value) & 0xFFFFU);
}
