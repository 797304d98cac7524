/*
 * Keeps a caption that overrides the layout's own and a pointer to the view the form is shown in,
 * cleared by Close; also offers an error-box helper and an integer parser over the INI parser.
 */
#include "Cdialogform.h"

#include "zelplat/inifile.h"
#include "zelplat/msgbox.h"

std::string C_DialogForm::GetCaption() const {
  // A caption given through SetCaption wins, even an empty one.
  return mq_CaptionSet ? mc_Caption : std::string(GetLayout().pcn_Caption);
}

void C_DialogForm::SetCaption(const std::string &orc_Caption) {
  mc_Caption = orc_Caption;
  mq_CaptionSet = true;
}

void C_DialogForm::Show(C_DialogView &orc_View) {
  mpc_View = &orc_View;
  FormShow();
}

void C_DialogForm::Close() { mpc_View = nullptr; }

void C_DialogForm::OnEvent(const int32_t os32_Control, const e_DialogEvent oe_Event) {}

namespace ZELDIALOG {

void ShowErrorBox(const std::string &orc_Text) { (void)zelplat::ShowMessageBox(orc_Text, "Error", zelplat::kMbOk); }

bool StrToInt(const std::string &orc_Text, int32_t &ors32_Value) {
  int s32_Value = 0;
  if (!zelplat::ParseIniInteger(orc_Text, s32_Value)) {
    return false;
  }
  // Reached only when parsing succeeds, so a failed parse leaves the caller's value unchanged.
  ors32_Value = s32_Value;
  return true;
}

}  // namespace ZELDIALOG
