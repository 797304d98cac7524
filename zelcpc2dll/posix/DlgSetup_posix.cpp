#include "../DlgSetup.h"

namespace {

// No dialog outside Windows: the setup counts as cancelled.
class C_NoSetupView final : public zelcpc2::I_SetupView {
 public:
  bool Run(zelcpc2::T_SetupFields &, const std::string &) override { return false; }
};

}  // namespace

extern "C" void ZELCPC_STDCALL CAN_InterfaceSetup(std::int32_t) {
  (void)zelcpc2::CallGuarded([] {
    C_NoSetupView view;
    zelcpc2::RunInterfaceSetup(view);
    return 0;
  });
}
