/*
 * Runs the per-channel interface setup form. Execute keeps a copy of the channel's parameter set,
 * shows the form modally and, on OK, hands the protocol-file choices to the writer; otherwise it
 * restores the copy. The mode radio buttons enable one group of controls and bring its page
 * forward. The list buttons edit the set's ranges and hosts at once through a shared add, edit and
 * delete path with a small nested dialog. The Travik and Lumesh buttons query the network through
 * C_SetupNetwork. OK checks the choices before writing the controls back into the set.
 */
#include "setup/DlgInterfaceSetup.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "base/Ctextrules.h"
#include "gateway/Ctravikclient.h"
#include "protocolfile/Ccandllprotocol.h"
#include "report/Cdllerrormsgs.h"
#include "setup/DlgEditHost.h"
#include "setup/DlgEditIPAdr.h"
#include "setup/DlgEditMessageRange.h"
#include "zelplat/socket.h"

namespace {
using F = TFInterfaceSetup;

// The port fields by the names their input check gives them.
struct T_PortField {
  int32_t s32_Field;
  const char *pcn_Name;
};
// The names are used only in error texts; a field that is not listed here is called "Port".
constexpr T_PortField hat_PORT_FIELDS[] = {{F::EdtServerPort, "Server port"},
                                           {F::EdtProxyPort, "Proxy port"},
                                           {F::EdtListenPort, "Listening port"},
                                           {F::EdtUdpListeningPort, "UDP port"}};

// A range as its list line shows it: "low / high" and the frame kind.
std::string RangeLine(const T_MessageRange &orc_Range) {
  // For example, 0 to 0x7FF with type 0 reads "0x00000000 / 0x000007FF 11Bit".
  return TDlgMessageRange::IdText(orc_Range.u32_Low) + " / " + TDlgMessageRange::IdText(orc_Range.u32_High) +
         (((orc_Range.u8_Type & hu8_RANGE_TYPE_29BIT) != 0U) ? " 29Bit" : " 11Bit");
}

// Network text as the controls show it.
std::string Shown(const std::string &orc_Text) { return ZELTEXTRULES::ReplaceControlCharacters(orc_Text); }

// Compares byte by byte with std::tolower, ignoring case, so "abc" sorts before "ABD" and a prefix
// sorts before the longer text.
bool IdBefore(const std::string &orc_Left, const std::string &orc_Right) {
  return std::lexicographical_compare(orc_Left.begin(), orc_Left.end(), orc_Right.begin(), orc_Right.end(),
                                      [](const char ocn_Left, const char ocn_Right) {
                                        return std::tolower(static_cast<unsigned char>(ocn_Left)) <
                                               std::tolower(static_cast<unsigned char>(ocn_Right));
                                      });
}

// A control that takes many changes: not drawn until they are all made (also when one throws).
class C_NoRedraw {
 public:
  C_NoRedraw(C_DialogView &orc_View, const int32_t os32_Control) : mrc_View(orc_View), ms32_Control(os32_Control) {
    mrc_View.SetRedraw(ms32_Control, false);
  }
  ~C_NoRedraw() { mrc_View.SetRedraw(ms32_Control, true); }
  C_NoRedraw(const C_NoRedraw &) = delete;
  C_NoRedraw &operator=(const C_NoRedraw &) = delete;

 private:
  C_DialogView &mrc_View;
  const int32_t ms32_Control;
};

// FillProtocolLists writes into a fixed list of the view.
class C_FixedList : public C_SelectionList {
 public:
  C_FixedList(C_DialogView &orc_View, const int32_t os32_Control) : mrc_View(orc_View), ms32_Control(os32_Control) {}
  void Clear() override { mrc_View.ClearItems(ms32_Control); }
  void Add(const std::string &orc_Entry) override {
    // Appends at the end, because the current item count is the insert position.
    mrc_View.InsertItem(ms32_Control, mrc_View.GetItemCount(ms32_Control), {orc_Entry});
  }
  void Select(const int32_t os32_Index) override {
    // An index at or past the item count becomes -1, so nothing is selected; a negative index is
    // passed on unchanged.
    mrc_View.SetSelection(ms32_Control, (os32_Index < mrc_View.GetItemCount(ms32_Control)) ? os32_Index : -1);
  }

 private:
  C_DialogView &mrc_View;
  const int32_t ms32_Control;
};
}  // namespace

// ---- the network ----

std::vector<std::string> C_SetupNetwork::GetLocalAddresses() { return zelplat::GetLocalAddresses(); }

int32_t C_SetupNetwork::SearchLumesh(C_Lumesh &orc_Lumesh, int32_t &ors32_Count) {
  // The count receives the number of answers, which prv_FillLumeshTree then walks.
  return orc_Lumesh.Search(C_Lumesh::hu16_SEARCH_PORT, C_Lumesh::hs32_SEARCH_TIMEOUT_MS, &ors32_Count);
}

int32_t C_SetupNetwork::ReadDeviceList(const TTravikParameter &orc_Parameter, std::vector<std::string> &orc_Lines) {
  // This reporter has no writer, so errors from the query show as boxes only and never reach the
  // protocol file.
  C_Dll_Error_Msgs c_Reporter(nullptr);  // no protocol file, boxes on
  c_Reporter.SetEnabled(true);
  C_TravikClient c_Client(&c_Reporter);
  return c_Client.GetDeviceListFromServer(orc_Parameter, orc_Lines);
}

C_SetupNetwork &C_SetupNetwork::System() {
  // This function-local static is built on the first call and shared by every later caller.
  static C_SetupNetwork hc_Network;
  return hc_Network;
}

// ---- the form ----

TFInterfaceSetup::TFInterfaceSetup(C_DialogRunner &orc_Runner, C_SetupNetwork &orc_Network)
    : mrc_Runner(orc_Runner), mrc_Network(orc_Network), mc_LocalAddresses(orc_Network.GetLocalAddresses()) {}

