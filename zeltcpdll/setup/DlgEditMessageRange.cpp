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
        {D::GroupBox1, K::eGROUP, "", 8, 4, 249, 98, 0, 0, 0U, false},
        {D::LabelLowId, K::eLABEL, "Low ID:", 22, 27, 60, 16, D::GroupBox1, 0, 0U, false},
        {D::EIDLow, K::eEDIT, "", 90, 24, 150, 21, D::GroupBox1, 0, 0U, false},
        {D::LabelHighId, K::eLABEL, "High ID:", 22, 53, 60, 16, D::GroupBox1, 0, 0U, false},
        {D::EIDHigh, K::eEDIT, "", 90, 50, 150, 21, D::GroupBox1, 0, 0U, false},
        {D::CheckBoxExtId, K::eCHECK, "Extended ID", 90, 76, 150, 18, D::GroupBox1, 0, 0U, false},
        {D::BitBtn1, K::eBUTTON, "OK", 89, 112, 80, 27, 0, 0, 0U, false},
        {D::BitBtn2, K::eBUTTON, "Cancel", 177, 112, 80, 27, 0, 0, 0U, false},
    },
    {},
    {}};

}  // namespace

std::string TDlgMessageRange::h_IdText(const uint32_t ou32_Id) {
  return ZELCL::C_ZCLString().sprintf("0x%08X", static_cast<unsigned>(ou32_Id)).c_str();
}

const T_DialogLayout &TDlgMessageRange::GetLayout() const { return hc_LAYOUT; }

void TDlgMessageRange::FormShow() {
  View().SetText(EIDLow, h_IdText(t_Range.u32_Low));
  View().SetText(EIDHigh, h_IdText(t_Range.u32_High));
  View().SetChecked(CheckBoxExtId, (t_Range.u8_Type & hu8_RANGE_TYPE_29BIT) != 0U);
}

bool TDlgMessageRange::BitBtn1Click() {
  bool q_Ok = true;
  int32_t s32_Value = 0;
  // Each bound is taken right after its conversion; the first text that is no number stops
  // the conversions, and the checks below run on the bounds as they then stand.
  if (!ZELDIALOG::StrToInt(View().GetText(EIDLow), s32_Value)) {
    ZELDIALOG::ShowErrorBox("IDs and Reset Timeout must be numeric !");
    q_Ok = false;
  } else {
    t_Range.u32_Low = static_cast<uint32_t>(s32_Value);
    if (!ZELDIALOG::StrToInt(View().GetText(EIDHigh), s32_Value)) {
      ZELDIALOG::ShowErrorBox("IDs and Reset Timeout must be numeric !");
      q_Ok = false;
    } else {
      t_Range.u32_High = static_cast<uint32_t>(s32_Value);
    }
  }
  t_Range.u8_Type = View().GetChecked(CheckBoxExtId) ? hu8_RANGE_TYPE_29BIT : 0U;
  if (t_Range.u8_Type == hu8_RANGE_TYPE_29BIT) {
    if ((t_Range.u32_High > hu32_ID_MAX_29BIT) || (t_Range.u32_Low > hu32_ID_MAX_29BIT)) {
      ZELDIALOG::ShowErrorBox("IDs must be <= 0x1FFFFFFF !");
      q_Ok = false;
    }
  } else if ((t_Range.u32_High > hu32_ID_MAX_11BIT) || (t_Range.u32_Low > hu32_ID_MAX_11BIT)) {
    ZELDIALOG::ShowErrorBox("IDs must be <= 0x7FF ! ");
    q_Ok = false;
  }
  if (t_Range.u32_High < t_Range.u32_Low) {
    ZELDIALOG::ShowErrorBox("Low ID must be <= High ID !");
    q_Ok = false;
  }
  return q_Ok;
}
