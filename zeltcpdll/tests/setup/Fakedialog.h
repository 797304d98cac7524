// The setup dialogs without a screen: a view that keeps each control's state as the form's
// layout declares it, a runner that shows forms through it, and a user who works the controls
// as a person would (only enabled controls that can be seen, each action followed by the
// form's handler). A control that the layout does not have, or an action that does not fit
// the control's kind, fails the test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setup/form/Cdialogform.h"

namespace dialogtest {

struct T_Control {
  T_ControlDef t_Def;
  std::string c_Text;
  bool q_Checked = false;
  bool q_Enabled = true;
  bool q_Visible = true;
  int32_t s32_Width = 0;
  std::string c_Hint;
  std::vector<std::vector<std::string>> c_Items;
  int32_t s32_Selection = -1;
  std::vector<std::pair<int32_t, std::string>> c_Nodes;  // parent, text
  int32_t s32_SelectedNode = -1;
  bool q_Redraw = true;
  std::size_t un_NodesDrawnOneByOne = 0U;  // added while the control drew each change
};

class C_FakeView : public C_DialogView {
 public:
  explicit C_FakeView(const T_DialogLayout &orc_Layout) : mrc_Layout(orc_Layout) {
    for (const T_ControlDef &rt_Def : orc_Layout.c_Controls) {
      T_Control c_Control;
      c_Control.t_Def = rt_Def;
      c_Control.c_Text = rt_Def.pcn_Text;
      c_Control.q_Enabled = !rt_Def.q_Disabled;
      c_Control.s32_Width = rt_Def.s16_W;
      EXPECT_TRUE(mc_Controls.emplace(rt_Def.s32_Id, c_Control).second) << "identifier twice: " << rt_Def.s32_Id;
    }
    if (!orc_Layout.c_Pages.empty()) {
      ms32_Page = orc_Layout.c_Pages.front().s32_Page;
    }
  }

