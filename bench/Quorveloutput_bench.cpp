// Quorvel's output path: tool-like output in 4 KB chunks through the output handler and the
// text area's feed into one growing text. The time per MB must not grow with the size.
#include <benchmark/benchmark.h>

#include "../frontend/tests/Fakes.h"
#include "TextFeed.h"

namespace {
using namespace quorvel;

struct FeedText : ITextArea {
  TextFeed feed;
  std::string text;
  void SetText(const std::string &t) override {
    feed.Reset();
    text = feed.Next(t);
  }
  void AppendText(const std::string &t) override { text += feed.Next(t); }
};

std::string ToolOutput(std::size_t bytes) {
  std::string out = "open Hex file ctrl.hex\n";
  for (int n = 0; out.size() < bytes; ++n) {
    if (n % 64 == 0) out += "Erasing sector " + std::to_string(n / 64) + "\n";
    out += "Writing byte " + std::to_string(n * 256) + " / 16777216 \n";
  }
  return out;
}

void BM_QuorvelOutput(benchmark::State &state) {
  const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
  const std::string output = ToolOutput(megabytes << 20);
  for (auto _ : state) {
    test::Rig rig;
    FeedText text;
    text.text.reserve(output.size() + output.size() / 8);  // the text area holds the whole run
    Window1 window(Window1Parts{rig.update, rig.select, rig.path, rig.bar, text, rig.shell, rig.timer, rig.dialogs,
                                rig.files, nullptr});
    window.Update_btn_Pressed();
    for (std::size_t at = 0; at < output.size(); at += 4096) {
      rig.shell.pending.assign(output, at, 4096);
      window.CustomShell1_DataAvailable();
    }
    benchmark::DoNotOptimize(text.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_QuorvelOutput)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
