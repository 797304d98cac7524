// The setup dialog's Lumesh scan after a flooded search: as many answers as a search keeps, each
// the largest a datagram holds, through the dialog's fill. A sender on the loopback floods the
// first press's search; the later presses keep those answers (the network stand-in searches no
// more), so that each one measures the press from the search's end: clearing and filling the
// tree. Goal: well within 1 s.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/Ciniparameters.h"
#include "discovery/Clumesh.h"
#include "setup/DlgInterfaceSetup.h"
#include "zelplat/socket.h"

namespace {

constexpr std::size_t hun_MAX_UDP_PAYLOAD = 65507U;

// A device, then application lines up to the last byte of the datagram.
std::string MaximalAnswer(const std::string &orc_AppLines, const std::string &orc_LastLine) {
  std::string c_Answer = "MeetMeReply\nClient_ID 7\nClient_Name Box\n";
  while ((c_Answer.size() + orc_AppLines.size() + orc_LastLine.size()) <= hun_MAX_UDP_PAYLOAD) {
    c_Answer += orc_AppLines;
  }
  c_Answer += orc_LastLine;
  c_Answer.resize(hun_MAX_UDP_PAYLOAD, '.');
  return c_Answer;
}

// The tree keeps its nodes' texts, as a tree control copies them; the other controls do nothing.
class C_BenchView : public C_DialogView {
 public:
  std::string GetText(int32_t) const override { return std::string(); }
  void SetText(int32_t, const std::string &) override {}
  bool GetChecked(int32_t) const override { return false; }
  void SetChecked(int32_t, bool) override {}
  void SetEnabled(int32_t, bool) override {}
  void SetVisible(int32_t, bool) override {}
  void SetWidth(int32_t, int32_t) override {}
  void SetHint(int32_t, const std::string &) override {}
  void SetHintHidePause(int32_t) override {}
  void ClearItems(int32_t) override {}
  void InsertItem(int32_t, int32_t, const std::vector<std::string> &) override {}
  int32_t GetItemCount(int32_t) const override { return 0; }
  int32_t GetSelection(int32_t) const override { return -1; }
  void SetSelection(int32_t, int32_t) override {}
  void ClearNodes(int32_t) override { mc_Nodes.clear(); }
  int32_t AddNode(int32_t, int32_t, const std::string &orc_Text) override {
    mc_Nodes.push_back(orc_Text);
    return static_cast<int32_t>(mc_Nodes.size()) - 1;
  }
  int32_t GetSelectedNode(int32_t) const override { return -1; }
  void SetRedraw(int32_t, bool) override {}
  void ShowPage(int32_t) override {}
  void SetBusy(bool) override {}

  std::vector<std::string> mc_Nodes;
};

// Shows the dialog through the bench view and runs the work while it is shown.
class C_BenchRunner : public C_DialogRunner {
 public:
  explicit C_BenchRunner(std::function<void(C_DialogForm &, C_BenchView &)> oc_Work) : mc_Work(std::move(oc_Work)) {}
  int32_t ShowModal(C_DialogForm &orc_Form, C_DialogView *) override {
    C_BenchView c_View;
    orc_Form.Show(c_View);
    mc_Work(orc_Form, c_View);
    orc_Form.Close();
    return hs32_RESULT_CANCEL;
  }

