/*
 * Lays out the range dialog and converts between t_Range and its controls. FormShow writes both
 * bounds as hexadecimal text and ticks the checkbox for 29-bit ranges. The OK handler parses the
 * bounds, rebuilds the type from the checkbox and checks the limits and the order. It returns
 * false, so the dialog stays open, on any failed conversion or check.
 */
#include "setup/DlgEditMessageRange.h"

#include "Czclstring.h"

namespace {
using K = e_ControlKind;
using D = TDlgMessageRange;

const T_DialogLayout hc_LAYOUT = {
    "Edit message range",
    265,
    147,
    {
        {.s32_Id = D::GroupBox1, .e_Kind = K::eGROUP, .s16_X = 8, .s16_Y = 4, .s16_W = 249, .s16_H = 98},
        {.s32_Id = D::LabelLowId,
         .e_Kind = K::eLABEL,
         .pcn_Text = "Low ID:",
         .s16_X = 22,
         .s16_Y = 27,
         .s16_W = 60,
         .s16_H = 16,
         .s32_Container = D::GroupBox1},
        {.s32_Id = D::EIDLow,
         .e_Kind = K::eEDIT,
         .s16_X = 90,
         .s16_Y = 24,
         .s16_W = 150,
         .s16_H = 21,
         .s32_Container = D::GroupBox1},
        {.s32_Id = D::LabelHighId,
         .e_Kind = K::eLABEL,
         .pcn_Text = "High ID:",
         .s16_X = 22,
         .s16_Y = 53,
         .s16_W = 60,
         .s16_H = 16,
         .s32_Container = D::GroupBox1},
        {.s32_Id = D::EIDHigh,
         .e_Kind = K::eEDIT,
         .s16_X = 90,
         .s16_Y = 50,
         .s16_W = 150,
         .s16_H = 21,
         .s32_Container = D::GroupBox1},
        {.s32_Id = D::CheckBoxExtId,
         .e_Kind = K::eCHECK,
         .pcn_Text = "Extended ID",
         .s16_X = 90,
         .s16_Y = 76,
         .s16_W = 150,
         .s16_H = 18,
         .s32_Container = D::GroupBox1},
        {.s32_Id = D::BitBtn1,
         .e_Kind = K::eBUTTON,
         .pcn_Text = "OK",
         .s16_X = 89,
         .s16_Y = 112,
         .s16_W = 80,
         .s16_H = 27},
        {.s32_Id = D::BitBtn2,
         .e_Kind = K::eBUTTON,
         .pcn_Text = "Cancel",
         .s16_X = 177,
         .s16_Y = 112,
         .s16_W = 80,
         .s16_H = 27},
    },
    {},
    {}};

}  // namespace

std::string TDlgMessageRange::IdText(const uint32_t ou32_Id) {
  // Uses printf rules with upper-case digits padded to eight, so 0x7FF gives "0x000007FF" and
  // 0x1FFFFFFF gives "0x1FFFFFFF".
  return ZELCL::C_ZCLString().sprintf("0x%08X", static_cast<unsigned>(ou32_Id)).c_str();
}

const T_DialogLayout &TDlgMessageRange::GetLayout() const { return hc_LAYOUT; }

void TDlgMessageRange::FormShow() {
  View().SetText(EIDLow, IdText(t_Range.u32_Low));
  View().SetText(EIDHigh, IdText(t_Range.u32_High));
  // Only the 29-bit bit of the type sets the box; no other bit of the type shows in this dialog.
  View().SetChecked(CheckBoxExtId, (t_Range.u8_Type & hu8_RANGE_TYPE_29BIT) != 0U);
}

bool TDlgMessageRange::BitBtn1Click() {
  bool q_Ok = true;
  int32_t s32_Value = 0;
  // Each bound is taken right after its conversion; the first text that is no number stops
  // the conversions, and the checks below run on the bounds as they then stand.
  if (!ZELDIALOG::StrToInt(View().GetText(EIDLow), s32_Value)) {
    // sic: the text is kept as written; peers, protocol-file readers or tests compare it
    ZELDIALOG::ShowErrorBox("IDs and Reset Timeout must be numeric !");
    q_Ok = false;
  } else {
    // The cast turns a negative number into a large unsigned one, so -1 becomes 0xFFFFFFFF and
    // then fails both limit checks below.
    t_Range.u32_Low = static_cast<uint32_t>(s32_Value);
    if (!ZELDIALOG::StrToInt(View().GetText(EIDHigh), s32_Value)) {
      ZELDIALOG::ShowErrorBox("IDs and Reset Timeout must be numeric !");
      q_Ok = false;
    } else {
      t_Range.u32_High = static_cast<uint32_t>(s32_Value);
    }
  }
  // The type is rebuilt from the checkbox alone, so any other bit the range had is dropped here.
  t_Range.u8_Type = View().GetChecked(CheckBoxExtId) ? hu8_RANGE_TYPE_29BIT : 0U;
  // The limit and order checks run even after a failed conversion, so one OK can show several
  // error boxes, each on the bounds as they then stand.
  if (t_Range.u8_Type == hu8_RANGE_TYPE_29BIT) {
    if ((t_Range.u32_High > hu32_ID_MAX_29BIT) || (t_Range.u32_Low > hu32_ID_MAX_29BIT)) {
      ZELDIALOG::ShowErrorBox("IDs must be <= 0x1FFFFFFF !");
      q_Ok = false;
    }
  } else if ((t_Range.u32_High > hu32_ID_MAX_11BIT) || (t_Range.u32_Low > hu32_ID_MAX_11BIT)) {
    // sic: the text is kept as written; peers, protocol-file readers or tests compare it
    ZELDIALOG::ShowErrorBox("IDs must be <= 0x7FF ! ");
    q_Ok = false;
  }
  // Equal bounds pass, which gives a range of a single identifier.
  if (t_Range.u32_High < t_Range.u32_Low) {
    ZELDIALOG::ShowErrorBox("Low ID must be <= High ID !");
    q_Ok = false;
  }
  // A false result does not undo its changes: bounds that converted and the rebuilt type stay in
  // t_Range.
  return q_Ok;
}