// Splits at the first blank: "12 Left door" gives the id "12" and the name "Left door". A line
// without a blank is all id with an empty name, and a leading blank gives an empty id.
void TFInterfaceSetup::SplitDeviceLine(const std::string &orc_Line, std::string &orc_ID, std::string &orc_Name) {
  const std::size_t un_Blank = orc_Line.find(' ');
  if (un_Blank == std::string::npos) {
    orc_ID = orc_Line;
    orc_Name.clear();
  } else {
    orc_ID = orc_Line.substr(0U, un_Blank);
    orc_Name = orc_Line.substr(un_Blank + 1U);
  }
}

int32_t TFInterfaceSetup::Execute(T_IniParameters &orc_Parameters, C_CANDLLProtocol *const opc_Protocol,
                                  const uint8_t ou8_Channel) {
  // The list handlers change the set at once: this copy is what Cancel returns to.
  const T_IniParameterSet c_KeptSet = orc_Parameters.c_Channels.at(ou8_Channel);
  const bool q_KeptErrorBoxes = orc_Parameters.q_ErrorBoxesEnabled;
  mpc_Parameters = &orc_Parameters;
  mpc_Protocol = opc_Protocol;
  mu8_Channel = ou8_Channel;

  int32_t s32_Result = hs32_RESULT_CANCEL;
  try {
    // Any exception from the modal loop counts as Cancel, so the kept set is restored below.
    s32_Result = mrc_Runner.ShowModal(*this, nullptr);
  } catch (...) {
    s32_Result = hs32_RESULT_CANCEL;
  }
  if (s32_Result == hs32_RESULT_OK) {
    if (mpc_Protocol != nullptr) {
      mpc_Protocol->SetCreateFile(mq_CreateProtocol);
      // A negative selection means nothing was chosen in that list, and the writer keeps its
      // current setting.
      if (ms32_ProtocolKind >= 0) {
        mpc_Protocol->SetProtocolKind(static_cast<int8_t>(ms32_ProtocolKind));
      }
      if (ms32_TimeStampMode >= 0) {
        mpc_Protocol->SetTimeStampMode(static_cast<uint8_t>(ms32_TimeStampMode));
      }
    }
  } else {
    // operator[] is enough here, because at() above proved that the channel exists.
    orc_Parameters.c_Channels[ou8_Channel] = c_KeptSet;
    orc_Parameters.q_ErrorBoxesEnabled = q_KeptErrorBoxes;
  }
  // The pointers are valid only while Execute runs; handlers that reach prv_Set after this point
  // would find them null.
  mpc_Parameters = nullptr;
  mpc_Protocol = nullptr;
  return s32_Result;
}

// This is valid only inside Execute, because mpc_Parameters is null at any other time.
T_IniParameterSet &TFInterfaceSetup::prv_Set() const { return mpc_Parameters->c_Channels[mu8_Channel]; }

void TFInterfaceSetup::FormShow() {
  std::string c_Memo = "Listening on all IPs:";
  // The addresses follow the heading one per line, separated by CR LF.
  for (const std::string &rc_Address : mc_LocalAddresses) {
    c_Memo += "\r\n" + rc_Address;
  }
  View().SetText(MemoIpList, c_Memo);
  // sic: the text is kept as written; peers, protocol-file readers or tests compare it
  View().SetHint(CheckBoxRxFiltersLocal, "Filters are applied to recived messages on this machine");
  View().SetHint(CheckBoxRxFiltersRemote,
                 "Filter settings are sent to the remote machine and apply there.\n"
                 // sic: the text is kept as written; peers, protocol-file readers or tests compare it
                 "This prevents from sending messages that do not pass the filter.\n"
                 "Can be used to reduce data traffic, but remote machine must\n"
                 "support this feature.");
  View().SetHintHidePause(60000);
  // The form opens in the simple view every time, whatever view it last showed.
  prv_ShowAdvanced(false);
  mq_Advanced = false;
  View().SetText(GroupBox5, mc_ChannelCaption);

  // Without a writer, the protocol controls are neither checked nor filled, and Execute later
  // passes nothing on.
  if (mpc_Protocol != nullptr) {
    View().SetChecked(CBCreateProtocol, mpc_Protocol->GetCreateFile());
    C_FixedList c_Protocols(View(), CBProtocolType);
    C_FixedList c_Modes(View(), CBTSFormat);
    mpc_Protocol->FillProtocolLists(c_Protocols, c_Modes);
  }
  prv_ParametersToControls();
}

void TFInterfaceSetup::prv_ParametersToControls() {
  const T_IniParameterSet &rc_Set = prv_Set();
  C_DialogView &rc_View = View();
  prv_GatewayToControls(rc_Set);
  rc_View.SetChecked(RadioBtnTCPviaTravik, rc_Set.u16_Mode == hu16_MODE_GATEWAY);
  rc_View.SetChecked(RadioBtnTCPDirect, rc_Set.u16_Mode == hu16_MODE_TCP_DIRECT);
  // Any mode other than gateway or TCP direct shows as UDP, so an unknown stored mode is saved as
  // UDP after OK.
  rc_View.SetChecked(RadioButtonUDP,
                     (rc_Set.u16_Mode != hu16_MODE_GATEWAY) && (rc_Set.u16_Mode != hu16_MODE_TCP_DIRECT));
  rc_View.SetChecked(CheckBoxCreateListeningSocket, rc_Set.q_ListenPortEnabled);
  rc_View.SetText(EdtListenPort, std::to_string(rc_Set.u16_ListenPort));
  rc_View.SetText(EdtUdpListeningPort, std::to_string(rc_Set.u16_UdpListeningPort));
  rc_View.SetChecked(CheckBoxRxFiltersLocal, rc_Set.q_LocalMessageFilters);
  rc_View.SetChecked(CheckBoxRxFiltersRemote, rc_Set.q_RemoteMessageFilters);
  rc_View.SetChecked(CBErrorMessagesEnabled, mpc_Parameters->q_ErrorBoxesEnabled);
  prv_ShowRanges();
  prv_ShowHosts();
  prv_ShowUdpHosts();
  // Each group that is enabled also brings its page forward, so the page of the checked radio
  // button ends up on top.
  prv_EnableTcpDirect(rc_View.GetChecked(RadioBtnTCPDirect));
  prv_EnableTravik(rc_View.GetChecked(RadioBtnTCPviaTravik));
  prv_EnableUdp(rc_View.GetChecked(RadioButtonUDP));
  CheckUseProxyClick();
}

