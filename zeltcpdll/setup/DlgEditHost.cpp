/*
 * Lays out and runs the host dialog. FormShow copies t_Host into the two edit fields, and the OK
 * handler reads them back. The dialog is accepted only when the port text converts to a number;
 * the port field takes at most five characters.
 */
#include "setup/DlgEditHost.h"

namespace {
using K = e_ControlKind;
using D = TDlgEditHost;

const T_DialogLayout hc_LAYOUT = {
    "Enter host parameters",
    265,
    123,
    {
        {.s32_Id = D::GroupBox1, .e_Kind = K::eGROUP, .s16_X = 8, .s16_Y = 4, .s16_W = 249, .s16_H = 74},
        {.s32_Id = D::LabelIp,
         .e_Kind = K::eLABEL,
         .pcn_Text = "Host Name / IP",
         .s16_X = 20,
         .s16_Y = 25,
         .s16_W = 86,
         .s16_H = 16,
         .s32_Container = D::GroupBox1},
        {.s32_Id = D::EdtIp,
         .e_Kind = K::eEDIT,
         .s16_X = 110,
         .s16_Y = 22,
         .s16_W = 135,
         .s16_H = 21,
         .s32_Container = D::GroupBox1},
        {.s32_Id = D::LabelPort,
         .e_Kind = K::eLABEL,
         .pcn_Text = "Port",
         .s16_X = 20,
         .s16_Y = 51,
         .s16_W = 86,
         .s16_H = 16,
         .s32_Container = D::GroupBox1},
        {.s32_Id = D::EdtPort,
         .e_Kind = K::eEDIT,
         .s16_X = 110,
         .s16_Y = 48,
         .s16_W = 60,
         .s16_H = 21,
         .s32_Container = D::GroupBox1,
         .u16_MaxLength = 5U},
        {.s32_Id = D::BitBtn1,
         .e_Kind = K::eBUTTON,
         .pcn_Text = "OK",
         .s16_X = 89,
         .s16_Y = 88,
         .s16_W = 80,
         .s16_H = 27},
        {.s32_Id = D::BitBtn2,
         .e_Kind = K::eBUTTON,
         .pcn_Text = "Cancel",
         .s16_X = 177,
         .s16_Y = 88,
         .s16_W = 80,
         .s16_H = 27},
    },
    {},
    {}};
}  // namespace

const T_DialogLayout &TDlgEditHost::GetLayout() const { return hc_LAYOUT; }

void TDlgEditHost::FormShow() {
  View().SetText(EdtIp, t_Host.c_Host);
  // The port shows in decimal, so a host that has not been set shows 0.
  View().SetText(EdtPort, std::to_string(t_Host.u16_Port));
}

bool TDlgEditHost::BitBtn1Click() {
  t_Host.c_Host = View().GetText(EdtIp);
  int32_t s32_Port = 0;
  // When the conversion fails, the host name has already been taken into t_Host while the port
  // keeps its old value, and false keeps the dialog open.
  if (!ZELDIALOG::StrToInt(View().GetText(EdtPort), s32_Port)) {
    // sic: the text is kept as written; peers, protocol-file readers or tests compare it
    ZELDIALOG::ShowErrorBox("Port must be numeric (0...65353) !");
    return false;
  }
  // There is no range check: the value is cut to 16 bits, so 70000 becomes 4464 and -1 becomes
  // 65535.
  t_Host.u16_Port = static_cast<uint16_t>(s32_Port);
  return true;
}
