/*
 * Implements the reporter's three outputs. Log hands "Additional log message: " plus the text to
 * the protocol writer that is currently set. Show and ShowDetached also show a message box while
 * boxes are enabled; Show puts the box before the line and ShowDetached puts it after. All three
 * swallow any exception.
 */
#include "report/Cdllerrormsgs.h"

#include "protocolfile/Ccandllprotocol.h"
#include "zelplat/msgbox.h"

void C_Dll_Error_Msgs::Log(const std::string &orc_Text) const {
  try {
    // The acquire load pairs with SetProtocolWriter's release store. A null pointer means no
    // writer is set, and the text is then dropped without a line.
    C_CANDLLProtocol *const pc_Protocol = mpc_Protocol.load(std::memory_order_acquire);
    if (pc_Protocol != nullptr) {
      pc_Protocol->WriteText("Additional log message: " + orc_Text);
    }
  } catch (...) {
    // The reporter never fails its caller.
  }
}

void C_Dll_Error_Msgs::Show(const std::string &orc_Text, const std::string &orc_Caption,
                            const unsigned int ou32_Flags) const {
  try {
    if (mq_Enabled.load(std::memory_order_relaxed)) {
      (void)zelplat::ShowMessageBox(orc_Text, orc_Caption, ou32_Flags);
    }
    Log(orc_Text);
  } catch (...) {
    // The reporter never fails its caller.
  }
}

void C_Dll_Error_Msgs::ShowDetached(const std::string &orc_Text, const std::string &orc_Caption,
                                    const unsigned int ou32_Flags) const {
  try {
    Log(orc_Text);
    if (mq_Enabled.load(std::memory_order_relaxed)) {
      zelplat::ShowMessageBoxDetached(orc_Text, orc_Caption, ou32_Flags);
    }
  } catch (...) {
  }
}