void TFInterfaceSetup::prv_ControlsToParameters() {
  T_IniParameterSet &rc_Set = prv_Set();
  const C_DialogView &rc_View = View();
  // Replaces the whole gateway part of the set from a default-built TTravikParameter, so any
  // gateway field the form does not fill takes its default value.
  static_cast<TTravikParameter &>(rc_Set) = prv_GatewayFromControls();
  if (rc_View.GetChecked(RadioBtnTCPviaTravik)) {
    rc_Set.u16_Mode = hu16_MODE_GATEWAY;
  } else if (rc_View.GetChecked(RadioBtnTCPDirect)) {
    rc_Set.u16_Mode = hu16_MODE_TCP_DIRECT;
  } else {
    rc_Set.u16_Mode = hu16_MODE_UDP;
  }
  if (rc_Set.u16_Mode == hu16_MODE_GATEWAY) {
    const int32_t s32_Row = rc_View.GetSelection(ListViewDevices);
    // When no valid row is selected, the stored device id and name stay as they were.
    if ((s32_Row >= 0) && (static_cast<std::size_t>(s32_Row) < mc_Devices.size())) {
      rc_Set.c_SelectedRemoteClientID = mc_Devices[static_cast<std::size_t>(s32_Row)].c_ID;
      rc_Set.c_SelectedRemoteClientName = mc_Devices[static_cast<std::size_t>(s32_Row)].c_Name;
    }
  }
  rc_Set.q_ListenPortEnabled = rc_View.GetChecked(CheckBoxCreateListeningSocket);
  // prv_Port is fed texts that BitBtn1Click has already proven numeric.
  rc_Set.u16_ListenPort = prv_Port(EdtListenPort);
  rc_Set.u16_UdpListeningPort = prv_Port(EdtUdpListeningPort);
  rc_Set.q_LocalMessageFilters = rc_View.GetChecked(CheckBoxRxFiltersLocal);
  rc_Set.q_RemoteMessageFilters = rc_View.GetChecked(CheckBoxRxFiltersRemote);
  mpc_Parameters->q_ErrorBoxesEnabled = rc_View.GetChecked(CBErrorMessagesEnabled);
}

void TFInterfaceSetup::prv_GatewayToControls(const TTravikParameter &orc_Gateway) {
  C_DialogView &rc_View = View();
  rc_View.SetText(EdtServerUrl, orc_Gateway.c_ServerAddress);
  rc_View.SetText(EdtServerPort, std::to_string(orc_Gateway.u16_ServerPort));
  rc_View.SetText(EdtGroupId, orc_Gateway.c_GroupID);
  rc_View.SetText(EdtClientId, orc_Gateway.c_ClientID);
  rc_View.SetText(EdtInterfaceId, orc_Gateway.c_InterfaceID);
  rc_View.SetText(EdtDeviceType, orc_Gateway.c_DeviceType);
  rc_View.SetText(EdtClientProgram, orc_Gateway.c_ClientProgram);
  rc_View.SetChecked(CheckUseProxy, orc_Gateway.q_ProxyEnabled);
  rc_View.SetText(EdtProxyIp, orc_Gateway.c_ProxyAddress);
  rc_View.SetText(EdtProxyPort, std::to_string(orc_Gateway.u16_ProxyPort));
  rc_View.SetText(EdtTravikUsername, orc_Gateway.c_User);
  rc_View.SetText(EdtTravikPassword, orc_Gateway.c_Password);
}

TTravikParameter TFInterfaceSetup::prv_GatewayFromControls() const {
  const C_DialogView &rc_View = View();
  TTravikParameter t_Gateway;
  t_Gateway.c_ServerAddress = rc_View.GetText(EdtServerUrl);
  t_Gateway.u16_ServerPort = prv_Port(EdtServerPort);
  t_Gateway.q_ProxyEnabled = rc_View.GetChecked(CheckUseProxy);
  t_Gateway.c_ProxyAddress = rc_View.GetText(EdtProxyIp);
  t_Gateway.u16_ProxyPort = prv_Port(EdtProxyPort);
  t_Gateway.c_GroupID = rc_View.GetText(EdtGroupId);
  t_Gateway.c_ClientID = rc_View.GetText(EdtClientId);
  t_Gateway.c_InterfaceID = rc_View.GetText(EdtInterfaceId);
  t_Gateway.c_DeviceType = rc_View.GetText(EdtDeviceType);
  t_Gateway.c_ClientProgram = rc_View.GetText(EdtClientProgram);
  t_Gateway.c_User = rc_View.GetText(EdtTravikUsername);
  t_Gateway.c_Password = rc_View.GetText(EdtTravikPassword);
  return t_Gateway;
}

void TFInterfaceSetup::prv_ShowRanges() {
  View().ClearItems(LBRXIDs);
  int32_t s32_Index = 0;
  // Rows are inserted in set order, so a row index is also an index into c_IDRanges; prv_Selected
  // relies on this.
  for (const T_MessageRange &rt_Range : prv_Set().c_IDRanges) {
    View().InsertItem(LBRXIDs, s32_Index++, {RangeLine(rt_Range)});
  }
}

void TFInterfaceSetup::prv_ShowHosts() {
  View().ClearItems(ListBoxHostsToConnect);
  int32_t s32_Index = 0;
  for (const T_Host &rc_Host : prv_Set().c_TcpHosts) {
    // Each host shows as host::port, for example "server::8080".
    View().InsertItem(ListBoxHostsToConnect, s32_Index++, {rc_Host.c_Host + "::" + std::to_string(rc_Host.u16_Port)});
  }
}

