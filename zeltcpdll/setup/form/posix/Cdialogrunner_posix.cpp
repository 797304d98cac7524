// Linux: the library shows no dialogs; each one counts as cancelled.
#include "setup/form/Cdialogform.h"

namespace {
class C_NoDialogs : public C_DialogRunner {
 public:
  int32_t ShowModal(C_DialogForm &orc_Form, C_DialogView *opc_Owner) override { return hs32_RESULT_CANCEL; }
};
}  // namespace

C_DialogRunner &C_DialogRunner::System() {
  static C_NoDialogs hc_Runner;
  return hc_Runner;
}
