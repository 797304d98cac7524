#include "Cdllerrormsgs.h"

#include "zelplat/msgbox.h"

void C_Dll_Error_Msgs::Show(const std::string &orc_Text, const std::string &orc_Caption,
                            const unsigned int ou32_Flags) const {
  try {
    if (mq_Enabled.load(std::memory_order_relaxed)) {
      (void)zelplat::ShowMessageBox(orc_Text, orc_Caption, ou32_Flags);
    }
    // The line "Additional log message: " + text goes to the protocol-file writer once the
    // driver has one; until then there is nothing to write to.
  } catch (...) {
    // The reporter never fails its caller.
  }
}

void C_Dll_Error_Msgs::ShowDetached(const std::string &orc_Text, const std::string &orc_Caption,
                                    const unsigned int ou32_Flags) const {
  try {
    // The protocol-file line comes first here, once the driver has a writer.
    if (mq_Enabled.load(std::memory_order_relaxed)) {
      zelplat::ShowMessageBoxDetached(orc_Text, orc_Caption, ou32_Flags);
    }
  } catch (...) {
  }
}
