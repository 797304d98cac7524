// Loopback peers and small helpers for the transport tests (127.0.0.1 only).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/Ctcpcanmessage.h"
#include "zelplat/msgbox.h"
#include "zelplat/socket.h"
#include "zeltest/boxrecorder.h"
#include "zeltest/waituntil.h"

namespace looppeers {

using zeltest::MsSince;
using zeltest::WaitUntil;

// The wire bytes of a data frame ('C'): identifier little-endian, flags, DLC, then eight data
// bytes counting up from first.
inline std::vector<std::uint8_t> Wire(std::uint32_t id, std::uint8_t flags, std::uint8_t dlc, std::uint8_t first) {
  std::vector<std::uint8_t> b = {'C',
                                 static_cast<std::uint8_t>(id),
                                 static_cast<std::uint8_t>(id >> 8),
                                 static_cast<std::uint8_t>(id >> 16),
                                 static_cast<std::uint8_t>(id >> 24),
                                 flags,
                                 dlc};
  for (std::uint8_t i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(first + i));
  return b;
}

inline std::vector<std::uint8_t> Frame(std::uint32_t id, std::uint8_t fill, std::uint8_t type = 'C') {
  C_TCPCANMessage m;
  m.u8_Type = type;
  m.u32_ID = id;
  m.u8_Flags = 0;
  m.u8_DLC = 8;
  for (std::uint8_t &b : m.au8_Data) {
    b = fill;
  }
  std::vector<std::uint8_t> out(15);
  m.GetAsBuffer(out.data());
  return out;
}

inline C_TCPCANMessage Message(std::uint32_t id, std::uint8_t fill = 0) {
  C_TCPCANMessage m;
  m.SetFromBuffer(Frame(id, fill).data());
  return m;
}

// Takes a frame within the time-out.
inline bool TakeWithin(C_TCPCANRecvQueue &queue, C_TCPCANMessage &out, int timeout_ms = zeltest::kBusyMachineWaitMs) {
  return queue.Take(out, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms));
}

using zeltest::BoxRecorder;

// A TCP peer that connects to us, or that we accept.
class TcpPeer {
 public:
  bool ConnectTo(std::uint16_t port) { return connection_.Connect("127.0.0.1", port, 2000); }
  void Adopt(zelplat::TcpSocket socket) { owned_ = std::make_unique<zelplat::TcpConnection>(std::move(socket)); }
  zelplat::TcpConnection &C() { return owned_ ? *owned_ : connection_; }
  bool Send(const std::vector<std::uint8_t> &bytes) { return C().Write(bytes.data(), bytes.size()); }
  // Reads exactly n bytes within the time-out; empty on failure.
  std::vector<std::uint8_t> Read(std::size_t n, int timeout_ms = zeltest::kBusyMachineWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (C().InputSize() < n) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return {};
      }
      const zelplat::NetStatus s = C().FillInput(20);
      if (s == zelplat::NetStatus::kClosed || s == zelplat::NetStatus::kError) {
        return {};
      }
    }
    std::vector<std::uint8_t> out(n);
    C().TakeInput(out.data(), n);
    return out;
  }
  void Close() { C().Disconnect(); }

 private:
  zelplat::TcpConnection connection_;
  std::unique_ptr<zelplat::TcpConnection> owned_;
};

// A listening peer for the client transport: accepts up to n peers on request.
class TcpHostPeer {
 public:
  TcpHostPeer() { EXPECT_TRUE(listener_.Listen(0)); }
  std::uint16_t Port() const { return listener_.LocalPort(); }
  std::unique_ptr<TcpPeer> Accept(int timeout_ms = zeltest::kBusyMachineWaitMs) {
    zelplat::TcpSocket s;
    if (listener_.Accept(static_cast<std::uint32_t>(timeout_ms), s) != zelplat::NetStatus::kOk) {
      return nullptr;
    }
    auto peer = std::make_unique<TcpPeer>();
    peer->Adopt(std::move(s));
    return peer;
  }

 private:
  zelplat::TcpListener listener_;
};

}  // namespace looppeers