  // ---- C_DialogView ----
  std::string GetText(const int32_t os32_Id) const override { return Get(os32_Id).c_Text; }
  void SetText(const int32_t os32_Id, const std::string &orc_Text) override { Get(os32_Id).c_Text = orc_Text; }
  bool GetChecked(const int32_t os32_Id) const override {
    return Of(os32_Id, {e_ControlKind::eCHECK, e_ControlKind::eRADIO}).q_Checked;
  }
  void SetChecked(const int32_t os32_Id, const bool oq_Checked) override {
    Of(os32_Id, {e_ControlKind::eCHECK, e_ControlKind::eRADIO}).q_Checked = oq_Checked;
  }
  void SetEnabled(const int32_t os32_Id, const bool oq_Enabled) override { Get(os32_Id).q_Enabled = oq_Enabled; }
  void SetVisible(const int32_t os32_Id, const bool oq_Visible) override { Get(os32_Id).q_Visible = oq_Visible; }
  void SetWidth(const int32_t os32_Id, const int32_t os32_Width) override { Get(os32_Id).s32_Width = os32_Width; }
  void SetHint(const int32_t os32_Id, const std::string &orc_Hint) override { Get(os32_Id).c_Hint = orc_Hint; }
  void SetHintHidePause(const int32_t os32_Ms) override { ms32_HintPause = os32_Ms; }
  void ClearItems(const int32_t os32_Id) override {
    T_Control &rc_Control = List(os32_Id);
    rc_Control.c_Items.clear();
    rc_Control.s32_Selection = -1;
  }
  void InsertItem(const int32_t os32_Id, const int32_t os32_Index,
                  const std::vector<std::string> &orc_Columns) override {
    T_Control &rc_Control = List(os32_Id);
    EXPECT_TRUE(os32_Index >= 0 && static_cast<std::size_t>(os32_Index) <= rc_Control.c_Items.size());
    EXPECT_EQ(orc_Columns.size(), Columns(os32_Id)) << "columns of " << os32_Id;
    rc_Control.c_Items.insert(rc_Control.c_Items.begin() + os32_Index, orc_Columns);
    if (rc_Control.s32_Selection >= os32_Index) {
      ++rc_Control.s32_Selection;
    }
  }
  int32_t GetItemCount(const int32_t os32_Id) const override {
    return static_cast<int32_t>(List(os32_Id).c_Items.size());
  }
  int32_t GetSelection(const int32_t os32_Id) const override { return List(os32_Id).s32_Selection; }
  void SetSelection(const int32_t os32_Id, const int32_t os32_Index) override {
    T_Control &rc_Control = List(os32_Id);
    EXPECT_TRUE(os32_Index >= -1 && os32_Index < static_cast<int32_t>(rc_Control.c_Items.size()));
    rc_Control.s32_Selection = os32_Index;
  }
  void ClearNodes(const int32_t os32_Id) override {
    T_Control &rc_Control = Of(os32_Id, {e_ControlKind::eTREE_VIEW});
    rc_Control.c_Nodes.clear();
    rc_Control.s32_SelectedNode = -1;
  }
  int32_t AddNode(const int32_t os32_Id, const int32_t os32_Parent, const std::string &orc_Text) override {
    T_Control &rc_Control = Of(os32_Id, {e_ControlKind::eTREE_VIEW});
    EXPECT_TRUE(os32_Parent >= -1 && os32_Parent < static_cast<int32_t>(rc_Control.c_Nodes.size()));
    if ((ms32_NodeLimit >= 0) && (rc_Control.c_Nodes.size() >= static_cast<std::size_t>(ms32_NodeLimit))) {
      return -1;  // as a tree that cannot take another node
    }
    rc_Control.c_Nodes.emplace_back(os32_Parent, orc_Text);
    rc_Control.un_NodesDrawnOneByOne += rc_Control.q_Redraw ? 1U : 0U;
    return static_cast<int32_t>(rc_Control.c_Nodes.size()) - 1;
  }
  int32_t GetSelectedNode(const int32_t os32_Id) const override {
    return Of(os32_Id, {e_ControlKind::eTREE_VIEW}).s32_SelectedNode;
  }
  void SetRedraw(const int32_t os32_Id, const bool oq_Redraw) override { Get(os32_Id).q_Redraw = oq_Redraw; }
  void ShowPage(const int32_t os32_Page) override {
    bool q_Known = false;
    for (const T_PageDef &rt_Page : mrc_Layout.c_Pages) {
      q_Known = q_Known || (rt_Page.s32_Page == os32_Page);
    }
    EXPECT_TRUE(q_Known) << "no page " << os32_Page;
    ms32_Page = os32_Page;
  }
  void SetBusy(const bool oq_Busy) override { mq_Busy = oq_Busy; }

  // ---- what a test reads ----
  T_Control &Get(const int32_t os32_Id) const {
    auto c_It = mc_Controls.find(os32_Id);
    if (c_It == mc_Controls.end()) {
      ADD_FAILURE() << "the dialog has no control " << os32_Id;
      static T_Control hc_None;
      return hc_None;
    }
    return c_It->second;
  }
  bool Enabled(const int32_t os32_Id) const { return Get(os32_Id).q_Enabled; }
  // Seen: visible itself, in a visible group, on the page shown.
  bool Shown(const int32_t os32_Id) const {
    (void)Get(os32_Id);
    return ZELDIALOG::IsShown(mrc_Layout, os32_Id, ms32_Page,
                              [this](const int32_t os32_Control) { return !Get(os32_Control).q_Visible; });
  }
  std::vector<std::string> Lines(const int32_t os32_Id) const {
    std::vector<std::string> c_Lines;
    for (const auto &rc_Item : List(os32_Id).c_Items) {
      c_Lines.push_back(rc_Item.empty() ? std::string() : rc_Item.front());
    }
    return c_Lines;
  }
  // Rows of a list view, columns joined by " | ".
  std::vector<std::string> Rows(const int32_t os32_Id) const {
    std::vector<std::string> c_Rows;
    for (const auto &rc_Item : List(os32_Id).c_Items) {
      std::string c_Row;
      for (std::size_t un_Column = 0U; un_Column < rc_Item.size(); ++un_Column) {
        c_Row += (un_Column == 0U ? "" : " | ") + rc_Item[un_Column];
      }
      c_Rows.push_back(c_Row);
    }
    return c_Rows;
  }
  // Nodes of a tree view, "text" for a top-level node and "  text" for a child.
  std::vector<std::string> Nodes(const int32_t os32_Id) const {
    std::vector<std::string> c_Nodes;
    for (const auto &rc_Node : Of(os32_Id, {e_ControlKind::eTREE_VIEW}).c_Nodes) {
      c_Nodes.push_back((rc_Node.first < 0 ? "" : "  ") + rc_Node.second);
    }
    return c_Nodes;
  }
  int32_t Page() const { return ms32_Page; }
  bool Busy() const { return mq_Busy; }
  // Trees take at most this many nodes from now on (-1: no limit).
  void LimitNodes(const int32_t os32_Limit) { ms32_NodeLimit = os32_Limit; }
  int32_t HintPause() const { return ms32_HintPause; }
  const T_DialogLayout &Layout() const { return mrc_Layout; }

