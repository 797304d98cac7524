#include "setup/DlgEditHost.h"

namespace {
using K = e_ControlKind;
using D = TDlgEditHost;

const T_DialogLayout hc_LAYOUT = {"Enter host parameters",
                                  265,
                                  123,
                                  {
                                      {D::GroupBox1, K::eGROUP, "", 8, 4, 249, 74, 0, 0, 0U, false},
                                      {D::LabelIp, K::eLABEL, "Host Name / IP", 20, 25, 86, 16, D::GroupBox1, 0, 0U,
                                       false},
                                      {D::EdtIp, K::eEDIT, "", 110, 22, 135, 21, D::GroupBox1, 0, 0U, false},
                                      {D::LabelPort, K::eLABEL, "Port", 20, 51, 86, 16, D::GroupBox1, 0, 0U, false},
                                      {D::EdtPort, K::eEDIT, "", 110, 48, 60, 21, D::GroupBox1, 0, 5U, false},
                                      {D::BitBtn1, K::eBUTTON, "OK", 89, 88, 80, 27, 0, 0, 0U, false},
                                      {D::BitBtn2, K::eBUTTON, "Cancel", 177, 88, 80, 27, 0, 0, 0U, false},
                                  },
                                  {},
                                  {}};
}  // namespace

const T_DialogLayout &TDlgEditHost::GetLayout() const { return hc_LAYOUT; }

void TDlgEditHost::FormShow() {
  View().SetText(EdtIp, t_Host.c_Host);
  View().SetText(EdtPort, std::to_string(t_Host.u16_Port));
}

bool TDlgEditHost::BitBtn1Click() {
  t_Host.c_Host = View().GetText(EdtIp);
  int32_t s32_Port = 0;
  if (!ZELDIALOG::StrToInt(View().GetText(EdtPort), s32_Port)) {
    ZELDIALOG::ShowErrorBox("Port must be numeric (0...65353) !");
    return false;
  }
  t_Host.u16_Port = static_cast<uint16_t>(s32_Port);
  return true;
}