void TFInterfaceSetup::prv_ShowUdpHosts() {
  View().ClearItems(ListBoxUdpHostsToConn);
  int32_t s32_Index = 0;
  for (const T_Host &rc_Host : prv_Set().c_UdpHosts) {
    // Only the address shows; the port stored with it is not shown.
    View().InsertItem(ListBoxUdpHostsToConn, s32_Index++, {rc_Host.c_Host});
  }
}

void TFInterfaceSetup::prv_Enable(const std::vector<int32_t> &orc_Controls, const bool oq_Enable) {
  for (const int32_t s32_Control : orc_Controls) {
    View().SetEnabled(s32_Control, oq_Enable);
  }
}

void TFInterfaceSetup::prv_EnableTcpDirect(const bool oq_Enable) {
  prv_Enable({GroupBoxTCPDirect, GroupBoxListeningSocket, GroupBoxHostsToConnect, CheckBoxCreateListeningSocket,
              LabelListenPort, EdtListenPort, BtnHostToConnAdd, BtnHostToConnEdit, BtnHostToConnDelete,
              ListBoxHostsToConnect, LabelHostsToConnect, BtnLumeshScan, TreeViewLumeshDevices, BtnTcpDirectAdvanced},
             oq_Enable);
  if (oq_Enable) {
    // A page is brought forward only when its group is enabled; disabling leaves the current page
    // on display.
    View().ShowPage(TSTCPDirect);
  }
}

void TFInterfaceSetup::prv_EnableTravik(const bool oq_Enable) {
  prv_Enable({GroupBoxTravikSetup, GroupBoxServerSettings, LabelServerUrl, LabelServerPort, EdtServerUrl, EdtServerPort,
              CheckUseProxy, BtnGetDevicesTravik, ListViewDevices, GroupBoxProxySettings, LabelProxyIp, LabelProxyPort,
              EdtProxyIp, EdtProxyPort, EdtGroupId, EdtTravikUsername, EdtTravikPassword},
             oq_Enable);
  if (oq_Enable) {
    View().ShowPage(TSTravikServer);
  }
}

void TFInterfaceSetup::prv_EnableUdp(const bool oq_Enable) {
  prv_Enable({GroupBoxUdpSettings, EdtUdpListeningPort, LabelUdpListeningPort, GroupBoxUdpHosts, LabelUdpHosts,
              BtnUdpHostsToConnAdd, BtnUdpHostsToConnEdt, BtnUdpHostsToConnDel, ListBoxUdpHostsToConn},
             oq_Enable);
  if (oq_Enable) {
    View().ShowPage(TSUdpConnection);
  }
}

void TFInterfaceSetup::prv_ShowAdvanced(const bool oq_Advanced) {
  View().SetVisible(ListViewLumeshProperties, oq_Advanced);
  // In the advanced view the properties list and the TCP direct group box are shown, and the group
  // takes the advanced width. The button text names the view that a click switches to.
  View().SetWidth(GroupBoxLumesh, oq_Advanced ? hs32_LUMESH_WIDTH_ADVANCED : hs32_LUMESH_WIDTH_SIMPLE);
  View().SetVisible(GroupBoxTCPDirect, oq_Advanced);
  View().SetText(BtnTcpDirectAdvanced, oq_Advanced ? "Simple options <<<" : "Advanced options >>>");
}

template <typename T>
T *TFInterfaceSetup::prv_Selected(const int32_t os32_List, std::vector<T> &orc_Entries) {
  // The lines are the entries, one each, in order (the list box is refilled from them).
  const int32_t s32_Index = View().GetSelection(os32_List);
  // The index is also checked against the entry count, so a selection beyond the entries is
  // treated as no selection.
  if ((s32_Index < 0) || (static_cast<std::size_t>(s32_Index) >= orc_Entries.size())) {
    ZELDIALOG::ShowErrorBox("Select an entry from the list first !");
    return nullptr;
  }
  return &orc_Entries[static_cast<std::size_t>(s32_Index)];
}

template <typename T>
bool TFInterfaceSetup::prv_DeleteSelected(const int32_t os32_List, std::vector<T> &orc_Entries) {
  // The erase position is worked out from the pointer as its offset from data().
  T *const pt_Entry = prv_Selected(os32_List, orc_Entries);
  if (pt_Entry != nullptr) {
    (void)orc_Entries.erase(orc_Entries.begin() + (pt_Entry - orc_Entries.data()));
  }
  return pt_Entry != nullptr;
}

template <typename T_Entry, typename T_Dialog>
void TFInterfaceSetup::prv_AddEntry(const T_ListEditor<T_Entry, T_Dialog> &orc_List) {
  // The check runs before the dialog opens; for UDP hosts it stops the add when the UDP port field
  // is not a number.
  if ((orc_List.pr_Check != nullptr) && !orc_List.pr_Check(*this)) {
    return;
  }
  T_Dialog c_Dialog;
  // A new entry starts from the list's t_New template.
  orc_List.pr_ToDialog(c_Dialog, orc_List.t_New);
  // Only an OK result appends an entry, and the list is redrawn either way. Changes go straight
  // into the set, and Execute's copy undoes them on Cancel.
  if (mrc_Runner.ShowModal(c_Dialog, &View()) == hs32_RESULT_OK) {
    (prv_Set().*orc_List.pc_Entries).push_back(orc_List.pr_FromDialog(*this, c_Dialog));
  }
  (this->*orc_List.pr_Show)();
}

