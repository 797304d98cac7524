// TDlgEditHost: edits one TCP host (name or address, and port).
#pragma once

#include "config/Ciniparameters.h"
#include "setup/form/Cdialogform.h"

class TDlgEditHost : public C_DialogForm {
 public:
  enum : int32_t {
    BitBtn1 = hs32_ID_OK,
    BitBtn2 = hs32_ID_CANCEL,
    GroupBox1 = 100,
    LabelIp,
    LabelPort,
    EdtIp,
    EdtPort
  };

  // The host shown (a new dialog: empty text, port 0); after OK the host entered.
  T_Host t_Host;

  const T_DialogLayout &GetLayout() const override;
  bool OkPressed() override { return BitBtn1Click(); }

 protected:
  void FormShow() override;

 private:
  bool BitBtn1Click();
};