 private:
  T_Control &Of(const int32_t os32_Id, const std::vector<e_ControlKind> &orc_Kinds) const {
    T_Control &rc_Control = Get(os32_Id);
    bool q_Fits = false;
    for (const e_ControlKind e_Kind : orc_Kinds) {
      q_Fits = q_Fits || (rc_Control.t_Def.e_Kind == e_Kind);
    }
    EXPECT_TRUE(q_Fits) << "control " << os32_Id << " is of another kind";
    return rc_Control;
  }
  T_Control &List(const int32_t os32_Id) const {
    return Of(os32_Id, {e_ControlKind::eLIST_BOX, e_ControlKind::eFIXED_LIST, e_ControlKind::eLIST_VIEW});
  }
  std::size_t Columns(const int32_t os32_Id) const {
    std::size_t un_Count = 0U;
    for (const T_ColumnDef &rt_Column : mrc_Layout.c_Columns) {
      un_Count += (rt_Column.s32_Control == os32_Id) ? 1U : 0U;
    }
    return (un_Count == 0U) ? 1U : un_Count;
  }

  const T_DialogLayout &mrc_Layout;
  mutable std::map<int32_t, T_Control> mc_Controls;
  int32_t ms32_Page = 0;
  bool mq_Busy = false;
  int32_t ms32_NodeLimit = -1;
  int32_t ms32_HintPause = 0;
};

// A person working one shown dialog.
class C_FakeUser {
 public:
  C_FakeUser(C_DialogForm &orc_Form, C_FakeView &orc_View) : mrc_Form(orc_Form), mrc_View(orc_View) {}

  C_FakeView &View() { return mrc_View; }
  std::string Caption() const { return mrc_Form.GetCaption(); }