template <typename T_Entry, typename T_Dialog>
void TFInterfaceSetup::prv_EditEntry(const T_ListEditor<T_Entry, T_Dialog> &orc_List) {
  // The pointer points into the set's vector, and nothing resizes that vector before the write
  // below.
  T_Entry *const pt_Entry = prv_Selected(orc_List.s32_List, prv_Set().*orc_List.pc_Entries);
  // The selection is checked before the list's own check, so a missing selection gets its box
  // first and the check does not run.
  if ((pt_Entry == nullptr) || ((orc_List.pr_Check != nullptr) && !orc_List.pr_Check(*this))) {
    return;
  }
  T_Dialog c_Dialog;
  orc_List.pr_ToDialog(c_Dialog, *pt_Entry);
  if (mrc_Runner.ShowModal(c_Dialog, &View()) == hs32_RESULT_OK) {
    *pt_Entry = orc_List.pr_FromDialog(*this, c_Dialog);
  }
  (this->*orc_List.pr_Show)();
}

template <typename T_Entry, typename T_Dialog>
void TFInterfaceSetup::prv_DeleteEntry(const T_ListEditor<T_Entry, T_Dialog> &orc_List) {
  // The list is redrawn only when an entry was erased.
  if (prv_DeleteSelected(orc_List.s32_List, prv_Set().*orc_List.pc_Entries)) {
    (this->*orc_List.pr_Show)();
  }
}

const TFInterfaceSetup::T_ListEditor<T_MessageRange, TDlgMessageRange> &TFInterfaceSetup::RangeList() {
  // A new range defaults to the whole 11-bit space, and no check runs before its dialog.
  static const T_ListEditor<T_MessageRange, TDlgMessageRange> hc_LIST = {
      .s32_List = LBRXIDs,
      .pc_Entries = &T_IniParameterSet::c_IDRanges,
      .pr_Show = &TFInterfaceSetup::prv_ShowRanges,
      .t_New = T_MessageRange{0U, hu32_ID_MAX_11BIT, 0U},
      .pr_ToDialog = [](TDlgMessageRange &orc_Dialog,
                        const T_MessageRange &orc_Range) { orc_Dialog.t_Range = orc_Range; },
      .pr_FromDialog = [](const TFInterfaceSetup &, const TDlgMessageRange &orc_Dialog) { return orc_Dialog.t_Range; },
      .pr_Check = nullptr};
  return hc_LIST;
}

const TFInterfaceSetup::T_ListEditor<T_Host, TDlgEditHost> &TFInterfaceSetup::TcpHostList() {
  // A new host starts as a value-initialized T_Host, with an empty name and port 0.
  static const T_ListEditor<T_Host, TDlgEditHost> hc_LIST = {
      .s32_List = ListBoxHostsToConnect,
      .pc_Entries = &T_IniParameterSet::c_TcpHosts,
      .pr_Show = &TFInterfaceSetup::prv_ShowHosts,
      .t_New = T_Host{},
      .pr_ToDialog = [](TDlgEditHost &orc_Dialog, const T_Host &orc_Host) { orc_Dialog.t_Host = orc_Host; },
      .pr_FromDialog = [](const TFInterfaceSetup &, const TDlgEditHost &orc_Dialog) { return orc_Dialog.t_Host; },
      .pr_Check = nullptr};
  return hc_LIST;
}

// The dialog edits the address; the port is the one the UDP port field holds when OK is
// pressed, and later changes of the field leave it.
const TFInterfaceSetup::T_ListEditor<T_Host, TDlgEdtIpAdr> &TFInterfaceSetup::UdpHostList() {
  static const T_ListEditor<T_Host, TDlgEdtIpAdr> hc_LIST = {
      .s32_List = ListBoxUdpHostsToConn,
      .pc_Entries = &T_IniParameterSet::c_UdpHosts,
      .pr_Show = &TFInterfaceSetup::prv_ShowUdpHosts,
      .t_New = T_Host{},
      .pr_ToDialog = [](TDlgEdtIpAdr &orc_Dialog, const T_Host &orc_Host) { orc_Dialog.SetAddress(orc_Host.c_Host); },
      .pr_FromDialog =
          [](const TFInterfaceSetup &orc_Form, const TDlgEdtIpAdr &orc_Dialog) {
            // Editing a UDP host also replaces its port with the field's current value.
            return T_Host{orc_Dialog.GetAddress(), orc_Form.prv_Port(EdtUdpListeningPort)};
          },
      .pr_Check = [](const TFInterfaceSetup &orc_Form) { return orc_Form.prv_PortsAreNumbers({EdtUdpListeningPort}); }};
  return hc_LIST;
}

// Stops at the first field that is not numeric and shows one box naming it, for example "Proxy
// port must be numeric !".
bool TFInterfaceSetup::prv_PortsAreNumbers(const std::vector<int32_t> &orc_Fields) const {
  for (const int32_t s32_Field : orc_Fields) {
    int32_t s32_Value = 0;
    if (!ZELDIALOG::StrToInt(View().GetText(s32_Field), s32_Value)) {
      const auto c_Port =
          std::find_if(std::begin(hat_PORT_FIELDS), std::end(hat_PORT_FIELDS),
                       [s32_Field](const T_PortField &orc_Port) { return orc_Port.s32_Field == s32_Field; });
      ZELDIALOG::ShowErrorBox(std::string((c_Port != std::end(hat_PORT_FIELDS)) ? c_Port->pcn_Name : "Port") +
                              " must be numeric !");
      return false;
    }
  }
  return true;
}

// The conversion result is not checked here, so callers check the text first with
// prv_PortsAreNumbers. The value is cut to 16 bits, so 65537 becomes 1 and -1 becomes 65535.
uint16_t TFInterfaceSetup::prv_Port(const int32_t os32_Control) const {
  int32_t s32_Value = 0;
  (void)ZELDIALOG::StrToInt(View().GetText(os32_Control), s32_Value);
  return static_cast<uint16_t>(s32_Value);
}

// ---- events ----

