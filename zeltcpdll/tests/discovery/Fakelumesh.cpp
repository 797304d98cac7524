// A fake Lumesh device for the discovery tests. It listens for UDP datagrams and answers each
// "MeetMe\n" with a scripted reply sent to the requester's address at the answer port, and
// writes what it sees to standard output:
//   ready <port>                       once listening
//   request <address> <text>           each datagram received (text escaped)
//   answered <datagrams>               after each answer
// Options:
//   --port P          listening port (0: any; the line "ready" tells which)
//   --bind A          listening address (default 0.0.0.0)
//   --answer-port Q   port the answers go to (default: the listening port)
//   --reply TEXT      one answer datagram; repeatable, sent in order; escapes \n \r \t \\ \xHH
//   --reply-file F    one answer datagram made of the bytes of file F (in the order of --reply)
//   --size N          every answer filled up to N bytes with '.' in front of its text
//   --delay MS        wait before answering
//   --repeat N        send the reply list N times per request (a flood: large N, small gap)
//   --gap MS          pause between two answer datagrams
//   --lifetime MS     ends by itself after this time (default 30000)
// No --reply: the device listens and never answers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "zelplat/clock.h"
#include "zelplat/socket.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescape(const std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'n') {
      out += '\n';
    } else if (c == 'r') {
      out += '\r';
    } else if (c == 't') {
      out += '\t';
    } else if (c == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Escape(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F || c == ' ') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void Line(const std::string &text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

unsigned long Number(const char *text) { return std::strtoul(text, nullptr, 10); }

}  // namespace

int main(int argc, char **argv) {
  std::string bind_address = "0.0.0.0";
  unsigned long port = 0;
  long answer_port = -1;
  std::vector<std::string> replies;
  unsigned long delay_ms = 0;
  unsigned long repeat = 1;
  unsigned long gap_ms = 0;
  unsigned long lifetime_ms = 30000;
  unsigned long size = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "missing value after %s\n", option.c_str());
      return 2;
    }
    const char *value = argv[++i];
    if (option == "--port") {
      port = Number(value);
    } else if (option == "--bind") {
      bind_address = value;
    } else if (option == "--answer-port") {
      answer_port = static_cast<long>(Number(value));
    } else if (option == "--reply") {
      replies.push_back(Unescape(value));
    } else if (option == "--reply-file") {
      std::ifstream in(value, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", value);
        return 2;
      }
      replies.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (option == "--delay") {
      delay_ms = Number(value);
    } else if (option == "--repeat") {
      repeat = Number(value);
    } else if (option == "--gap") {
      gap_ms = Number(value);
    } else if (option == "--size") {
      size = Number(value);
    } else if (option == "--lifetime") {
      lifetime_ms = Number(value);
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }

  for (std::string &reply : replies) {
    if (reply.size() < size) {
      reply.insert(0, size - reply.size(), '.');
    }
  }

  zelplat::UdpSocket socket;
  std::string error;
  if (port > 0xFFFF || !socket.Bind(bind_address, static_cast<std::uint16_t>(port), &error)) {
    std::fprintf(stderr, "cannot listen: %s\n", error.c_str());
    return 1;
  }
  const std::uint16_t listening = socket.LocalPort();
  Line("ready " + std::to_string(listening));

  const std::uint64_t end = zelplat::TickCountMs() + lifetime_ms;
  std::vector<char> buffer(zelplat::UdpSocket::kMaxDatagram);
  for (;;) {
    const std::uint64_t now = zelplat::TickCountMs();
    if (now >= end) {
      break;
    }
    std::size_t got = 0;
    zelplat::Endpoint from;
    const zelplat::NetStatus status =
        socket.ReceiveFrom(buffer.data(), buffer.size(), static_cast<std::uint32_t>(end - now), got, from);
    if (status == zelplat::NetStatus::kTimeout) {
      continue;
    }
    if (status != zelplat::NetStatus::kOk) {
      std::fprintf(stderr, "receive failed\n");
      return 1;
    }
    const std::string text(buffer.data(), got);
    Line("request " + zelplat::AddressText(from.address) + " " + Escape(text));
    if (text != "MeetMe\n" || replies.empty()) {
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    const zelplat::Endpoint to{from.address, static_cast<std::uint16_t>(answer_port >= 0 ? answer_port : listening)};
    unsigned long sent = 0;
    for (unsigned long round = 0; round < repeat && zelplat::TickCountMs() < end; ++round) {
      for (const std::string &reply : replies) {
        if (sent > 0 && gap_ms > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
        }
        if (socket.SendTo(reply.data(), reply.size(), to)) {
          ++sent;
        }
      }
    }
    Line("answered " + std::to_string(sent));
  }
  return 0;
}
