/*
 * Lays out the address dialog and moves one string between its edit field and mc_Address. FormShow
 * shows the stored address, and OK takes the field's text as it stands and always accepts.
 */
#include "setup/DlgEditIPAdr.h"

namespace {
using K = e_ControlKind;
using D = TDlgEdtIpAdr;

const T_DialogLayout hc_LAYOUT = {
    "Enter IP Address",
    282,
    96,
    {
        {.s32_Id = D::Bevel1, .e_Kind = K::eBEVEL, .s16_X = 8, .s16_Y = 8, .s16_W = 266, .s16_H = 44},
        {.s32_Id = D::LabelHostIP,
         .e_Kind = K::eLABEL,
         .pcn_Text = "Host Name / IP",
         .s16_X = 18,
         .s16_Y = 22,
         .s16_W = 86,
         .s16_H = 16},
        {.s32_Id = D::EdtIpAdr, .e_Kind = K::eEDIT, .s16_X = 108, .s16_Y = 19, .s16_W = 154, .s16_H = 21},
        {.s32_Id = D::BitBtnOK,
         .e_Kind = K::eBUTTON,
         .pcn_Text = "OK",
         .s16_X = 106,
         .s16_Y = 61,
         .s16_W = 80,
         .s16_H = 27},
        {.s32_Id = D::BitBtnCan,
         .e_Kind = K::eBUTTON,
         .pcn_Text = "Cancel",
         .s16_X = 194,
         .s16_Y = 61,
         .s16_W = 80,
         .s16_H = 27},
    },
    {},
    {}};
}  // namespace

const T_DialogLayout &TDlgEdtIpAdr::GetLayout() const { return hc_LAYOUT; }

void TDlgEdtIpAdr::FormShow() { View().SetText(EdtIpAdr, mc_Address); }

bool TDlgEdtIpAdr::BitBtnOKClick() {
  // The text is not checked, so an empty field or any name is accepted; this dialog holds no port.
  mc_Address = View().GetText(EdtIpAdr);
  return true;
}