void TFInterfaceSetup::OnEvent(const int32_t os32_Control, const e_DialogEvent oe_Event) {
  // Double-click and key-down events are handled for one control each and then end here. Every
  // other event is routed by its control, whatever kind of event it is.
  if (oe_Event == e_DialogEvent::eDOUBLE_CLICK) {
    if (os32_Control == TreeViewLumeshDevices) {
      TreeViewLumeshDevicesDblClick();
    }
    return;
  }
  if (oe_Event == e_DialogEvent::eKEY_DOWN) {
    if (os32_Control == ListViewLumeshProperties) {
      // A key pressed in the properties list clears its selection, just as a click does.
      ListViewLumeshPropertiesClick();
    }
    return;
  }
  switch (os32_Control) {
    case RadioBtnTCPDirect: RadioBtnTCPDirectClick(); break;
    case RadioBtnTCPviaTravik: RadioBtnTCPviaTravikClick(); break;
    case RadioButtonUDP: RadioButtonUDPClick(); break;
    case CheckUseProxy: CheckUseProxyClick(); break;
    case CheckBoxCreateListeningSocket: CheckBoxCreateListeningSocketClick(); break;
    case BAll: BAllClick(); break;
    case BAdd: BAddClick(); break;
    case BEdit: BEditClick(); break;
    case BDelete: BDeleteClick(); break;
    case BtnHostToConnAdd: BtnHostToConnAddClick(); break;
    case BtnHostToConnEdit: BtnHostToConnEditClick(); break;
    case BtnHostToConnDelete: BtnHostToConnDeleteClick(); break;
    case BtnUdpHostsToConnAdd: BtnUdpHostsToConnAddClick(); break;
    case BtnUdpHostsToConnEdt: BtnUdpHostsToConnEdtClick(); break;
    case BtnUdpHostsToConnDel: BtnUdpHostsToConnDelClick(); break;
    case BtnGetDevicesTravik: BtnGetDevicesTravikClick(); break;
    case BtnLumeshScan: BtnLumeshScanClick(); break;
    case TreeViewLumeshDevices: TreeViewLumeshDevicesClick(); break;
    case ListViewLumeshProperties: ListViewLumeshPropertiesClick(); break;
    case BtnTcpDirectAdvanced: BtnTcpDirectAdvancedClick(); break;
    default: break;
  }
}

void TFInterfaceSetup::RadioBtnTCPDirectClick() {
  prv_EnableTcpDirect(true);
  prv_EnableTravik(false);
  prv_EnableUdp(false);
  // Re-applies the listening checkbox after the whole TCP group was enabled, so an unchecked box
  // greys out its port again.
  CheckBoxCreateListeningSocketClick();
}

void TFInterfaceSetup::RadioBtnTCPviaTravikClick() {
  prv_EnableTravik(true);
  prv_EnableTcpDirect(false);
  prv_EnableUdp(false);
  // Re-applies the proxy checkbox after the Travik group was enabled, so unchecked proxy fields
  // are greyed out again.
  CheckUseProxyClick();
}

void TFInterfaceSetup::RadioButtonUDPClick() {
  prv_EnableUdp(true);
  prv_EnableTcpDirect(false);
  // UDP mode has no sub-option that needs to be re-applied.
  prv_EnableTravik(false);
}

void TFInterfaceSetup::CheckUseProxyClick() {
  prv_Enable({EdtProxyIp, EdtProxyPort, GroupBoxProxySettings, LabelProxyIp, LabelProxyPort},
             View().GetChecked(CheckUseProxy));
}

void TFInterfaceSetup::CheckBoxCreateListeningSocketClick() {
  prv_Enable({EdtListenPort, LabelListenPort}, View().GetChecked(CheckBoxCreateListeningSocket));
}

void TFInterfaceSetup::BAllClick() {
  // Replaces every range with two: the full 11-bit space and the full 29-bit space.
  prv_Set().c_IDRanges = {T_MessageRange{0U, hu32_ID_MAX_11BIT, 0U},
                          T_MessageRange{0U, hu32_ID_MAX_29BIT, hu8_RANGE_TYPE_29BIT}};
  prv_ShowRanges();
}

void TFInterfaceSetup::BAddClick() { prv_AddEntry(RangeList()); }
void TFInterfaceSetup::BEditClick() { prv_EditEntry(RangeList()); }
void TFInterfaceSetup::BDeleteClick() { prv_DeleteEntry(RangeList()); }
void TFInterfaceSetup::BtnHostToConnAddClick() { prv_AddEntry(TcpHostList()); }
void TFInterfaceSetup::BtnHostToConnEditClick() { prv_EditEntry(TcpHostList()); }
void TFInterfaceSetup::BtnHostToConnDeleteClick() { prv_DeleteEntry(TcpHostList()); }
void TFInterfaceSetup::BtnUdpHostsToConnAddClick() { prv_AddEntry(UdpHostList()); }
void TFInterfaceSetup::BtnUdpHostsToConnEdtClick() { prv_EditEntry(UdpHostList()); }
void TFInterfaceSetup::BtnUdpHostsToConnDelClick() { prv_DeleteEntry(UdpHostList()); }

void TFInterfaceSetup::BtnGetDevicesTravikClick() {
  // The ports are checked first, because the gateway parameters below are built from these fields.
  if (!prv_PortsAreNumbers({EdtServerPort, EdtProxyPort})) {
    return;
  }
  C_DialogView &rc_View = View();
  // The button stays disabled while the query blocks this thread, so it cannot be pressed again.
  rc_View.SetEnabled(BtnGetDevicesTravik, false);
  // The fields as they stand, saved or not.
  const TTravikParameter t_Parameter = prv_GatewayFromControls();
  rc_View.ClearItems(ListViewDevices);
  // The old rows are cleared before the query, so a failed query leaves the list empty.
  mc_Devices.clear();

  std::vector<std::string> c_Lines;
  if (mrc_Network.ReadDeviceList(t_Parameter, c_Lines) != hs32_OK) {
    ZELDIALOG::ShowErrorBox("Could not read device list");
  } else {
    for (const std::string &rc_Line : c_Lines) {
      T_DeviceRow c_Row;
      SplitDeviceLine(rc_Line, c_Row.c_ID, c_Row.c_Name);
      // Control characters are replaced before sorting and showing, so a peer's text cannot break
      // the rows.
      c_Row.c_ID = Shown(c_Row.c_ID);
      c_Row.c_Name = Shown(c_Row.c_Name);
      // Rows stay sorted by id text; equal ids keep their order.
      const auto c_Position = std::upper_bound(mc_Devices.begin(), mc_Devices.end(), c_Row,
                                               [](const T_DeviceRow &orc_Left, const T_DeviceRow &orc_Right) {
                                                 return IdBefore(orc_Left.c_ID, orc_Right.c_ID);
                                               });
      // A row's index in mc_Devices is also its line in the view, which keeps both in the same
      // order for prv_ControlsToParameters.
      const int32_t s32_Index = static_cast<int32_t>(c_Position - mc_Devices.begin());
      mc_Devices.insert(c_Position, c_Row);
      rc_View.InsertItem(ListViewDevices, s32_Index, {c_Row.c_ID, c_Row.c_Name});
    }
  }
  rc_View.SetEnabled(BtnGetDevicesTravik, true);
}