  void Type(const int32_t os32_Id, const std::string &orc_Text) {
    if (Usable(os32_Id)) {
      mrc_View.SetText(os32_Id, orc_Text);
    }
  }
  // A button, check box or radio button; OK and Cancel close the dialog as theirs do.
  void Click(const int32_t os32_Id) {
    if (!Usable(os32_Id)) {
      return;
    }
    T_Control &rc_Control = mrc_View.Get(os32_Id);
    if (os32_Id == hs32_ID_OK) {
      if (mrc_Form.OkPressed()) {
        ms32_Result = hs32_RESULT_OK;
      }
      return;
    }
    if (os32_Id == hs32_ID_CANCEL) {
      ms32_Result = hs32_RESULT_CANCEL;
      return;
    }
    if (rc_Control.t_Def.e_Kind == e_ControlKind::eCHECK) {
      rc_Control.q_Checked = !rc_Control.q_Checked;
    } else if (rc_Control.t_Def.e_Kind == e_ControlKind::eRADIO) {
      for (const T_ControlDef &rt_Def : mrc_View.Layout().c_Controls) {
        if ((rt_Def.e_Kind == e_ControlKind::eRADIO) && (rt_Def.s32_Container == rc_Control.t_Def.s32_Container)) {
          mrc_View.Get(rt_Def.s32_Id).q_Checked = (rt_Def.s32_Id == os32_Id);
        }
      }
    } else {
      EXPECT_EQ(rc_Control.t_Def.e_Kind, e_ControlKind::eBUTTON) << "clicked " << os32_Id;
    }
    mrc_Form.OnEvent(os32_Id, e_DialogEvent::eCLICK);
  }
  // Picks a line of a list box or fixed list, or a row of a list view (-1: none).
  void Select(const int32_t os32_Id, const int32_t os32_Index) {
    if (Usable(os32_Id)) {
      mrc_View.SetSelection(os32_Id, os32_Index);
    }
  }
  // A click on a row of a list view.
  void ClickRow(const int32_t os32_Id, const int32_t os32_Index) {
    Select(os32_Id, os32_Index);
    mrc_Form.OnEvent(os32_Id, e_DialogEvent::eCLICK);
  }
  void KeyDown(const int32_t os32_Id) {
    EXPECT_TRUE(mrc_Form.SwallowsKeys(os32_Id)) << "the keys of " << os32_Id << " work as the platform has them";
    if (Usable(os32_Id)) {
      mrc_Form.OnEvent(os32_Id, e_DialogEvent::eKEY_DOWN);
    }
  }
  // A click (and, with oq_Double, the second click of a double click) on a tree node.
  void ClickNode(const int32_t os32_Id, const int32_t os32_Node, const bool oq_Double = false) {
    if (!Usable(os32_Id)) {
      return;
    }
    T_Control &rc_Control = mrc_View.Get(os32_Id);
    EXPECT_LT(os32_Node, static_cast<int32_t>(rc_Control.c_Nodes.size()));
    rc_Control.s32_SelectedNode = os32_Node;
    mrc_Form.OnEvent(os32_Id, e_DialogEvent::eCLICK);
    if (oq_Double) {
      mrc_Form.OnEvent(os32_Id, e_DialogEvent::eDOUBLE_CLICK);
    }
  }
  // Picks a page of the tab control.
  void Page(const int32_t os32_Page) { mrc_View.ShowPage(os32_Page); }

  int32_t Result() const { return ms32_Result; }

 private:
  bool Usable(const int32_t os32_Id) {
    const bool q_Usable = mrc_View.Enabled(os32_Id) && mrc_View.Shown(os32_Id);
    EXPECT_TRUE(q_Usable) << "control " << os32_Id << " is " << (mrc_View.Enabled(os32_Id) ? "not shown" : "disabled");
    return q_Usable;
  }

  C_DialogForm &mrc_Form;
  C_FakeView &mrc_View;
  int32_t ms32_Result = hs32_RESULT_NONE;
};

// Shows each form through a C_FakeView and lets the next scripted user work it; a script that
// leaves the dialog open ends it with Cancel (Esc), and so does a dialog nobody scripted.
class C_FakeRunner : public C_DialogRunner {
 public:
  using PR_Script = std::function<void(C_FakeUser &)>;

  void Then(PR_Script oc_Script) { mc_Scripts.push_back(std::move(oc_Script)); }

  int32_t ShowModal(C_DialogForm &orc_Form, C_DialogView *opc_Owner) override {
    mc_Shown.push_back(orc_Form.GetCaption());
    C_FakeView c_View(orc_Form.GetLayout());
    orc_Form.Show(c_View);
    C_FakeUser c_User(orc_Form, c_View);
    if (mc_Scripts.empty()) {
      ADD_FAILURE() << "nobody works the dialog " << orc_Form.GetCaption();
    } else {
      PR_Script c_Script = std::move(mc_Scripts.front());
      mc_Scripts.pop_front();
      c_Script(c_User);
    }
    orc_Form.Close();
    return (c_User.Result() == hs32_RESULT_OK) ? hs32_RESULT_OK : hs32_RESULT_CANCEL;
  }

  // The captions of the dialogs shown, in order.
  const std::vector<std::string> &Shown() const { return mc_Shown; }
  bool AllScriptsRun() const { return mc_Scripts.empty(); }

 private:
  std::deque<PR_Script> mc_Scripts;
  std::vector<std::string> mc_Shown;
};

}  // namespace dialogtest
