// Decode cost of each interpreter: its texts of the messages of its own protocol in a bus
// trace (hexadecimal, the protocol file's form), against the Layer 2 texts of the same
// messages. scripts/bench.sh prints BM_Decode_<name>_Interp as a ratio to _L2Text.
// Interpreters and trace: zeltcpdll/libs/cmonprotocol/tests/Cmoninterpreters.h.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../zeltcpdll/libs/cmonprotocol/tests/Cmoninterpreters.h"

namespace {

void BM_Decode(benchmark::State &state, cmontest::InterpreterPtr (*make)(), std::vector<T_ZELCAN_Msg_RX> messages) {
  const cmontest::InterpreterPtr interpreter = make();
  for (auto _ : state) {
    for (const T_ZELCAN_Msg_RX &message : messages) {
      const ZELCL::C_ZCLString text = interpreter->MessageToString(message);
      benchmark::DoNotOptimize(text.c_str());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(messages.size()));
}

int RegisterDecodeBenchmarks() {
  const std::vector<T_ZELCAN_Msg_RX> trace = cmontest::BusTrace();
  for (const cmontest::InterpreterEntry &entry : cmontest::Interpreters()) {
    // The messages of this protocol: those with a text of their own.
    const cmontest::InterpreterPtr probe = entry.make();
    std::vector<T_ZELCAN_Msg_RX> own;
    for (const T_ZELCAN_Msg_RX &message : trace) {
      if (!probe->MessageToString(message).IsEmpty()) {
        own.push_back(message);
      }
    }
    if (own.empty()) {
      continue;
    }
    const std::string name = std::string("BM_Decode_") + entry.name;
    benchmark::RegisterBenchmark((name + "_Interp").c_str(), BM_Decode, entry.make, own);
    benchmark::RegisterBenchmark((name + "_L2Text").c_str(), BM_Decode,
                                 &cmontest::Make<ZELCMONPROTOCOL::C_CMONProtocolL2>, own);
  }
  return 0;
}

const int kRegistered = RegisterDecodeBenchmarks();

}  // namespace
