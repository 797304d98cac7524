// TDlgMessageRange: edits one receive identifier range (low, high, 11 or 29 bits).
#pragma once

#include "config/Ciniparameters.h"
#include "setup/form/Cdialogform.h"

class TDlgMessageRange : public C_DialogForm {
 public:
  enum : int32_t {
    BitBtn1 = hs32_ID_OK,
    BitBtn2 = hs32_ID_CANCEL,
    GroupBox1 = 100,
    LabelLowId,
    LabelHighId,
    EIDLow,
    EIDHigh,
    CheckBoxExtId
  };

  // The range shown; after OK the range entered (the remote-frame bit always cleared).
  T_MessageRange t_Range;

  const T_DialogLayout &GetLayout() const override;
  bool OkPressed() override { return BitBtn1Click(); }

  // An identifier as the dialogs show it: "0x" and eight hexadecimal digits.
  static std::string IdText(uint32_t ou32_Id);

 protected:
  void FormShow() override;

 private:
  bool BitBtn1Click();
};