 private:
  std::function<void(C_DialogForm &, C_BenchView &)> mc_Work;
};

// The first search gets the flood of orc_Answer from a loopback sender (until the search keeps
// no more); later ones leave the answers the dialog holds.
class C_FloodNetwork : public C_SetupNetwork {
 public:
  explicit C_FloodNetwork(const std::string &orc_Answer) : mrc_Answer(orc_Answer) {}
  std::vector<std::string> GetLocalAddresses() override { return {"127.0.0.1"}; }
  int32_t SearchLumesh(C_Lumesh &orc_Lumesh, int32_t &ors32_Count) override {
    if (!mq_Searched) {
      mq_Searched = true;
      zelplat::UdpSocket c_Probe;
      zelplat::UdpSocket c_Device;
      if (!c_Probe.Bind("127.0.0.1", 0) || !c_Device.Bind("127.0.0.1", 0)) {
        return hs32_ERR_NO_ANSWER;
      }
      const std::uint16_t u16_SearchPort = c_Probe.LocalPort();
      c_Probe.Close();
      std::atomic<bool> q_Stop{false};
      std::thread c_Sender([&] {
        char acn_Request[16];
        std::size_t un_Got = 0U;
        zelplat::Endpoint c_From;
        if (c_Device.ReceiveFrom(acn_Request, sizeof acn_Request, 5000U, un_Got, c_From) != zelplat::NetStatus::kOk) {
          return;
        }
        for (int s32_Sent = 0; (s32_Sent < 100000) && !q_Stop.load(); ++s32_Sent) {
          (void)c_Device.SendTo(mrc_Answer.data(), mrc_Answer.size(),
                                zelplat::Endpoint{c_From.address, u16_SearchPort});
        }
      });
      (void)orc_Lumesh.Search(u16_SearchPort, 300, &ms32_Count, {"127.0.0.1"},
                              zelplat::Endpoint{0x7F000001U, c_Device.LocalPort()});
      q_Stop.store(true);
      c_Sender.join();
    }
    ors32_Count = ms32_Count;
    return (ms32_Count > 0) ? 0 : hs32_ERR_NO_ANSWER;
  }
  int32_t Answers() const { return ms32_Count; }

 private:
  const std::string &mrc_Answer;
  bool mq_Searched = false;
  int32_t ms32_Count = 0;
};

void BM_LumeshScanFill(benchmark::State &orc_State, const std::string &orc_Answer) {
  C_FloodNetwork c_Network(orc_Answer);
  C_BenchRunner c_Runner([&](C_DialogForm &orc_Form, C_BenchView &orc_View) {
    orc_Form.OnEvent(TFInterfaceSetup::BtnLumeshScan, e_DialogEvent::eCLICK);  // the search itself
    if (c_Network.Answers() != static_cast<int32_t>(C_Lumesh::hu32_MAX_ANSWERS)) {
      orc_State.SkipWithError("the search did not keep as many answers as it can");
    }
    std::size_t un_Nodes = orc_View.mc_Nodes.size();
    for (auto _ : orc_State) {
      orc_Form.OnEvent(TFInterfaceSetup::BtnLumeshScan, e_DialogEvent::eCLICK);
      un_Nodes = orc_View.mc_Nodes.size();
    }
    orc_State.counters["nodes"] = static_cast<double>(un_Nodes);
  });
  TFInterfaceSetup c_Dialog(c_Runner, c_Network);
  T_IniParameters c_Parameters;
  c_Parameters.c_Channels.resize(1U);
  (void)c_Dialog.Execute(c_Parameters, nullptr, 0U);
}

const std::string hc_CAN_LINES = MaximalAnswer("APP:11 canif 5020 x v1.0 can\n", "");
const std::string hc_OTHER_LINES = MaximalAnswer("APP:12 web 80 x v2 http\n", "APP:11 canif 5020 x v1.0 can\n");
const std::string hc_ONE_LINE = MaximalAnswer("APP:", " canif 5020 x v1.0 can\n");
const std::string hc_ONE_LINE_OTHER = MaximalAnswer("APP:", " web 80 x v2 http\n");

// Applications to show, more than the tree takes; applications of another kind (each answer
// read to its end); all tags on one line, every value running to its end.
BENCHMARK_CAPTURE(BM_LumeshScanFill, shown_lines, hc_CAN_LINES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LumeshScanFill, other_lines, hc_OTHER_LINES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LumeshScanFill, one_line, hc_ONE_LINE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LumeshScanFill, one_line_other, hc_ONE_LINE_OTHER)->Unit(benchmark::kMillisecond);

}  // namespace