void TFInterfaceSetup::prv_KeepLumeshNode(const int32_t os32_Node, const T_LumeshNode &orc_Node) {
  if (os32_Node < 0) {
    return;  // the tree took no node
  }
  if (static_cast<std::size_t>(os32_Node) >= mc_LumeshNodes.size()) {
    // Gaps left for node numbers the tree skipped are filled with {-1, -1}, which
    // prv_SelectedLumeshNode rejects.
    mc_LumeshNodes.resize(static_cast<std::size_t>(os32_Node) + 1U, T_LumeshNode{-1, -1});
  }
  mc_LumeshNodes[static_cast<std::size_t>(os32_Node)] = orc_Node;
}

void TFInterfaceSetup::BtnLumeshScanClick() {
  C_DialogView &rc_View = View();
  rc_View.SetEnabled(BtnLumeshScan, false);
  // The search also blocks, so the button stays disabled and the view busy until the tree is
  // filled.
  rc_View.SetBusy(true);
  rc_View.ClearNodes(TreeViewLumeshDevices);
  mc_LumeshNodes.clear();

  int32_t s32_Count = 0;
  (void)mrc_Network.SearchLumesh(mc_Lumesh, s32_Count);
  prv_FillLumeshTree(s32_Count);
  rc_View.SetEnabled(BtnLumeshScan, true);
  rc_View.SetBusy(false);
  // A port in use takes priority over a failed open, so only one box shows.
  if (mc_Lumesh.GetPortInUse() != 0U) {
    ZELDIALOG::ShowErrorBox("Lumesh search: UDP port " + std::to_string(mc_Lumesh.GetPortInUse()) +
                            " is in use by another program!");
  } else if (mc_Lumesh.GetPortFailed() != 0U) {
    ZELDIALOG::ShowErrorBox("Lumesh search: Could not open UDP port " + std::to_string(mc_Lumesh.GetPortFailed()) +
                            " (" + mc_Lumesh.GetPortError() + ")!");
  }
}

void TFInterfaceSetup::prv_FillLumeshTree(const int32_t os32_Answers) {
  C_DialogView &rc_View = View();
  const C_NoRedraw c_NoRedraw(rc_View, TreeViewLumeshDevices);  // drawn once, when filled
  uint32_t u32_Nodes = 0U;                                      // given to the tree
  bool q_Cut = false;
  std::vector<C_Lumesh::T_App> c_Apps;
  // Each device and each of its can applications uses one node of hu32_LUMESH_MAX_NODES. With a
  // limit of 3 and two devices with two can applications each, the first device and both its
  // applications take all three. The second device then sets q_Cut, and a marker node is added.
  for (int32_t s32_Answer = 0; (s32_Answer < os32_Answers) && !q_Cut; ++s32_Answer) {
    if (u32_Nodes >= hu32_LUMESH_MAX_NODES) {
      q_Cut = true;
      break;
    }
    const uint32_t u32_Answer = static_cast<uint32_t>(s32_Answer);
    ++u32_Nodes;
    // The device text is field 1 followed by field 0 in parentheses, as in "name (id)".
    const int32_t s32_Device = rc_View.AddNode(TreeViewLumeshDevices, -1,
                                               Shown(mc_Lumesh.GetDeviceField(u32_Answer, 1U) + " (" +
                                                     mc_Lumesh.GetDeviceField(u32_Answer, 0U) + ")"));
    // A device the tree refused still counts against the limit, and its applications are skipped.
    if (s32_Device < 0) {
      continue;  // the tree took no node
    }
    prv_KeepLumeshNode(s32_Device, T_LumeshNode{s32_Answer, -1});
    // Each answer is read once: its applications with their tokens.
    mc_Lumesh.GetApps(u32_Answer, c_Apps);
    for (std::size_t un_App = 0U; un_App < c_Apps.size(); ++un_App) {
      const std::string_view c_Name = c_Apps[un_App].ac_Tokens[1];
      // Only applications whose token 5 is "can" and whose token 1 is not empty get a node.
      if ((c_Apps[un_App].ac_Tokens[5] == "can") && !c_Name.empty()) {
        if (u32_Nodes >= hu32_LUMESH_MAX_NODES) {
          q_Cut = true;
          break;
        }
        ++u32_Nodes;
        const int32_t s32_Node = rc_View.AddNode(TreeViewLumeshDevices, s32_Device, Shown(std::string(c_Name)));
        // The node records its answer and the application's index in c_Apps; the click handlers
        // pass that index to GetAppField and GetAppPort.
        prv_KeepLumeshNode(s32_Node, T_LumeshNode{s32_Answer, static_cast<int32_t>(un_App)});
      }
    }
  }
  // The marker node is not recorded in mc_LumeshNodes, so selecting it shows nothing.
  if (q_Cut) {
    (void)rc_View.AddNode(TreeViewLumeshDevices, -1, hpcn_LUMESH_MORE_NODE);
  }
}

