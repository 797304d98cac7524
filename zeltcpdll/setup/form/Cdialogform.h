// The setup dialogs apart from their widgets: a form describes its controls (C_DialogLayout)
// and answers the user's actions; it sees its controls only through a C_DialogView, and a
// C_DialogRunner shows it modally. The Windows build shows real dialogs (win32/); the Linux
// build shows none (every dialog counts as cancelled); the tests put a view of their own in.
//
// Threads: a form, its view and its runner belong to the thread that shows the dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a control is; the view makes the platform's control of that kind.
enum class e_ControlKind : uint8_t {
  eLABEL,
  eEDIT,
  ePASSWORD,  // edit field that shows asterisks
  eMEMO,      // read-only text of several lines
  eCHECK,
  eRADIO,
  eBUTTON,
  eGROUP,
  eBEVEL,       // a framed area without caption
  eLIST_BOX,    // lines, one selectable
  eFIXED_LIST,  // drop-down list of fixed entries
  eLIST_VIEW,   // rows of columns, one selectable row
  eTREE_VIEW,
  eTABS
};

// One control at pixel position (X, Y) of the client area, width W, height H, in pixels at 96
// DPI (the Win32 view scales them to the DPI of the dialog's window). A layout names the
// fields of its rows and leaves out those that keep their default.
struct T_ControlDef {
  int32_t s32_Id;
  e_ControlKind e_Kind;
  const char *pcn_Text = "";
  int16_t s16_X, s16_Y, s16_W, s16_H;
  int32_t s32_Container = 0;    // the group it lies in, hidden with it; 0: none
  int32_t s32_Page = 0;         // the page it shows on; 0: every page
  uint16_t u16_MaxLength = 0U;  // edit fields: most characters; 0: no limit
  bool q_Disabled = false;      // created disabled
};

// A column of a list view.
struct T_ColumnDef {
  int32_t s32_Control;
  const char *pcn_Title;
  int16_t s16_Width;
};

// A page of the tab control.
struct T_PageDef {
  int32_t s32_Page;
  const char *pcn_Caption;
};

struct T_DialogLayout {
  const char *pcn_Caption;
  int16_t s16_ClientWidth;
  int16_t s16_ClientHeight;
  std::vector<T_ControlDef> c_Controls;
  std::vector<T_ColumnDef> c_Columns;
  std::vector<T_PageDef> c_Pages;  // in tab order
};

// The OK and Cancel buttons of every dialog; the modal results.
constexpr int32_t hs32_ID_OK = 1;
constexpr int32_t hs32_ID_CANCEL = 2;
constexpr int32_t hs32_RESULT_NONE = 0;
constexpr int32_t hs32_RESULT_OK = 1;
constexpr int32_t hs32_RESULT_CANCEL = 2;

enum class e_DialogEvent : uint8_t { eCLICK, eDOUBLE_CLICK, eKEY_DOWN };

// The controls of one shown dialog, by identifier. List indices count from 0; -1 is "none".
class C_DialogView {
 public:
  virtual ~C_DialogView() = default;

  virtual std::string GetText(int32_t os32_Control) const = 0;
  virtual void SetText(int32_t os32_Control, const std::string &orc_Text) = 0;
  virtual bool GetChecked(int32_t os32_Control) const = 0;
  virtual void SetChecked(int32_t os32_Control, bool oq_Checked) = 0;
  virtual void SetEnabled(int32_t os32_Control, bool oq_Enabled) = 0;
  virtual void SetVisible(int32_t os32_Control, bool oq_Visible) = 0;
  // os32_Width in pixels of the layout.
  virtual void SetWidth(int32_t os32_Control, int32_t os32_Width) = 0;
  virtual void SetHint(int32_t os32_Control, const std::string &orc_Hint) = 0;
  // How long a hint stays up.
  virtual void SetHintHidePause(int32_t os32_Milliseconds) = 0;

  // List boxes, fixed lists and list views (one text per column; list boxes use the first).
  virtual void ClearItems(int32_t os32_Control) = 0;
  virtual void InsertItem(int32_t os32_Control, int32_t os32_Index, const std::vector<std::string> &orc_Columns) = 0;
  virtual int32_t GetItemCount(int32_t os32_Control) const = 0;
  virtual int32_t GetSelection(int32_t os32_Control) const = 0;
  virtual void SetSelection(int32_t os32_Control, int32_t os32_Index) = 0;

  // Tree views: nodes are numbered in the order they were added since the last clear.
  virtual void ClearNodes(int32_t os32_Control) = 0;
  // Returns the new node's number; os32_Parent -1 adds a top-level node.
  virtual int32_t AddNode(int32_t os32_Control, int32_t os32_Parent, const std::string &orc_Text) = 0;
  virtual int32_t GetSelectedNode(int32_t os32_Control) const = 0;
  // Off: the control takes its changes without drawing each one (many nodes at once); on again:
  // it is drawn once, as it stands.
  virtual void SetRedraw(int32_t os32_Control, bool oq_Redraw) = 0;

  virtual void ShowPage(int32_t os32_Page) = 0;
  // The hourglass while the form works, the arrow after.
  virtual void SetBusy(bool oq_Busy) = 0;

  // The platform's window of the dialog (owner of the dialogs shown over it); null in tests.
  virtual void *GetNativeHandle() const { return nullptr; }
};

class C_DialogForm {
 public:
  virtual ~C_DialogForm() = default;

  virtual const T_DialogLayout &GetLayout() const = 0;
  // The window caption: the layout's until changed.
  std::string GetCaption() const;
  void SetCaption(const std::string &orc_Caption);

  // By the runner: the controls exist and are shown through orc_View until Close.
  void Show(C_DialogView &orc_View);
  void Close();
  // A user's action on a control other than OK and Cancel.
  virtual void OnEvent(int32_t os32_Control, e_DialogEvent oe_Event);
  // A list view whose keys go to the form as eKEY_DOWN and never move its selection; the keys
  // of every other control work as the platform has them.
  virtual bool SwallowsKeys(int32_t os32_Control) const;
  // The OK button was pressed: true closes the dialog with OK, false keeps it open.
  virtual bool OkPressed() = 0;

 protected:
  // The controls have been made: fill them.
  virtual void FormShow() = 0;
  C_DialogView &View() const { return *mpc_View; }

 private:
  C_DialogView *mpc_View = nullptr;
  std::string mc_Caption;
  bool mq_CaptionSet = false;
};

class C_DialogRunner {
 public:
  virtual ~C_DialogRunner() = default;
  // Shows the form modally, over the dialog of opc_Owner (null: over the host's window), and
  // returns hs32_RESULT_OK or hs32_RESULT_CANCEL.
  virtual int32_t ShowModal(C_DialogForm &orc_Form, C_DialogView *opc_Owner) = 0;
  // Windows: real dialogs. Linux: none; every dialog is cancelled at once.
  static C_DialogRunner &System();
};

namespace ZELDIALOG {
// Whether a control is seen: not hidden itself (orc_Hidden), on every page or on the page
// shown, and inside a group that is seen.
bool IsShown(const T_DialogLayout &orc_Layout, int32_t os32_Control, int32_t os32_Page,
             const std::function<bool(int32_t)> &orc_Hidden);
// The box of an input check: text, caption "Error", an OK button.
void ShowErrorBox(const std::string &orc_Text);
// A field's text as an integer: blanks first, a sign, decimal digits, or hexadecimal after
// "0x" or "$"; false when it is no 32-bit integer.
bool StrToInt(const std::string &orc_Text, int32_t &ors32_Value);
}  // namespace ZELDIALOG
