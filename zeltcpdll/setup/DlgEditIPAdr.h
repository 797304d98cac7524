// TDlgEdtIpAdr: edits the address of one UDP host.
#pragma once

#include <string>

#include "setup/form/Cdialogform.h"

class TDlgEdtIpAdr : public C_DialogForm {
 public:
  enum : int32_t { BitBtnOK = hs32_ID_OK, BitBtnCan = hs32_ID_CANCEL, Bevel1 = 100, LabelHostIP, EdtIpAdr };

  // Call this before the dialog is shown, since FormShow copies the value into the edit field.
  void SetAddress(const std::string &orc_Address) { mc_Address = orc_Address; }
  const std::string &GetAddress() const { return mc_Address; }

  const T_DialogLayout &GetLayout() const override;
  bool OkPressed() override { return BitBtnOKClick(); }

 protected:
  void FormShow() override;

 private:
  bool BitBtnOKClick();

  // Holds the address shown and, after OK, the text entered; when OK is not handled, the value
  // stays as it was.
  std::string mc_Address;
};
