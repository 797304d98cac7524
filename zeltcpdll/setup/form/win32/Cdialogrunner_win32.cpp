// The setup dialogs as Win32 modal dialogs: an empty in-memory template, sized to the form's
// client area and centred on the screen, whose controls are made from the form's layout when
// the dialog starts. Group boxes and pages are not windows of their own: the view shows a
// control while it is visible itself, its groups are, and its page is the tab shown. The
// layout's pixels and the font are scaled to the DPI the dialog's window gets (96 in a host
// that is not DPI-aware, where the system scales the whole window) by zelplat::DialogScale.
//
// Threads: one dialog runs on the thread that called ShowModal (its message loop is the
// dialog's own); the view is used only from the dialog procedure on that thread.
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setup/form/Cdialogform.h"
#include "zelplat/win32dialog.h"

namespace {

// Identifier of the key-swallowing subclass, which KeySwallower passes back when it removes the
// subclass.
constexpr UINT_PTR hun_KEY_SUBCLASS = 1U;
// Widest a hint grows, in layout pixels; it is scaled when the tooltip is first made.
constexpr int32_t hs32_MAX_HINT_WIDTH = 520;

using zelplat::OwnModule;

// Declared ahead because prv_CreateControl installs it, while its body needs T_Running and Event,
// which come later.
LRESULT CALLBACK KeySwallower(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

// Implements C_DialogView over the dialog's child windows, found by identifier. It keeps each
// control's own visibility, the page shown and the node handles of each tree view, and works out
// again which windows are shown whenever one of these changes. Its setters run inside a C_Quiet,
// so notifications they cause are not passed to the form as the user's actions.
class C_Win32View : public C_DialogView {
 public:
  // Takes the dialog's DPI; the view goes when the dialog has ended, its font with it.
  C_Win32View(HWND opc_Dialog, C_DialogForm &orc_Form)
      : mpc_Dialog(opc_Dialog), mrc_Form(orc_Form), mc_Scale(opc_Dialog) {}
  C_Win32View(const C_Win32View &) = delete;
  C_Win32View &operator=(const C_Win32View &) = delete;

  // Makes the controls, sizes and centres the dialog.
  void Create() {
    const T_DialogLayout &rc_Layout = mrc_Form.GetLayout();
    // The client area takes the layout's size at the dialog's DPI before any control is made.
    zelplat::SizeAndCentre(mpc_Dialog, prv_Px(rc_Layout.s16_ClientWidth), prv_Px(rc_Layout.s16_ClientHeight));
    (void)SetWindowTextA(mpc_Dialog, mrc_Form.GetCaption().c_str());

    const HFONT pc_Font = mc_Scale.Font();
    HWND pc_Tabs = nullptr;
    // Container of the previous control when it was a radio button, else -1. A radio starts a new
    // radio group when it follows another kind or lies in another container. Example: radios in
    // containers 10, 10, 20 give the first and third WS_GROUP and a tab stop.
    int32_t s32_RadioContainer = -1;
    for (const T_ControlDef &rt_Def : rc_Layout.c_Controls) {
      const bool q_FirstRadio =
          (rt_Def.e_Kind == e_ControlKind::eRADIO) && (rt_Def.s32_Container != s32_RadioContainer);
      s32_RadioContainer = (rt_Def.e_Kind == e_ControlKind::eRADIO) ? rt_Def.s32_Container : -1;
      const HWND pc_Control = prv_CreateControl(rt_Def, q_FirstRadio);
      // A control that could not be made gets no font and no mc_Visible entry, and the loop goes
      // on with the next one.
      if (pc_Control == nullptr) {
        continue;
      }
      (void)SendMessageA(pc_Control, WM_SETFONT, reinterpret_cast<WPARAM>(pc_Font), FALSE);
      // Each made control starts visible on its own account; its page and groups are applied after
      // the loop.
      mc_Visible[rt_Def.s32_Id] = true;
      switch (rt_Def.e_Kind) {
        case e_ControlKind::eEDIT:
        case e_ControlKind::ePASSWORD:
          // A limit of 0 leaves the edit control at its default limit.
          if (rt_Def.u16_MaxLength != 0U) {
            (void)SendMessageA(pc_Control, EM_SETLIMITTEXT, rt_Def.u16_MaxLength, 0);
          }
          if (rt_Def.e_Kind == e_ControlKind::ePASSWORD) {
            (void)SendMessageA(pc_Control, EM_SETPASSWORDCHAR, static_cast<WPARAM>('*'), 0);
          }
          break;
        // Full-row selection lets a click on any column pick the row.
        case e_ControlKind::eLIST_VIEW:
          (void)SendMessageA(pc_Control, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
          prv_AddColumns(rt_Def.s32_Id, pc_Control);
          break;
        case e_ControlKind::eTABS:
          pc_Tabs = pc_Control;
          prv_AddPages(pc_Control);
          break;
        default: break;
      }
    }
    if (pc_Tabs != nullptr) {
      // Below every other control, which it must not paint over.
      (void)SetWindowPos(pc_Tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // The first listed page is shown first. With no pages, ms32_Page stays 0, so only controls of
    // page 0 (every page) are shown.
    if (!rc_Layout.c_Pages.empty()) {
      ms32_Page = rc_Layout.c_Pages.front().s32_Page;
    }
    // Hides the controls that are off the first page or inside a hidden group.
    prv_ApplyVisibility();
  }

  // ---- C_DialogView ----
  std::string GetText(const int32_t os32_Id) const override {
    const HWND pc_Control = prv_Item(os32_Id);
    const int s32_Length = GetWindowTextLengthA(pc_Control);
    // One byte more than the length for the terminating null. The string is then cut to what was
    // copied, or emptied when nothing was copied.
    std::string c_Text(static_cast<std::size_t>(s32_Length) + 1U, '\0');
    const int s32_Got = GetWindowTextA(pc_Control, &c_Text[0], s32_Length + 1);
    c_Text.resize((s32_Got > 0) ? static_cast<std::size_t>(s32_Got) : 0U);
    return c_Text;
  }
  void SetText(const int32_t os32_Id, const std::string &orc_Text) override {
    // Notifications raised while the text changes arrive with Quiet() true, so Event passes none
    // of them to the form.
    const C_Quiet c_Quiet(*this);
    (void)SetWindowTextA(prv_Item(os32_Id), orc_Text.c_str());
  }
  bool GetChecked(const int32_t os32_Id) const override {
    return SendMessageA(prv_Item(os32_Id), BM_GETCHECK, 0U, 0) == BST_CHECKED;
  }
  void SetChecked(const int32_t os32_Id, const bool oq_Checked) override {
    const C_Quiet c_Quiet(*this);
    (void)SendMessageA(prv_Item(os32_Id), BM_SETCHECK, oq_Checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void SetEnabled(const int32_t os32_Id, const bool oq_Enabled) override {
    const C_Quiet c_Quiet(*this);
    const HWND pc_Control = prv_Item(os32_Id);
    // Disabling the window that holds the focus would leave the keyboard focus on a disabled
    // control, so the focus moves to the next tab stop before the control is disabled.
    if (!oq_Enabled && (GetFocus() == pc_Control)) {
      (void)SendMessageA(mpc_Dialog, WM_NEXTDLGCTL, 0U, FALSE);  // the focus moves on first
    }
    (void)EnableWindow(pc_Control, oq_Enabled ? TRUE : FALSE);
  }
  void SetVisible(const int32_t os32_Id, const bool oq_Visible) override {
    const C_Quiet c_Quiet(*this);
    // Records only this control's own wish. Whether its window shows also depends on its groups
    // and page, so every window is checked again.
    mc_Visible[os32_Id] = oq_Visible;
    prv_ApplyVisibility();
  }
  void SetWidth(const int32_t os32_Id, const int32_t os32_Width) override {
    const C_Quiet c_Quiet(*this);
    // Keeps the control's position and current height in device pixels, and scales only the new
    // width. The rectangle is mapped from screen to dialog coordinates. The whole dialog is
    // invalidated so the area the old width covered is repainted.
    const HWND pc_Control = prv_Item(os32_Id);
    RECT t_Rect;
    (void)GetWindowRect(pc_Control, &t_Rect);
    (void)MapWindowPoints(nullptr, mpc_Dialog, reinterpret_cast<POINT *>(&t_Rect), 2U);
    (void)SetWindowPos(pc_Control, nullptr, 0, 0, prv_Px(os32_Width), t_Rect.bottom - t_Rect.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    (void)InvalidateRect(mpc_Dialog, nullptr, TRUE);
  }
  void SetHint(const int32_t os32_Id, const std::string &orc_Hint) override {
    // The tooltip is made on first use; when it cannot be made, hints and pauses are dropped.
    const HWND pc_Tip = prv_Tooltip();
    if (pc_Tip != nullptr) {
      (void)zelplat::AddHint(pc_Tip, mpc_Dialog, prv_Item(os32_Id), orc_Hint);
    }
  }
  void SetHintHidePause(const int32_t os32_Ms) override {
    const HWND pc_Tip = prv_Tooltip();
    if (pc_Tip != nullptr) {
      zelplat::SetHintHidePause(pc_Tip, os32_Ms);
    }
  }

  void ClearItems(const int32_t os32_Id) override {
    const C_Quiet c_Quiet(*this);
    const HWND pc_Control = prv_Item(os32_Id);
    // The kind comes from the layout. An identifier the layout does not list counts as a label and
    // is ignored here.
    switch (prv_Kind(os32_Id)) {
      case e_ControlKind::eLIST_BOX: (void)SendMessageA(pc_Control, LB_RESETCONTENT, 0U, 0); break;
      case e_ControlKind::eFIXED_LIST: (void)SendMessageA(pc_Control, CB_RESETCONTENT, 0U, 0); break;
      case e_ControlKind::eLIST_VIEW: (void)SendMessageA(pc_Control, LVM_DELETEALLITEMS, 0U, 0); break;
      default: break;
    }
  }
  void InsertItem(const int32_t os32_Id, const int32_t os32_Index,
                  const std::vector<std::string> &orc_Columns) override {
    const C_Quiet c_Quiet(*this);
    const HWND pc_Control = prv_Item(os32_Id);
    // List boxes and fixed lists show only the first column; an empty vector inserts an empty
    // line.
    const std::string c_First = orc_Columns.empty() ? std::string() : orc_Columns.front();
    switch (prv_Kind(os32_Id)) {
      case e_ControlKind::eLIST_BOX:
        (void)SendMessageA(pc_Control, LB_INSERTSTRING, static_cast<WPARAM>(os32_Index),
                           reinterpret_cast<LPARAM>(c_First.c_str()));
        break;
      case e_ControlKind::eFIXED_LIST:
        (void)SendMessageA(pc_Control, CB_INSERTSTRING, static_cast<WPARAM>(os32_Index),
                           reinterpret_cast<LPARAM>(c_First.c_str()));
        break;
      case e_ControlKind::eLIST_VIEW: {
        LVITEMA t_Item{};
        t_Item.mask = LVIF_TEXT;
        t_Item.iItem = os32_Index;
        t_Item.pszText = const_cast<char *>(c_First.c_str());
        // LVM_INSERTITEMA returns the row it actually used, or -1. The other columns are set on
        // that row, and skipped when insertion failed.
        const LRESULT sn_Row = SendMessageA(pc_Control, LVM_INSERTITEMA, 0U, reinterpret_cast<LPARAM>(&t_Item));
        for (std::size_t un_Column = 1U; (sn_Row >= 0) && (un_Column < orc_Columns.size()); ++un_Column) {
          LVITEMA t_Text{};
          // Texts go to sub-items 1, 2, …, matching the columns prv_AddColumns numbered.
          t_Text.iSubItem = static_cast<int>(un_Column);
          t_Text.pszText = const_cast<char *>(orc_Columns[un_Column].c_str());
          (void)SendMessageA(pc_Control, LVM_SETITEMTEXTA, static_cast<WPARAM>(sn_Row),
                             reinterpret_cast<LPARAM>(&t_Text));
        }
        break;
      }
      default: break;
    }
  }
  int32_t GetItemCount(const int32_t os32_Id) const override {
    const HWND pc_Control = prv_Item(os32_Id);
    switch (prv_Kind(os32_Id)) {
      case e_ControlKind::eLIST_BOX: return static_cast<int32_t>(SendMessageA(pc_Control, LB_GETCOUNT, 0U, 0));
      case e_ControlKind::eFIXED_LIST: return static_cast<int32_t>(SendMessageA(pc_Control, CB_GETCOUNT, 0U, 0));
      case e_ControlKind::eLIST_VIEW: return static_cast<int32_t>(SendMessageA(pc_Control, LVM_GETITEMCOUNT, 0U, 0));
      default: return 0;
    }
  }
  int32_t GetSelection(const int32_t os32_Id) const override {
    const HWND pc_Control = prv_Item(os32_Id);
    LRESULT sn_Index = -1;
    switch (prv_Kind(os32_Id)) {
      case e_ControlKind::eLIST_BOX: sn_Index = SendMessageA(pc_Control, LB_GETCURSEL, 0U, 0); break;
      case e_ControlKind::eFIXED_LIST: sn_Index = SendMessageA(pc_Control, CB_GETCURSEL, 0U, 0); break;
      case e_ControlKind::eLIST_VIEW:
        sn_Index = SendMessageA(pc_Control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        break;
      default: break;
    }
    // No selection, an error result and kinds without a selection all give -1.
    return (sn_Index < 0) ? -1 : static_cast<int32_t>(sn_Index);
  }
  void SetSelection(const int32_t os32_Id, const int32_t os32_Index) override {
    const C_Quiet c_Quiet(*this);
    const HWND pc_Control = prv_Item(os32_Id);
    switch (prv_Kind(os32_Id)) {
      case e_ControlKind::eLIST_BOX:
        (void)SendMessageA(pc_Control, LB_SETCURSEL, static_cast<WPARAM>(os32_Index), 0);
        break;
      case e_ControlKind::eFIXED_LIST:
        (void)SendMessageA(pc_Control, CB_SETCURSEL, static_cast<WPARAM>(os32_Index), 0);
        break;
      case e_ControlKind::eLIST_VIEW: {
        LVITEMA t_State{};
        // Index -1 addresses every row, so all rows lose selection and focus first; os32_Index -1
        // then leaves none selected.
        t_State.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        t_State.state = 0U;
        (void)SendMessageA(pc_Control, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&t_State));
        if (os32_Index >= 0) {
          // The focus goes with the selection so that keyboard moves start from the picked row.
          t_State.state = LVIS_SELECTED | LVIS_FOCUSED;
          (void)SendMessageA(pc_Control, LVM_SETITEMSTATE, static_cast<WPARAM>(os32_Index),
                             reinterpret_cast<LPARAM>(&t_State));
        }
        break;
      }
      default: break;
    }
  }

  void ClearNodes(const int32_t os32_Id) override {
    const C_Quiet c_Quiet(*this);
    (void)SendMessageA(prv_Item(os32_Id), TVM_DELETEITEM, 0U, reinterpret_cast<LPARAM>(TVI_ROOT));
    mc_Nodes[os32_Id].clear();
  }
  int32_t AddNode(const int32_t os32_Id, const int32_t os32_Parent, const std::string &orc_Text) override {
    const C_Quiet c_Quiet(*this);
    const HWND pc_Tree = prv_Item(os32_Id);
    std::vector<HTREEITEM> &rc_Nodes = mc_Nodes[os32_Id];
    // A parent number out of range, -1 included, makes a top-level node.
    const bool q_Child = (os32_Parent >= 0) && (static_cast<std::size_t>(os32_Parent) < rc_Nodes.size());
    TVINSERTSTRUCTA t_Insert{};
    t_Insert.hParent = q_Child ? rc_Nodes[static_cast<std::size_t>(os32_Parent)] : TVI_ROOT;
    t_Insert.hInsertAfter = TVI_LAST;
    t_Insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    t_Insert.item.pszText = const_cast<char *>(orc_Text.c_str());
    // The node's number is stored in its item data, so GetSelectedNode maps the selected handle
    // back without a search. Example: the third node added after a clear gets 2.
    t_Insert.item.lParam = static_cast<LPARAM>(rc_Nodes.size());
    const HTREEITEM pc_Item =
        reinterpret_cast<HTREEITEM>(SendMessageA(pc_Tree, TVM_INSERTITEMA, 0U, reinterpret_cast<LPARAM>(&t_Insert)));
    // Nothing is recorded on failure, so the numbers stay without gaps.
    if (pc_Item == nullptr) {
      return -1;
    }
    rc_Nodes.push_back(pc_Item);
    // Expanding the parent makes each new child visible at once.
    if (q_Child) {
      (void)SendMessageA(pc_Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(t_Insert.hParent));
    }
    return static_cast<int32_t>(rc_Nodes.size()) - 1;
  }
  int32_t GetSelectedNode(const int32_t os32_Id) const override {
    const HWND pc_Tree = prv_Item(os32_Id);
    TVITEMA t_Item{};
    // TVGN_CARET yields the selected node; with none selected the result is -1.
    t_Item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(pc_Tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (t_Item.hItem == nullptr) {
      return -1;
    }
    t_Item.mask = TVIF_PARAM;
    if (SendMessageA(pc_Tree, TVM_GETITEMA, 0U, reinterpret_cast<LPARAM>(&t_Item)) == FALSE) {
      return -1;
    }
    return static_cast<int32_t>(t_Item.lParam);
  }
  void SetRedraw(const int32_t os32_Id, const bool oq_Redraw) override {
    const HWND pc_Control = prv_Item(os32_Id);
    (void)SendMessageA(pc_Control, WM_SETREDRAW, oq_Redraw ? TRUE : FALSE, 0);
    // Turning drawing back on does not repaint by itself, hence the invalidation after the
    // visibility check.
    if (oq_Redraw) {
      prv_ApplyVisibility();  // the message may have set the visible style of a hidden control
      (void)InvalidateRect(pc_Control, nullptr, TRUE);
    }
  }

  void ShowPage(const int32_t os32_Page) override {
    const C_Quiet c_Quiet(*this);
    const std::vector<T_PageDef> &rc_Pages = mrc_Form.GetLayout().c_Pages;
    // Only a page the layout lists is taken; its tab index is its position in c_Pages, as
    // prv_AddPages numbered them. An unknown page changes nothing.
    for (std::size_t un_Index = 0U; un_Index < rc_Pages.size(); ++un_Index) {
      if (rc_Pages[un_Index].s32_Page == os32_Page) {
        ms32_Page = os32_Page;
        (void)SendMessageA(prv_Tabs(), TCM_SETCURSEL, un_Index, 0);
        prv_ApplyVisibility();
      }
    }
  }
  void SetBusy(const bool oq_Busy) override { (void)SetCursor(LoadCursor(nullptr, oq_Busy ? IDC_WAIT : IDC_ARROW)); }
  void *GetNativeHandle() const override { return mpc_Dialog; }

  // ---- from the dialog procedure ----

  // A notification that the form's own changes caused is not the user's.
  bool Quiet() const { return ms32_Quiet > 0; }

  // The user picked another tab.
  void TabChanged() {
    // The tab index maps back to a page number through c_Pages; an index outside it, such as -1
    // for none, is ignored.
    const LRESULT sn_Index = SendMessageA(prv_Tabs(), TCM_GETCURSEL, 0U, 0);
    const std::vector<T_PageDef> &rc_Pages = mrc_Form.GetLayout().c_Pages;
    if ((sn_Index >= 0) && (static_cast<std::size_t>(sn_Index) < rc_Pages.size())) {
      ms32_Page = rc_Pages[static_cast<std::size_t>(sn_Index)].s32_Page;
      prv_ApplyVisibility();
    }
  }

  // Linear search of the layout. Returns null for an identifier the layout does not list, which
  // the callers ignore.
  const T_ControlDef *Def(const int32_t os32_Id) const {
    for (const T_ControlDef &rt_Def : mrc_Form.GetLayout().c_Controls) {
      if (rt_Def.s32_Id == os32_Id) {
        return &rt_Def;
      }
    }
    return nullptr;
  }

 private:
  // Raises ms32_Quiet for its lifetime. Because it is a counter, guards may nest and the view is
  // quiet until the outermost one ends.
  class C_Quiet {
   public:
    explicit C_Quiet(const C_Win32View &orc_View) : mrc_View(orc_View) { ++mrc_View.ms32_Quiet; }
    ~C_Quiet() { --mrc_View.ms32_Quiet; }
    C_Quiet(const C_Quiet &) = delete;
    C_Quiet &operator=(const C_Quiet &) = delete;

   private:
    const C_Win32View &mrc_View;
  };

  // Picks the window class and styles for the kind; labels and bevels are STATIC windows. Every
  // control is made with WS_VISIBLE, and prv_ApplyVisibility hides the unseen ones afterwards.
  HWND prv_CreateControl(const T_ControlDef &orc_Def, const bool oq_FirstRadio) {
    const char *pcn_Class = "STATIC";
    DWORD u32_Style = WS_CHILD | WS_VISIBLE;
    DWORD u32_ExStyle = 0U;
    switch (orc_Def.e_Kind) {
      // SS_NOPREFIX shows an ampersand in the label text as it is, not as a keyboard mnemonic.
      case e_ControlKind::eLABEL: u32_Style |= SS_LEFT | SS_NOPREFIX; break;
      case e_ControlKind::eEDIT:
      case e_ControlKind::ePASSWORD:
        pcn_Class = "EDIT";
        u32_Style |= WS_TABSTOP | ES_AUTOHSCROLL | ((orc_Def.e_Kind == e_ControlKind::ePASSWORD) ? ES_PASSWORD : 0U);
        u32_ExStyle = WS_EX_CLIENTEDGE;
        break;
      case e_ControlKind::eMEMO:
        pcn_Class = "EDIT";
        u32_Style |= WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL;
        u32_ExStyle = WS_EX_CLIENTEDGE;
        break;
      case e_ControlKind::eCHECK:
        pcn_Class = "BUTTON";
        u32_Style |= WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
      case e_ControlKind::eRADIO:
        pcn_Class = "BUTTON";
        // Only the first radio of a run gets WS_GROUP and a tab stop, so Tab enters the run once
        // and the arrow keys move within it.
        u32_Style |= BS_AUTORADIOBUTTON | (oq_FirstRadio ? (WS_GROUP | WS_TABSTOP) : 0U);
        break;
      case e_ControlKind::eBUTTON:
        pcn_Class = "BUTTON";
        // The OK button is the default push button, so Enter presses it.
        u32_Style |= WS_TABSTOP | ((orc_Def.s32_Id == hs32_ID_OK) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
      case e_ControlKind::eGROUP:
        pcn_Class = "BUTTON";
        u32_Style |= BS_GROUPBOX;
        break;
      case e_ControlKind::eBEVEL: u32_Style |= SS_ETCHEDFRAME; break;
      case e_ControlKind::eLIST_BOX:
        pcn_Class = "LISTBOX";
        u32_Style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
        u32_ExStyle = WS_EX_CLIENTEDGE;
        break;
      case e_ControlKind::eFIXED_LIST:
        pcn_Class = "COMBOBOX";
        // A drop-down list lets the user pick only its entries, not type one.
        u32_Style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
        break;
      case e_ControlKind::eLIST_VIEW:
        pcn_Class = WC_LISTVIEWA;
        u32_Style |= WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
        u32_ExStyle = WS_EX_CLIENTEDGE;
        break;
      case e_ControlKind::eTREE_VIEW:
        pcn_Class = WC_TREEVIEWA;
        u32_Style |= WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
        u32_ExStyle = WS_EX_CLIENTEDGE;
        break;
      case e_ControlKind::eTABS:
        pcn_Class = WC_TABCONTROLA;
        // WS_CLIPSIBLINGS keeps the tab control from painting over the controls on its pages.
        u32_Style |= WS_TABSTOP | WS_CLIPSIBLINGS;
        break;
    }
    if (orc_Def.e_Kind != e_ControlKind::eRADIO) {
      u32_Style |= WS_GROUP;  // ends a group of radio buttons
    }
    if (orc_Def.q_Disabled) {
      u32_Style |= WS_DISABLED;
    }
    // The identifier is passed as the child's menu handle, which is how GetDlgItem finds the
    // control later. The position and size are the layout's, scaled.
    const HWND pc_Control =
        CreateWindowExA(u32_ExStyle, pcn_Class, orc_Def.pcn_Text, u32_Style, prv_Px(orc_Def.s16_X),
                        prv_Px(orc_Def.s16_Y), prv_Px(orc_Def.s16_W), prv_Px(orc_Def.s16_H), mpc_Dialog,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(orc_Def.s32_Id)), OwnModule(), nullptr);
    // Only list views swallow keys, and SwallowsKeys is asked once, when the control is made.
    if ((pc_Control != nullptr) && (orc_Def.e_Kind == e_ControlKind::eLIST_VIEW) &&
        mrc_Form.SwallowsKeys(orc_Def.s32_Id)) {
      // Keys only reach the form: no row is selected with them.
      (void)zelplat::LoadCommonControls()->set_subclass(pc_Control, &KeySwallower, hun_KEY_SUBCLASS,
                                                        reinterpret_cast<DWORD_PTR>(this));
    }
    return pc_Control;
  }

  // Walks c_Columns in order and keeps those of this list view; the n-th kept entry becomes column
  // and sub-item n. Example: entries for controls 5, 7, 5 give control 5 columns 0 and 1.
  void prv_AddColumns(const int32_t os32_Id, const HWND opc_List) {
    int s32_Column = 0;
    for (const T_ColumnDef &rt_Column : mrc_Form.GetLayout().c_Columns) {
      if (rt_Column.s32_Control != os32_Id) {
        continue;
      }
      LVCOLUMNA t_Column{};
      t_Column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      t_Column.pszText = const_cast<char *>(rt_Column.pcn_Title);
      t_Column.cx = prv_Px(rt_Column.s16_Width);
      t_Column.iSubItem = s32_Column;
      (void)SendMessageA(opc_List, LVM_INSERTCOLUMNA, static_cast<WPARAM>(s32_Column),
                         reinterpret_cast<LPARAM>(&t_Column));
      ++s32_Column;
    }
  }

  void prv_AddPages(const HWND opc_Tabs) {
    int s32_Index = 0;
    for (const T_PageDef &rt_Page : mrc_Form.GetLayout().c_Pages) {
      TCITEMA t_Item{};
      t_Item.mask = TCIF_TEXT;
      t_Item.pszText = const_cast<char *>(rt_Page.pcn_Caption);
      (void)SendMessageA(opc_Tabs, TCM_INSERTITEMA, static_cast<WPARAM>(s32_Index++),
                         reinterpret_cast<LPARAM>(&t_Item));
    }
  }

  // A control counts as hidden on its own account only when mc_Visible holds false for it. A
  // control never recorded, such as one that could not be made, is not hidden by this test.
  bool prv_Shown(const T_ControlDef &orc_Def) const {
    return ZELDIALOG::IsShown(mrc_Form.GetLayout(), orc_Def.s32_Id, ms32_Page, [this](const int32_t os32_Control) {
      const auto c_Own = mc_Visible.find(os32_Control);
      return (c_Own != mc_Visible.end()) && !c_Own->second;
    });
  }

  // Walks every layout control and calls ShowWindow only where the style differs from what should
  // be seen. SW_SHOWNA shows a control without activating it.
  void prv_ApplyVisibility() {
    for (const T_ControlDef &rt_Def : mrc_Form.GetLayout().c_Controls) {
      const HWND pc_Control = prv_Item(rt_Def.s32_Id);
      const bool q_Shown = prv_Shown(rt_Def);
      // The style bit: while the dialog itself is still hidden, IsWindowVisible says no.
      const bool q_Visible = (GetWindowLongPtrA(pc_Control, GWL_STYLE) & WS_VISIBLE) != 0;
      if (q_Visible != q_Shown) {
        (void)ShowWindow(pc_Control, q_Shown ? SW_SHOWNA : SW_HIDE);
      }
    }
  }

  // A length of the layout at the dialog's DPI.
  int prv_Px(const int32_t os32_Pixels) const { return mc_Scale.Px(os32_Pixels); }

  HWND prv_Item(const int32_t os32_Id) const { return GetDlgItem(mpc_Dialog, os32_Id); }

  e_ControlKind prv_Kind(const int32_t os32_Id) const {
    const T_ControlDef *const pt_Def = Def(os32_Id);
    // An unknown identifier counts as a label, which every list, item and selection method passes
    // over.
    return (pt_Def != nullptr) ? pt_Def->e_Kind : e_ControlKind::eLABEL;
  }

  // The first tab control in the layout, or null when there is none.
  HWND prv_Tabs() const {
    for (const T_ControlDef &rt_Def : mrc_Form.GetLayout().c_Controls) {
      if (rt_Def.e_Kind == e_ControlKind::eTABS) {
        return prv_Item(rt_Def.s32_Id);
      }
    }
    return nullptr;
  }

  HWND prv_Tooltip() {
    if (mpc_Tooltip == nullptr) {
      mpc_Tooltip = zelplat::CreateHintTooltip(mpc_Dialog, prv_Px(hs32_MAX_HINT_WIDTH));
    }
    return mpc_Tooltip;
  }

  const HWND mpc_Dialog;
  C_DialogForm &mrc_Form;
  // Each control's own visibility: true when made, then as SetVisible sets it.
  std::map<int32_t, bool> mc_Visible;
  // For each tree view, node handles indexed by the numbers AddNode returned.
  std::map<int32_t, std::vector<HTREEITEM>> mc_Nodes;
  // The page shown, compared with each control's s32_Page.
  int32_t ms32_Page = 0;
  const zelplat::DialogScale mc_Scale;  // the layout's lengths and the font at the dialog's DPI
  HWND mpc_Tooltip = nullptr;
  // Mutable because C_Quiet counts through a const reference, so const methods can be quiet too.
  mutable int32_t ms32_Quiet = 0;
};

// State of one modal run, kept on ShowModal's stack. The dialog's DWLP_USER points to it from
// WM_INITDIALOG until WM_DESTROY. The view is made at WM_INITDIALOG and freed when ShowModal
// returns.
struct T_Running {
  C_DialogForm *pc_Form;
  std::unique_ptr<C_Win32View> pc_View;
};

// Passes a user's action to the form unless it arose while the view itself was changing a control.
void Event(T_Running &orc_Running, const int32_t os32_Id, const e_DialogEvent oe_Event) {
  if (!orc_Running.pc_View->Quiet()) {
    orc_Running.pc_Form->OnEvent(os32_Id, oe_Event);
  }
}

// Subclass procedure of a list view that swallows keys: each key press goes to the form as
// eKEY_DOWN and is then dropped, so the list view never moves its selection. It finds the running
// state through the dialog's DWLP_USER, which is zero after WM_DESTROY, so late keys reach no
// form.
LRESULT CALLBACK KeySwallower(HWND opc_Window, UINT ou32_Message, WPARAM oun_WParam, LPARAM osn_LParam, UINT_PTR oun_Id,
                              DWORD_PTR oun_Data) {
  if (ou32_Message == WM_KEYDOWN) {
    T_Running *const pt_Running = reinterpret_cast<T_Running *>(GetWindowLongPtrA(GetParent(opc_Window), DWLP_USER));
    if (pt_Running != nullptr) {
      // Exceptions are caught here because they must not pass through the system's window
      // procedure.
      try {
        Event(*pt_Running, GetDlgCtrlID(opc_Window), e_DialogEvent::eKEY_DOWN);
      } catch (...) {
      }
    }
    return 0;
  }
  if (ou32_Message == WM_CHAR) {
    return 0;  // no row picked by typing its first letters either
  }
  // The subclass is removed on the window's last message.
  if (ou32_Message == WM_NCDESTROY) {
    (void)zelplat::LoadCommonControls()->remove_subclass(opc_Window, &KeySwallower, oun_Id);
  }
  return zelplat::LoadCommonControls()->def_subclass_proc(opc_Window, ou32_Message, oun_WParam, osn_LParam);
}

// Turns WM_NOTIFY from tab, tree and list view controls into page changes and form events;
// notifications from other controls, or for identifiers the layout does not list, are dropped.
void Notified(T_Running &orc_Running, const NMHDR &orc_Header) {
  const int32_t s32_Id = static_cast<int32_t>(orc_Header.idFrom);
  const T_ControlDef *const pt_Def = orc_Running.pc_View->Def(s32_Id);
  if (pt_Def == nullptr) {
    return;
  }
  if (pt_Def->e_Kind == e_ControlKind::eTABS) {
    if (orc_Header.code == TCN_SELCHANGE) {
      orc_Running.pc_View->TabChanged();
    }
  } else if (pt_Def->e_Kind == e_ControlKind::eTREE_VIEW) {
    if (orc_Header.code == TVN_SELCHANGEDA || orc_Header.code == TVN_SELCHANGEDW) {
      // Clicking another node, or the keys: a click on the node now selected. The tree's own
      // pick (the first node when the focus comes in) is none.
      const NMTREEVIEWA &rt_Change = reinterpret_cast<const NMTREEVIEWA &>(orc_Header);
      if ((rt_Change.itemNew.hItem != nullptr) &&
          ((rt_Change.action == TVC_BYMOUSE) || (rt_Change.action == TVC_BYKEYBOARD))) {
        Event(orc_Running, s32_Id, e_DialogEvent::eCLICK);
      }
    } else if (orc_Header.code == static_cast<UINT>(NM_CLICK)) {
      // A click on the node already selected changes no selection: the click itself.
      const DWORD u32_Position = GetMessagePos();
      TVHITTESTINFO t_Hit{};
      t_Hit.pt = {static_cast<SHORT>(LOWORD(u32_Position)), static_cast<SHORT>(HIWORD(u32_Position))};
      (void)ScreenToClient(orc_Header.hwndFrom, &t_Hit.pt);
      const HTREEITEM pc_Hit = reinterpret_cast<HTREEITEM>(
          SendMessageA(orc_Header.hwndFrom, TVM_HITTEST, 0U, reinterpret_cast<LPARAM>(&t_Hit)));
      const HTREEITEM pc_Selected =
          reinterpret_cast<HTREEITEM>(SendMessageA(orc_Header.hwndFrom, TVM_GETNEXTITEM, TVGN_CARET, 0));
      if ((pc_Hit != nullptr) && (pc_Hit == pc_Selected) && ((t_Hit.flags & TVHT_ONITEM) != 0U)) {
        Event(orc_Running, s32_Id, e_DialogEvent::eCLICK);
      }
    } else if (orc_Header.code == static_cast<UINT>(NM_DBLCLK)) {
      Event(orc_Running, s32_Id, e_DialogEvent::eDOUBLE_CLICK);
    }
  } else if (pt_Def->e_Kind == e_ControlKind::eLIST_VIEW) {
    // Every NM_CLICK of a list view reaches the form as eCLICK, whether or not the selection
    // changed.
    if (orc_Header.code == static_cast<UINT>(NM_CLICK)) {
      Event(orc_Running, s32_Id, e_DialogEvent::eCLICK);
    }
  }
}

// Dialog procedure of every dialog this runner shows. The running state is read from DWLP_USER on
// each message; WM_INITDIALOG stores it there from the creation parameter.
INT_PTR CALLBACK DialogProc(HWND opc_Dialog, UINT ou32_Message, WPARAM oun_WParam, LPARAM osn_LParam) {
  T_Running *pt_Running = reinterpret_cast<T_Running *>(GetWindowLongPtrA(opc_Dialog, DWLP_USER));
  try {
    switch (ou32_Message) {
      case WM_INITDIALOG: {
        pt_Running = reinterpret_cast<T_Running *>(osn_LParam);
        (void)SetWindowLongPtrA(opc_Dialog, DWLP_USER, osn_LParam);
        // The order matters: the controls must exist before Show calls FormShow, which fills them
        // through the view.
        pt_Running->pc_View = std::make_unique<C_Win32View>(opc_Dialog, *pt_Running->pc_Form);
        pt_Running->pc_View->Create();
        pt_Running->pc_Form->Show(*pt_Running->pc_View);
        return TRUE;
      }
      case WM_COMMAND: {
        // A message that comes before WM_INITDIALOG or after WM_DESTROY finds no running state.
        if ((pt_Running == nullptr) || !pt_Running->pc_View) {
          return FALSE;
        }
        const int32_t s32_Id = LOWORD(oun_WParam);
        // Cancel is taken for any notification code; Esc and the close box both send IDCANCEL.
        if (s32_Id == hs32_ID_CANCEL) {
          (void)EndDialog(opc_Dialog, hs32_RESULT_CANCEL);
          return TRUE;
        }
        // Apart from Cancel, only button clicks are handled; edit and list notifications are not
        // passed on.
        if (HIWORD(oun_WParam) != BN_CLICKED) {
          return FALSE;
        }
        // Enter arrives here too, as a click of the default button. When OkPressed returns false
        // the dialog stays open.
        if (s32_Id == hs32_ID_OK) {
          if (pt_Running->pc_Form->OkPressed()) {
            (void)EndDialog(opc_Dialog, hs32_RESULT_OK);
          }
          return TRUE;
        }
        const T_ControlDef *const pt_Def = pt_Running->pc_View->Def(s32_Id);
        if ((pt_Def != nullptr) &&
            ((pt_Def->e_Kind == e_ControlKind::eBUTTON) || (pt_Def->e_Kind == e_ControlKind::eCHECK) ||
             ((pt_Def->e_Kind == e_ControlKind::eRADIO) &&
              (SendMessageA(reinterpret_cast<HWND>(osn_LParam), BM_GETCHECK, 0U, 0) == BST_CHECKED)))) {
          // A radio button's click counts when it is checked: one that gets the focus back while
          // another is checked reports a click too.
          Event(*pt_Running, s32_Id, e_DialogEvent::eCLICK);
        }
        return TRUE;
      }
      case WM_NOTIFY:
        if ((pt_Running != nullptr) && pt_Running->pc_View && (osn_LParam != 0)) {
          Notified(*pt_Running, *reinterpret_cast<const NMHDR *>(osn_LParam));
        }
        // FALSE leaves the notification to the dialog manager's default handling.
        return FALSE;
      case WM_DESTROY:
        if (pt_Running != nullptr) {
          // Close clears the form's view pointer before the view is freed.
          pt_Running->pc_Form->Close();
        }
        // The running state lives on the stack of ShowModal: no message after this one finds it.
        (void)SetWindowLongPtrA(opc_Dialog, DWLP_USER, 0);
        return FALSE;
      default: return FALSE;
    }
  } catch (...) {
    // Nothing leaves the dialog procedure; the dialog stays as it is.
    return TRUE;
  }
}

class C_Win32Runner : public C_DialogRunner {
 public:
  int32_t ShowModal(C_DialogForm &orc_Form, C_DialogView *const opc_Owner) override {
    // Without the common controls there are no list, tree or tab views, so no dialog is shown.
    const zelplat::CommonControls *const pt_Common = zelplat::LoadCommonControls();
    if (pt_Common == nullptr) {
      return hs32_RESULT_CANCEL;  // no list or tree views: no dialog
    }
    INITCOMMONCONTROLSEX t_Controls{sizeof(t_Controls),
                                    ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
    (void)pt_Common->init(&t_Controls);
    // Without an owner view, the dialog is owned by the thread's active window, so it stays above
    // the host.
    HWND pc_Owner = (opc_Owner != nullptr) ? static_cast<HWND>(opc_Owner->GetNativeHandle()) : GetActiveWindow();
    // t_Running has to outlive the dialog; its procedure reaches it only while RunEmptyModalDialog
    // runs.
    T_Running t_Running{&orc_Form, nullptr};
    // The view makes the controls of the empty dialog.
    const INT_PTR sn_Result =
        zelplat::RunEmptyModalDialog(OwnModule(), pc_Owner, &DialogProc, reinterpret_cast<LPARAM>(&t_Running));
    // Close only clears the view pointer, so calling it again after WM_DESTROY has no further
    // effect.
    orc_Form.Close();
    // Any result other than OK counts as Cancel.
    return (sn_Result == hs32_RESULT_OK) ? hs32_RESULT_OK : hs32_RESULT_CANCEL;
  }
};

}  // namespace

// One runner for the process, made on first use.
C_DialogRunner &C_DialogRunner::System() {
  static C_Win32Runner hc_Runner;
  return hc_Runner;
}
