/*
 * Keeps the parts of a setup dialog that do not depend on the platform: a caption that can
 * override the layout's, the view pointer that Show sets and Close clears, do-nothing defaults for
 * events and key handling, and helpers that decide whether a layout control is seen, show an error
 * box and parse integers. Show stores the view before it calls FormShow, so View() can be used
 * inside FormShow.
 */
#include "setup/form/Cdialogform.h"

#include <algorithm>

#include "zelplat/inifile.h"
#include "zelplat/msgbox.h"

std::string C_DialogForm::GetCaption() const {
  // Once SetCaption has been called, even with an empty string, the stored caption wins over the
  // layout's.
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

bool C_DialogForm::SwallowsKeys(const int32_t os32_Control) const { return false; }

namespace ZELDIALOG {

bool IsShown(const T_DialogLayout &orc_Layout, const int32_t os32_Control, const int32_t os32_Page,
             const std::function<bool(int32_t)> &orc_Hidden) {
  int32_t s32_Control = os32_Control;
  // Up through the groups; the bound ends a layout whose groups hold each other.
  for (std::size_t un_Depth = 0U; (s32_Control != 0) && (un_Depth <= orc_Layout.c_Controls.size()); ++un_Depth) {
    const auto c_Def =
        std::find_if(orc_Layout.c_Controls.begin(), orc_Layout.c_Controls.end(),
                     [s32_Control](const T_ControlDef &orc_Def) { return orc_Def.s32_Id == s32_Control; });
    // A control the layout does not list, one hidden by orc_Hidden, or one on another page makes
    // the whole chain unseen, whether it is the control itself or any group above it.
    if ((c_Def == orc_Layout.c_Controls.end()) || orc_Hidden(s32_Control) ||
        ((c_Def->s32_Page != 0) && (c_Def->s32_Page != os32_Page))) {
      return false;
    }
    s32_Control = c_Def->s32_Container;
  }
  // This is still nonzero only when the depth bound ran out. With 3 controls that is after 4
  // steps, which a cycle of groups reaches, and such a control counts as not shown.
  return s32_Control == 0;
}

void ShowErrorBox(const std::string &orc_Text) { (void)zelplat::ShowMessageBox(orc_Text, "Error", zelplat::kMbOk); }

bool StrToInt(const std::string &orc_Text, int32_t &ors32_Value) {
  int s32_Value = 0;
  if (!zelplat::ParseIniInteger(orc_Text, s32_Value)) {
    return false;
  }
  // On a failed parse ors32_Value keeps its old value.
  ors32_Value = s32_Value;
  return true;
}

}  // namespace ZELDIALOG
