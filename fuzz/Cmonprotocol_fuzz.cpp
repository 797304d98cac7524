// libFuzzer target: arbitrary message records (any identifier, flags, data length 0 to 255,
// data) through every interpreter, in both number forms. Fails on a crash, an exception, a
// read outside the record or past its eight data bytes (the time stamp is poisoned), a text
// that is not printable (unless the interpreter's texts carry message bytes as they are), and
// an empty Layer 2 text.
// Then the same records through the dispatcher's protocol-file columns, in every protocol mode
// and both dispatcher number forms, from a received and from a sent record (the two must give
// the same columns), and through the protocol-file writer's line: it must hold no control byte
// but its closing CR LF.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "../zeltcpdll/libs/cmonprotocol/tests/Cmoninterpreters.h"
#include "Ccmonprotocol.h"
#include "protocolfile/Ccandllprotocol.h"

namespace {

constexpr size_t kRecordBytes = 16;  // the fields of T_ZELCAN_Msg_TX

void CheckText(const ZELCL::C_ZCLString &text) {
  const char *p = text.c_str();
  for (unsigned long i = 0; i < text.Length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c > 0x7E) {
      std::abort();
    }
  }
}

void CheckLine(const std::string &line) {
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
    std::abort();
  }
  for (size_t i = 0; i + 2 < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7F) {
      std::abort();
    }
  }
}

void CheckColumns(ZELCMONPROTOCOL::C_CMONProtocols &dispatcher, const T_ZELCAN_Msg_RX &rx, const T_ZELCAN_Msg_TX &tx) {
  for (uint8_t kind = 0; kind < ZELCMONPROTOCOL::C_CMONProtocols::hu8_NUM_PROTOCOLS; ++kind) {
    dispatcher.SetProtocolMode(static_cast<ZELCMONPROTOCOL::e_CMONL7Protocols>(kind));
    for (bool decimal : {false, true}) {
      dispatcher.SetDecimalMode(decimal);
      const ZELCL::C_ZCLString columns = dispatcher.MessageToStringLog(rx);
      if (!(columns == dispatcher.MessageToStringLog(tx))) {
        std::abort();  // a sent and a received record give the same columns
      }
      CheckLine(C_CANDLLProtocol::MakeLine("0000000000.000", std::string(columns.c_str(), columns.Length())));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::vector<cmontest::InterpreterPtr> interpreters = [] {
    std::vector<cmontest::InterpreterPtr> list;
    for (const cmontest::InterpreterEntry &entry : cmontest::Interpreters()) {
      list.push_back(entry.make());
    }
    return list;
  }();

  // Every 16 input bytes are one record (identifier, flags, length, reserved, data).
  size_t offset = 0;
  do {
    // A record of its own on the heap, so that any read outside it is caught.
    std::unique_ptr<T_ZELCAN_Msg_RX> record(new T_ZELCAN_Msg_RX);
    std::memset(record.get(), 0, sizeof(T_ZELCAN_Msg_RX));
    const size_t n = size - offset < kRecordBytes ? size - offset : kRecordBytes;
    if (n > 0) {
      std::memcpy(record.get(), data + offset, n);
    }
    ASAN_POISON_MEMORY_REGION(&record->u64_TimeStamp, sizeof record->u64_TimeStamp);
    for (size_t i = 0; i < interpreters.size(); ++i) {
      for (bool decimal : {false, true}) {
        interpreters[i]->SetDecimal(decimal);
        const ZELCL::C_ZCLString text = interpreters[i]->MessageToString(*record);
        if (!cmontest::Interpreters()[i].rawBytes) {
          CheckText(text);
        }
        if (i == 0 && text.IsEmpty()) {
          std::abort();  // the Layer 2 text is never empty
        }
      }
    }
    static ZELCMONPROTOCOL::C_CMONProtocols dispatcher;
    std::unique_ptr<T_ZELCAN_Msg_TX> sent(new T_ZELCAN_Msg_TX);
    std::memcpy(sent.get(), record.get(), sizeof(T_ZELCAN_Msg_TX));
    CheckColumns(dispatcher, *record, *sent);
    ASAN_UNPOISON_MEMORY_REGION(&record->u64_TimeStamp, sizeof record->u64_TimeStamp);
    offset += kRecordBytes;
  } while (offset < size);
  return 0;
}