const TFInterfaceSetup::T_LumeshNode *TFInterfaceSetup::prv_SelectedLumeshNode() const {
  const int32_t s32_Node = View().GetSelectedNode(TreeViewLumeshDevices);
  // A node the form did not record, or a gap, counts as no selection.
  if ((s32_Node < 0) || (static_cast<std::size_t>(s32_Node) >= mc_LumeshNodes.size()) ||
      (mc_LumeshNodes[static_cast<std::size_t>(s32_Node)].s32_Answer < 0)) {
    return nullptr;
  }
  return &mc_LumeshNodes[static_cast<std::size_t>(s32_Node)];
}

void TFInterfaceSetup::TreeViewLumeshDevicesClick() {
  const T_LumeshNode *const pt_Node = prv_SelectedLumeshNode();
  if (pt_Node == nullptr) {
    return;
  }
  const T_LumeshNode &rt_Node = *pt_Node;
  const uint32_t u32_Answer = static_cast<uint32_t>(rt_Node.s32_Answer);
  C_DialogView &rc_View = View();
  rc_View.ClearItems(ListViewLumeshProperties);
  // The four device rows come first, and an application node adds five more rows below them.
  std::vector<std::pair<const char *, std::string>> c_Rows = {{"Client_Name", mc_Lumesh.GetDeviceField(u32_Answer, 1U)},
                                                              {"Client_Id", mc_Lumesh.GetDeviceField(u32_Answer, 0U)},
                                                              {"Client_Type", mc_Lumesh.GetDeviceField(u32_Answer, 2U)},
                                                              {"Client_IP", mc_Lumesh.GetDeviceIp(u32_Answer)}};
  if (rt_Node.s32_App >= 0) {
    const uint32_t u32_App = static_cast<uint32_t>(rt_Node.s32_App);
    c_Rows.insert(c_Rows.end(), {{"IfPID", mc_Lumesh.GetAppField(u32_Answer, u32_App, 0U)},
                                 {"IfName", mc_Lumesh.GetAppField(u32_Answer, u32_App, 1U)},
                                 {"IfPort", mc_Lumesh.GetAppField(u32_Answer, u32_App, 2U)},
                                 {"IfSoftware", mc_Lumesh.GetAppField(u32_Answer, u32_App, 5U)},
                                 {"IfVersion", mc_Lumesh.GetAppField(u32_Answer, u32_App, 4U)}});
  }
  int32_t s32_Index = 0;
  for (const auto &rc_Row : c_Rows) {
    rc_View.InsertItem(ListViewLumeshProperties, s32_Index++, {rc_Row.first, Shown(rc_Row.second)});
  }
  // A single click also does what a double click does, so selecting an application node replaces
  // the TCP hosts.
  TreeViewLumeshDevicesDblClick();
}

void TFInterfaceSetup::TreeViewLumeshDevicesDblClick() {
  const T_LumeshNode *const pt_Node = prv_SelectedLumeshNode();
  if (pt_Node == nullptr) {
    return;
  }
  const T_LumeshNode &rt_Node = *pt_Node;
  if (rt_Node.s32_App < 0) {
    // A device: only the list box is emptied; the hosts come back at its next refill.
    View().ClearItems(ListBoxHostsToConnect);
    return;
  }
  const uint32_t u32_Answer = static_cast<uint32_t>(rt_Node.s32_Answer);
  // The TCP host list becomes this single host: the device's address with the application's port.
  prv_Set().c_TcpHosts = {T_Host{mc_Lumesh.GetDeviceIp(u32_Answer),
                                 mc_Lumesh.GetAppPort(u32_Answer, static_cast<uint32_t>(rt_Node.s32_App))}};
  prv_ShowHosts();
}

// The properties list is for display only, so any selection in it is cleared at once.
void TFInterfaceSetup::ListViewLumeshPropertiesClick() { View().SetSelection(ListViewLumeshProperties, -1); }

void TFInterfaceSetup::BtnTcpDirectAdvancedClick() {
  mq_Advanced = !mq_Advanced;
  prv_ShowAdvanced(mq_Advanced);
}

bool TFInterfaceSetup::BitBtn1Click() {
  const C_DialogView &rc_View = View();
  // Travik mode needs a selected device row, TCP direct mode needs a listening socket or at least
  // one host, and UDP mode needs at least one host.
  if (rc_View.GetChecked(RadioBtnTCPviaTravik) && (rc_View.GetSelection(ListViewDevices) < 0)) {
    ZELDIALOG::ShowErrorBox("Travik mode: Select a \"Device to Connect to\"!");
    return false;
  }
  if (rc_View.GetChecked(RadioBtnTCPDirect) && !rc_View.GetChecked(CheckBoxCreateListeningSocket) &&
      (rc_View.GetItemCount(ListBoxHostsToConnect) == 0)) {
    // sic: the text is kept as written; peers, protocol-file readers or tests compare it
    ZELDIALOG::ShowErrorBox("TCP direct mode: Select a host to connect or enbale the listening socket!");
    return false;
  }
  if (rc_View.GetChecked(RadioButtonUDP) && (rc_View.GetItemCount(ListBoxUdpHostsToConn) == 0)) {
    ZELDIALOG::ShowErrorBox("UDP Connection mode: Select a host to connect!");
    return false;
  }
  // Every port is converted below: none may be a text that is no number.
  if (!prv_PortsAreNumbers({EdtServerPort, EdtProxyPort, EdtListenPort, EdtUdpListeningPort})) {
    return false;
  }
  // Controls are written back only after every check has passed; a failed OK leaves the set as the
  // list handlers left it.
  prv_ControlsToParameters();
  mq_CreateProtocol = rc_View.GetChecked(CBCreateProtocol);
  // GetSelection gives -1 when nothing is chosen, and Execute then leaves that setting alone.
  ms32_ProtocolKind = rc_View.GetSelection(CBProtocolType);
  ms32_TimeStampMode = rc_View.GetSelection(CBTSFormat);
  return true;
}
