// libFuzzer target: arbitrary message records (any identifier, flags, data length 0 to 255,
// data) through every interpreter, in both number forms. Fails on a crash, an exception, a
// read outside the record or past its eight data bytes (the time stamp is poisoned), a text
// that is not printable (unless the interpreter's texts carry message bytes as they are), and
// an empty Layer 2 text.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "../zeltcpdll/libs/cmonprotocol/tests/Cmoninterpreters.h"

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
    ASAN_UNPOISON_MEMORY_REGION(&record->u64_TimeStamp, sizeof record->u64_TimeStamp);
    offset += kRecordBytes;
  } while (offset < size);
  return 0;
}
