#include "setup/DlgEditIPAdr.h"

namespace {
using K = e_ControlKind;
using D = TDlgEdtIpAdr;

const T_DialogLayout hc_LAYOUT = {"Enter IP Address",
                                  282,
                                  96,
                                  {
                                      {D::Bevel1, K::eBEVEL, "", 8, 8, 266, 44, 0, 0, 0U, false},
                                      {D::LabelHostIP, K::eLABEL, "Host Name / IP", 18, 22, 86, 16, 0, 0, 0U, false},
                                      {D::EdtIpAdr, K::eEDIT, "", 108, 19, 154, 21, 0, 0, 0U, false},
                                      {D::BitBtnOK, K::eBUTTON, "OK", 106, 61, 80, 27, 0, 0, 0U, false},
                                      {D::BitBtnCan, K::eBUTTON, "Cancel", 194, 61, 80, 27, 0, 0, 0U, false},
                                  },
                                  {},
                                  {}};
}  // namespace

const T_DialogLayout &TDlgEdtIpAdr::GetLayout() const { return hc_LAYOUT; }

void TDlgEdtIpAdr::FormShow() { View().SetText(EdtIpAdr, mc_Address); }

bool TDlgEdtIpAdr::BitBtnOKClick() {
  mc_Address = View().GetText(EdtIpAdr);
  return true;
}
