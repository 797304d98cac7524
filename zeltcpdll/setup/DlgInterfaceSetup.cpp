#include "setup/DlgInterfaceSetup.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "base/Ctextrules.h"
#include "protocolfile/Ccandllprotocol.h"
#include "report/Cdllerrormsgs.h"
#include "setup/DlgEditHost.h"
#include "setup/DlgEditIPAdr.h"
#include "setup/DlgEditMessageRange.h"
#include "zelplat/socket.h"

namespace {
using K = e_ControlKind;
using F = TFInterfaceSetup;

constexpr int32_t P1 = F::TSTravikServer;
constexpr int32_t P2 = F::TSTCPDirect;
constexpr int32_t P3 = F::TSUdpConnection;
constexpr int32_t P4 = F::TSCommonOptions;

const T_DialogLayout hc_LAYOUT = {
    "CAN Setup",
    730,
    621,
    {
        {F::GroupBox5, K::eGROUP, "", 8, 6, 200, 130, 0, 0, 0U, false},
        {F::GroupBoxSelectMode, K::eGROUP, "Select  Mode", 16, 26, 184, 100, F::GroupBox5, 0, 0U, false},
        {F::RadioBtnTCPviaTravik, K::eRADIO, "TCP via Travik Server", 28, 46, 164, 20, F::GroupBoxSelectMode, 0, 0U,
         false},
        {F::RadioBtnTCPDirect, K::eRADIO, "Direct TCP Connection", 28, 72, 164, 20, F::GroupBoxSelectMode, 0, 0U,
         false},
        {F::RadioButtonUDP, K::eRADIO, "UDP Communication", 28, 98, 164, 20, F::GroupBoxSelectMode, 0, 0U, false},
        {F::PCTabs, K::eTABS, "", 216, 8, 506, 564, 0, 0, 0U, false},

        // TCP via Travik Server
        {F::GroupBoxTravikSetup, K::eGROUP, "TCP via Travik Server Setup", 226, 40, 486, 524, 0, P1, 0U, false},
        {F::GroupBoxServerSettings, K::eGROUP, "Travik Server Settings", 236, 60, 228, 106, F::GroupBoxTravikSetup, P1,
         0U, false},
        {F::LabelServerUrl, K::eLABEL, "Server URL", 246, 84, 66, 16, F::GroupBoxServerSettings, P1, 0U, false},
        {F::EdtServerUrl, K::eEDIT, "", 316, 81, 138, 21, F::GroupBoxServerSettings, P1, 0U, false},
        {F::LabelServerPort, K::eLABEL, "Port", 246, 111, 66, 16, F::GroupBoxServerSettings, P1, 0U, false},
        {F::EdtServerPort, K::eEDIT, "", 316, 108, 60, 21, F::GroupBoxServerSettings, P1, 5U, false},
        {F::CheckUseProxy, K::eCHECK, "Use Proxy", 246, 137, 120, 20, F::GroupBoxServerSettings, P1, 0U, false},
        {F::GroupBoxProxySettings, K::eGROUP, "Proxy Settings", 474, 60, 228, 106, F::GroupBoxTravikSetup, P1, 0U,
         false},
        {F::LabelProxyIp, K::eLABEL, "Proxy IP", 484, 84, 60, 16, F::GroupBoxProxySettings, P1, 0U, false},
        {F::EdtProxyIp, K::eEDIT, "", 548, 81, 144, 21, F::GroupBoxProxySettings, P1, 15U, false},
        {F::LabelProxyPort, K::eLABEL, "Port", 484, 111, 60, 16, F::GroupBoxProxySettings, P1, 0U, false},
        {F::EdtProxyPort, K::eEDIT, "", 548, 108, 60, 21, F::GroupBoxProxySettings, P1, 5U, false},
        {F::LabelGroupId, K::eLABEL, "Group Id", 246, 183, 80, 16, F::GroupBoxTravikSetup, P1, 0U, false},
        {F::EdtGroupId, K::eEDIT, "", 330, 180, 134, 21, F::GroupBoxTravikSetup, P1, 16U, false},
        {F::LabelTravikUsername, K::eLABEL, "Username", 246, 210, 80, 16, F::GroupBoxTravikSetup, P1, 0U, false},
        {F::EdtTravikUsername, K::eEDIT, "", 330, 207, 134, 21, F::GroupBoxTravikSetup, P1, 16U, false},
        {F::LabelTravikPassword, K::eLABEL, "Password", 246, 237, 80, 16, F::GroupBoxTravikSetup, P1, 0U, false},
        {F::EdtTravikPassword, K::ePASSWORD, "", 330, 234, 134, 21, F::GroupBoxTravikSetup, P1, 16U, false},
        {F::LabelClientId, K::eLABEL, "Client Id", 484, 183, 80, 16, F::GroupBoxTravikSetup, P1, 0U, false},
        {F::EdtClientId, K::eEDIT, "", 568, 180, 134, 21, F::GroupBoxTravikSetup, P1, 0U, true},
        {F::LabelInterfaceId, K::eLABEL, "Interface Id", 484, 210, 80, 16, F::GroupBoxTravikSetup, P1, 0U, false},
        {F::EdtInterfaceId, K::eEDIT, "", 568, 207, 134, 21, F::GroupBoxTravikSetup, P1, 5U, true},
        {F::LabelDeviceType, K::eLABEL, "Device Type", 484, 237, 80, 16, F::GroupBoxTravikSetup, P1, 0U, false},
        {F::EdtDeviceType, K::eEDIT, "", 568, 234, 134, 21, F::GroupBoxTravikSetup, P1, 0U, true},
        {F::LabelClientProgram, K::eLABEL, "Client Program", 484, 264, 80, 16, F::GroupBoxTravikSetup, P1, 0U, false},
        {F::EdtClientProgram, K::eEDIT, "", 568, 261, 134, 21, F::GroupBoxTravikSetup, P1, 0U, true},
        {F::BtnGetDevicesTravik, K::eBUTTON, "Scan Travik server for available devices", 236, 298, 466, 28,
         F::GroupBoxTravikSetup, P1, 0U, false},
        {F::ListViewDevices, K::eLIST_VIEW, "", 236, 334, 466, 220, F::GroupBoxTravikSetup, P1, 0U, false},

        // Direct TCP Connection
        {F::GroupBoxLumesh, K::eGROUP, "Lumesh Connection Manager", 226, 40, 270, 232, 0, P2, 0U, false},
        {F::BtnLumeshScan, K::eBUTTON, "Scan local network for available devices", 236, 60, 250, 28, F::GroupBoxLumesh,
         P2, 0U, false},
        {F::TreeViewLumeshDevices, K::eTREE_VIEW, "", 236, 94, 250, 168, F::GroupBoxLumesh, P2, 0U, false},
        {F::ListViewLumeshProperties, K::eLIST_VIEW, "", 496, 60, 205, 202, F::GroupBoxLumesh, P2, 0U, false},
        {F::BtnTcpDirectAdvanced, K::eBUTTON, "Advanced options >>>", 226, 280, 170, 26, 0, P2, 0U, false},
        {F::GroupBoxTCPDirect, K::eGROUP, "TCP direct", 226, 314, 486, 250, 0, P2, 0U, false},
        {F::GroupBoxListeningSocket, K::eGROUP, "Listening Socket", 236, 334, 214, 220, F::GroupBoxTCPDirect, P2, 0U,
         false},
        {F::CheckBoxCreateListeningSocket, K::eCHECK, "Create Listening Socket", 246, 354, 194, 20,
         F::GroupBoxListeningSocket, P2, 0U, false},
        {F::LabelListenPort, K::eLABEL, "Port", 246, 383, 36, 16, F::GroupBoxListeningSocket, P2, 0U, false},
        {F::EdtListenPort, K::eEDIT, "", 286, 380, 70, 21, F::GroupBoxListeningSocket, P2, 5U, false},
        {F::MemoIpList, K::eMEMO, "", 246, 408, 194, 136, F::GroupBoxListeningSocket, P2, 0U, false},
        {F::GroupBoxHostsToConnect, K::eGROUP, "Hosts to Connect to", 460, 334, 242, 220, F::GroupBoxTCPDirect, P2, 0U,
         false},
        {F::LabelHostsToConnect, K::eLABEL, "Host Name or IP :: Port", 470, 354, 222, 16, F::GroupBoxHostsToConnect, P2,
         0U, false},
        {F::ListBoxHostsToConnect, K::eLIST_BOX, "", 470, 372, 222, 140, F::GroupBoxHostsToConnect, P2, 0U, false},
        {F::BtnHostToConnAdd, K::eBUTTON, "Add >>>", 470, 518, 70, 26, F::GroupBoxHostsToConnect, P2, 0U, false},
        {F::BtnHostToConnEdit, K::eBUTTON, "Edit", 546, 518, 70, 26, F::GroupBoxHostsToConnect, P2, 0U, false},
        {F::BtnHostToConnDelete, K::eBUTTON, "Delete <<<", 622, 518, 70, 26, F::GroupBoxHostsToConnect, P2, 0U, false},

        // UDP Communication
        {F::GroupBoxUdpSettings, K::eGROUP, "Settings", 226, 40, 486, 62, 0, P3, 0U, false},
        {F::LabelUdpListeningPort, K::eLABEL, "Port", 238, 67, 40, 16, F::GroupBoxUdpSettings, P3, 0U, false},
        {F::EdtUdpListeningPort, K::eEDIT, "", 282, 64, 80, 21, F::GroupBoxUdpSettings, P3, 5U, false},
        {F::GroupBoxUdpHosts, K::eGROUP, "Hosts to Communicate with", 226, 110, 486, 300, 0, P3, 0U, false},
        {F::LabelUdpHosts, K::eLABEL, "Host Name or IP", 238, 132, 300, 16, F::GroupBoxUdpHosts, P3, 0U, false},
        {F::ListBoxUdpHostsToConn, K::eLIST_BOX, "", 238, 152, 356, 246, F::GroupBoxUdpHosts, P3, 0U, false},
        {F::BtnUdpHostsToConnAdd, K::eBUTTON, "Add >>>", 604, 152, 96, 26, F::GroupBoxUdpHosts, P3, 0U, false},
        {F::BtnUdpHostsToConnEdt, K::eBUTTON, "Edit", 604, 184, 96, 26, F::GroupBoxUdpHosts, P3, 0U, false},
        {F::BtnUdpHostsToConnDel, K::eBUTTON, "Delete <<<", 604, 216, 96, 26, F::GroupBoxUdpHosts, P3, 0U, false},

        // Common Options
        {F::GroupBoxProtocolFile, K::eGROUP, "Protocol File", 226, 40, 486, 112, 0, P4, 0U, false},
        {F::CBCreateProtocol, K::eCHECK, "Create protocol file", 238, 62, 200, 20, F::GroupBoxProtocolFile, P4, 0U,
         false},
        {F::CBProtocolType, K::eFIXED_LIST, "", 238, 88, 220, 200, F::GroupBoxProtocolFile, P4, 0U, false},
        {F::LabelTSFormat, K::eLABEL, "Timestamp format:", 238, 123, 100, 16, F::GroupBoxProtocolFile, P4, 0U, false},
        {F::CBTSFormat, K::eFIXED_LIST, "", 340, 120, 362, 200, F::GroupBoxProtocolFile, P4, 0U, false},
        {F::GroupBoxErrorMessages, K::eGROUP, "Show Error Message Boxes", 226, 160, 486, 52, 0, P4, 0U, false},
        {F::CBErrorMessagesEnabled, K::eCHECK, "Enabled", 238, 182, 200, 20, F::GroupBoxErrorMessages, P4, 0U, false},
        {F::GroupBoxRxIDs, K::eGROUP, "Message ID range(s) to receive", 226, 220, 486, 344, 0, P4, 0U, false},
        {F::CheckBoxRxFiltersLocal, K::eCHECK, "Apply filter on local side", 238, 242, 240, 20, F::GroupBoxRxIDs, P4,
         0U, false},
        {F::CheckBoxRxFiltersRemote, K::eCHECK, "Apply filter on remote side", 238, 266, 240, 20, F::GroupBoxRxIDs, P4,
         0U, false},
        {F::LabelRxIDs, K::eLABEL, "LOW ID    /    HIGH ID", 238, 294, 300, 16, F::GroupBoxRxIDs, P4, 0U, false},
        {F::LBRXIDs, K::eLIST_BOX, "", 238, 312, 356, 242, F::GroupBoxRxIDs, P4, 0U, false},
        {F::BAll, K::eBUTTON, "Receive All", 604, 312, 96, 26, F::GroupBoxRxIDs, P4, 0U, false},
        {F::BAdd, K::eBUTTON, "Add >>>", 604, 344, 96, 26, F::GroupBoxRxIDs, P4, 0U, false},
        {F::BEdit, K::eBUTTON, "Edit", 604, 376, 96, 26, F::GroupBoxRxIDs, P4, 0U, false},
        {F::BDelete, K::eBUTTON, "Delete <<<", 604, 408, 96, 26, F::GroupBoxRxIDs, P4, 0U, false},

        {F::BitBtn1, K::eBUTTON, "OK", 554, 582, 80, 30, 0, 0, 0U, false},
        {F::BitBtn2, K::eBUTTON, "Cancel", 642, 582, 80, 30, 0, 0, 0U, false},
    },
    {
        {F::ListViewDevices, "Client Id", 150},
        {F::ListViewDevices, "Client Name", 290},
        {F::ListViewLumeshProperties, "Property", 80},
        {F::ListViewLumeshProperties, "Value", 120},
    },
    {
        {P1, "TCP via Travik Server"},
        {P2, "Direct TCP Connection"},
        {P3, "UDP Communication"},
        {P4, "Common Options"},
    }};

// The port fields by the names their input check gives them.
struct T_PortField {
  int32_t s32_Field;
  const char *pcn_Name;
};
constexpr T_PortField hat_PORT_FIELDS[] = {{F::EdtServerPort, "Server port"},
                                           {F::EdtProxyPort, "Proxy port"},
                                           {F::EdtListenPort, "Listening port"},
                                           {F::EdtUdpListeningPort, "UDP port"}};

// A range as its list line shows it: "low / high" and the frame kind.
std::string RangeLine(const T_MessageRange &orc_Range) {
  return TDlgMessageRange::h_IdText(orc_Range.u32_Low) + " / " + TDlgMessageRange::h_IdText(orc_Range.u32_High) +
         (((orc_Range.u8_Type & hu8_RANGE_TYPE_29BIT) != 0U) ? " 29Bit" : " 11Bit");
}

// Network text as the controls show it.
std::string Shown(const std::string &orc_Text) { return ZELTEXTRULES::ReplaceControlCharacters(orc_Text); }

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
    mrc_View.InsertItem(ms32_Control, mrc_View.GetItemCount(ms32_Control), {orc_Entry});
  }
  void Select(const int32_t os32_Index) override {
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
  return orc_Lumesh.Search(C_Lumesh::hu16_SEARCH_PORT, C_Lumesh::hs32_SEARCH_TIMEOUT_MS, &ors32_Count);
}

int32_t C_SetupNetwork::ReadDeviceList(const TTravikParameter &orc_Parameter, std::vector<std::string> &orc_Lines) {
  C_Dll_Error_Msgs c_Reporter(nullptr);  // no protocol file, boxes on
  c_Reporter.SetEnabled(true);
  C_TravikClient c_Client(&c_Reporter);
  return c_Client.GetDeviceListFromServer(orc_Parameter, orc_Lines);
}

C_SetupNetwork &C_SetupNetwork::System() {
  static C_SetupNetwork hc_Network;
  return hc_Network;
}

// ---- the form ----

TFInterfaceSetup::TFInterfaceSetup(C_DialogRunner &orc_Runner, C_SetupNetwork &orc_Network)
    : mrc_Runner(orc_Runner), mrc_Network(orc_Network), mc_LocalAddresses(orc_Network.GetLocalAddresses()) {}

const T_DialogLayout &TFInterfaceSetup::GetLayout() const { return hc_LAYOUT; }

void TFInterfaceSetup::h_SplitDeviceLine(const std::string &orc_Line, std::string &orc_ID, std::string &orc_Name) {
  const std::size_t u32_Blank = orc_Line.find(' ');
  if (u32_Blank == std::string::npos) {
    orc_ID = orc_Line;
    orc_Name.clear();
  } else {
    orc_ID = orc_Line.substr(0U, u32_Blank);
    orc_Name = orc_Line.substr(u32_Blank + 1U);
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
    s32_Result = mrc_Runner.ShowModal(*this, nullptr);
  } catch (...) {
    s32_Result = hs32_RESULT_CANCEL;
  }
  if (s32_Result == hs32_RESULT_OK) {
    if (mpc_Protocol != nullptr) {
      mpc_Protocol->SetCreateFile(mq_CreateProtocol);
      if (ms32_ProtocolKind >= 0) {
        mpc_Protocol->SetProtocolKind(static_cast<int8_t>(ms32_ProtocolKind));
      }
      if (ms32_TimeStampMode >= 0) {
        mpc_Protocol->SetTimeStampMode(static_cast<uint8_t>(ms32_TimeStampMode));
      }
    }
  } else {
    orc_Parameters.c_Channels[ou8_Channel] = c_KeptSet;
    orc_Parameters.q_ErrorBoxesEnabled = q_KeptErrorBoxes;
  }
  mpc_Parameters = nullptr;
  mpc_Protocol = nullptr;
  return s32_Result;
}

T_IniParameterSet &TFInterfaceSetup::prv_Set() const { return mpc_Parameters->c_Channels[mu8_Channel]; }

void TFInterfaceSetup::FormShow() {
  std::string c_Memo = "Listening on all IPs:";
  for (const std::string &rc_Address : mc_LocalAddresses) {
    c_Memo += "\r\n" + rc_Address;
  }
  View().SetText(MemoIpList, c_Memo);
  View().SetHint(CheckBoxRxFiltersLocal, "Filters are applied to recived messages on this machine");
  View().SetHint(CheckBoxRxFiltersRemote,
                 "Filter settings are sent to the remote machine and apply there.\n"
                 "This prevents from sending messages that do not pass the filter.\n"
                 "Can be used to reduce data traffic, but remote machine must\n"
                 "support this feature.");
  View().SetHintHidePause(60000);
  prv_ShowAdvanced(false);
  mq_Advanced = false;
  View().SetText(GroupBox5, mc_ChannelCaption);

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
  rc_View.SetText(EdtServerUrl, rc_Set.c_ServerAddress);
  rc_View.SetText(EdtServerPort, std::to_string(rc_Set.u16_ServerPort));
  rc_View.SetText(EdtGroupId, rc_Set.c_GroupID);
  rc_View.SetText(EdtClientId, rc_Set.c_ClientID);
  rc_View.SetText(EdtInterfaceId, rc_Set.c_InterfaceID);
  rc_View.SetText(EdtDeviceType, rc_Set.c_DeviceType);
  rc_View.SetText(EdtClientProgram, rc_Set.c_ClientProgram);
  rc_View.SetChecked(CheckUseProxy, rc_Set.q_ProxyEnabled);
  rc_View.SetText(EdtProxyIp, rc_Set.c_ProxyAddress);
  rc_View.SetText(EdtProxyPort, std::to_string(rc_Set.u16_ProxyPort));
  rc_View.SetChecked(RadioBtnTCPviaTravik, rc_Set.u16_Mode == hu16_MODE_GATEWAY);
  rc_View.SetChecked(RadioBtnTCPDirect, rc_Set.u16_Mode == hu16_MODE_TCP_DIRECT);
  rc_View.SetChecked(RadioButtonUDP,
                     (rc_Set.u16_Mode != hu16_MODE_GATEWAY) && (rc_Set.u16_Mode != hu16_MODE_TCP_DIRECT));
  rc_View.SetChecked(CheckBoxCreateListeningSocket, rc_Set.q_ListenPortEnabled);
  rc_View.SetText(EdtListenPort, std::to_string(rc_Set.u16_ListenPort));
  rc_View.SetText(EdtUdpListeningPort, std::to_string(rc_Set.u16_UdpListeningPort));
  rc_View.SetText(EdtTravikUsername, rc_Set.c_User);
  rc_View.SetText(EdtTravikPassword, rc_Set.c_Password);
  rc_View.SetChecked(CheckBoxRxFiltersLocal, rc_Set.q_LocalMessageFilters);
  rc_View.SetChecked(CheckBoxRxFiltersRemote, rc_Set.q_RemoteMessageFilters);
  rc_View.SetChecked(CBErrorMessagesEnabled, mpc_Parameters->q_ErrorBoxesEnabled);
  prv_ShowRanges();
  prv_ShowHosts();
  prv_ShowUdpHosts();
  prv_EnableTcpDirect(rc_View.GetChecked(RadioBtnTCPDirect));
  prv_EnableTravik(rc_View.GetChecked(RadioBtnTCPviaTravik));
  prv_EnableUdp(rc_View.GetChecked(RadioButtonUDP));
  CheckUseProxyClick();
}

void TFInterfaceSetup::prv_ControlsToParameters() {
  T_IniParameterSet &rc_Set = prv_Set();
  const C_DialogView &rc_View = View();
  rc_Set.c_ServerAddress = rc_View.GetText(EdtServerUrl);
  rc_Set.u16_ServerPort = prv_Port(EdtServerPort);
  rc_Set.c_GroupID = rc_View.GetText(EdtGroupId);
  rc_Set.c_ClientID = rc_View.GetText(EdtClientId);
  rc_Set.c_InterfaceID = rc_View.GetText(EdtInterfaceId);
  rc_Set.c_DeviceType = rc_View.GetText(EdtDeviceType);
  rc_Set.c_ClientProgram = rc_View.GetText(EdtClientProgram);
  rc_Set.q_ProxyEnabled = rc_View.GetChecked(CheckUseProxy);
  rc_Set.c_ProxyAddress = rc_View.GetText(EdtProxyIp);
  rc_Set.u16_ProxyPort = prv_Port(EdtProxyPort);
  if (rc_View.GetChecked(RadioBtnTCPviaTravik)) {
    rc_Set.u16_Mode = hu16_MODE_GATEWAY;
  } else if (rc_View.GetChecked(RadioBtnTCPDirect)) {
    rc_Set.u16_Mode = hu16_MODE_TCP_DIRECT;
  } else {
    rc_Set.u16_Mode = hu16_MODE_UDP;
  }
  if (rc_Set.u16_Mode == hu16_MODE_GATEWAY) {
    const int32_t s32_Row = rc_View.GetSelection(ListViewDevices);
    if ((s32_Row >= 0) && (static_cast<std::size_t>(s32_Row) < mc_Devices.size())) {
      rc_Set.c_SelectedRemoteClientID = mc_Devices[static_cast<std::size_t>(s32_Row)].c_ID;
      rc_Set.c_SelectedRemoteClientName = mc_Devices[static_cast<std::size_t>(s32_Row)].c_Name;
    }
  }
  rc_Set.q_ListenPortEnabled = rc_View.GetChecked(CheckBoxCreateListeningSocket);
  rc_Set.u16_ListenPort = prv_Port(EdtListenPort);
  rc_Set.u16_UdpListeningPort = prv_Port(EdtUdpListeningPort);
  rc_Set.c_User = rc_View.GetText(EdtTravikUsername);
  rc_Set.c_Password = rc_View.GetText(EdtTravikPassword);
  rc_Set.q_LocalMessageFilters = rc_View.GetChecked(CheckBoxRxFiltersLocal);
  rc_Set.q_RemoteMessageFilters = rc_View.GetChecked(CheckBoxRxFiltersRemote);
  mpc_Parameters->q_ErrorBoxesEnabled = rc_View.GetChecked(CBErrorMessagesEnabled);
}

void TFInterfaceSetup::prv_ShowRanges() {
  View().ClearItems(LBRXIDs);
  int32_t s32_Index = 0;
  for (const T_MessageRange &rt_Range : prv_Set().c_IDRanges) {
    View().InsertItem(LBRXIDs, s32_Index++, {RangeLine(rt_Range)});
  }
}

void TFInterfaceSetup::prv_ShowHosts() {
  View().ClearItems(ListBoxHostsToConnect);
  int32_t s32_Index = 0;
  for (const T_Host &rc_Host : prv_Set().c_TcpHosts) {
    View().InsertItem(ListBoxHostsToConnect, s32_Index++, {rc_Host.c_Host + "::" + std::to_string(rc_Host.u16_Port)});
  }
}

void TFInterfaceSetup::prv_ShowUdpHosts() {
  View().ClearItems(ListBoxUdpHostsToConn);
  int32_t s32_Index = 0;
  for (const T_Host &rc_Host : prv_Set().c_UdpHosts) {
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
  View().SetWidth(GroupBoxLumesh, oq_Advanced ? hs32_LUMESH_WIDTH_ADVANCED : hs32_LUMESH_WIDTH_SIMPLE);
  View().SetVisible(GroupBoxTCPDirect, oq_Advanced);
  View().SetText(BtnTcpDirectAdvanced, oq_Advanced ? "Simple options <<<" : "Advanced options >>>");
}

template <typename T>
T *TFInterfaceSetup::prv_Selected(const int32_t os32_List, std::vector<T> &orc_Entries) {
  // The lines are the entries, one each, in order (the list box is refilled from them).
  const int32_t s32_Index = View().GetSelection(os32_List);
  if ((s32_Index < 0) || (static_cast<std::size_t>(s32_Index) >= orc_Entries.size())) {
    ZELDIALOG::ShowErrorBox("Select an entry from the list first !");
    return nullptr;
  }
  return &orc_Entries[static_cast<std::size_t>(s32_Index)];
}

template <typename T>
bool TFInterfaceSetup::prv_DeleteSelected(const int32_t os32_List, std::vector<T> &orc_Entries) {
  T *const pt_Entry = prv_Selected(os32_List, orc_Entries);
  if (pt_Entry != nullptr) {
    (void)orc_Entries.erase(orc_Entries.begin() + (pt_Entry - orc_Entries.data()));
  }
  return pt_Entry != nullptr;
}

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

uint16_t TFInterfaceSetup::prv_Port(const int32_t os32_Control) const {
  int32_t s32_Value = 0;
  (void)ZELDIALOG::StrToInt(View().GetText(os32_Control), s32_Value);
  return static_cast<uint16_t>(s32_Value);
}

// ---- events ----

void TFInterfaceSetup::OnEvent(const int32_t os32_Control, const e_DialogEvent oe_Event) {
  if (oe_Event == e_DialogEvent::eDOUBLE_CLICK) {
    if (os32_Control == TreeViewLumeshDevices) {
      TreeViewLumeshDevicesDblClick();
    }
    return;
  }
  if (oe_Event == e_DialogEvent::eKEY_DOWN) {
    if (os32_Control == ListViewLumeshProperties) {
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
  CheckBoxCreateListeningSocketClick();
}

void TFInterfaceSetup::RadioBtnTCPviaTravikClick() {
  prv_EnableTravik(true);
  prv_EnableTcpDirect(false);
  prv_EnableUdp(false);
  CheckUseProxyClick();
}

void TFInterfaceSetup::RadioButtonUDPClick() {
  prv_EnableUdp(true);
  prv_EnableTcpDirect(false);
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
  prv_Set().c_IDRanges = {T_MessageRange{0U, hu32_ID_MAX_11BIT, 0U},
                          T_MessageRange{0U, hu32_ID_MAX_29BIT, hu8_RANGE_TYPE_29BIT}};
  prv_ShowRanges();
}

void TFInterfaceSetup::BAddClick() {
  TDlgMessageRange c_Dialog;
  c_Dialog.t_Range = T_MessageRange{0U, hu32_ID_MAX_11BIT, 0U};
  if (mrc_Runner.ShowModal(c_Dialog, &View()) == hs32_RESULT_OK) {
    prv_Set().c_IDRanges.push_back(c_Dialog.t_Range);
  }
  prv_ShowRanges();
}

void TFInterfaceSetup::BEditClick() {
  if (T_MessageRange *const pt_Range = prv_Selected(LBRXIDs, prv_Set().c_IDRanges)) {
    TDlgMessageRange c_Dialog;
    c_Dialog.t_Range = *pt_Range;
    if (mrc_Runner.ShowModal(c_Dialog, &View()) == hs32_RESULT_OK) {
      *pt_Range = c_Dialog.t_Range;
    }
    prv_ShowRanges();
  }
}

void TFInterfaceSetup::BDeleteClick() {
  if (prv_DeleteSelected(LBRXIDs, prv_Set().c_IDRanges)) {
    prv_ShowRanges();
  }
}

void TFInterfaceSetup::BtnHostToConnAddClick() {
  TDlgEditHost c_Dialog;
  if (mrc_Runner.ShowModal(c_Dialog, &View()) == hs32_RESULT_OK) {
    prv_Set().c_TcpHosts.push_back(c_Dialog.t_Host);
  }
  prv_ShowHosts();
}

void TFInterfaceSetup::BtnHostToConnEditClick() {
  if (T_Host *const pt_Host = prv_Selected(ListBoxHostsToConnect, prv_Set().c_TcpHosts)) {
    TDlgEditHost c_Dialog;
    c_Dialog.t_Host = *pt_Host;
    if (mrc_Runner.ShowModal(c_Dialog, &View()) == hs32_RESULT_OK) {
      *pt_Host = c_Dialog.t_Host;
    }
    prv_ShowHosts();
  }
}

void TFInterfaceSetup::BtnHostToConnDeleteClick() {
  if (prv_DeleteSelected(ListBoxHostsToConnect, prv_Set().c_TcpHosts)) {
    prv_ShowHosts();
  }
}

void TFInterfaceSetup::BtnUdpHostsToConnAddClick() {
  if (!prv_PortsAreNumbers({EdtUdpListeningPort})) {
    return;
  }
  TDlgEdtIpAdr c_Dialog;
  c_Dialog.SetAddress("");
  if (mrc_Runner.ShowModal(c_Dialog, &View()) == hs32_RESULT_OK) {
    // The port is the one the field holds now; later changes of the field leave it.
    prv_Set().c_UdpHosts.push_back(T_Host{c_Dialog.GetAddress(), prv_Port(EdtUdpListeningPort)});
  }
  prv_ShowUdpHosts();
}

void TFInterfaceSetup::BtnUdpHostsToConnEdtClick() {
  T_Host *const pt_Host = prv_Selected(ListBoxUdpHostsToConn, prv_Set().c_UdpHosts);
  if ((pt_Host == nullptr) || !prv_PortsAreNumbers({EdtUdpListeningPort})) {
    return;
  }
  TDlgEdtIpAdr c_Dialog;
  c_Dialog.SetAddress(pt_Host->c_Host);
  if (mrc_Runner.ShowModal(c_Dialog, &View()) == hs32_RESULT_OK) {
    *pt_Host = T_Host{c_Dialog.GetAddress(), prv_Port(EdtUdpListeningPort)};
  }
  prv_ShowUdpHosts();
}

void TFInterfaceSetup::BtnUdpHostsToConnDelClick() {
  if (prv_DeleteSelected(ListBoxUdpHostsToConn, prv_Set().c_UdpHosts)) {
    prv_ShowUdpHosts();
  }
}

void TFInterfaceSetup::BtnGetDevicesTravikClick() {
  if (!prv_PortsAreNumbers({EdtServerPort, EdtProxyPort})) {
    return;
  }
  C_DialogView &rc_View = View();
  rc_View.SetEnabled(BtnGetDevicesTravik, false);
  TTravikParameter t_Parameter;
  t_Parameter.c_ServerAddress = rc_View.GetText(EdtServerUrl);
  t_Parameter.u16_ServerPort = prv_Port(EdtServerPort);
  t_Parameter.q_ProxyEnabled = rc_View.GetChecked(CheckUseProxy);
  t_Parameter.c_ProxyAddress = rc_View.GetText(EdtProxyIp);
  t_Parameter.u16_ProxyPort = prv_Port(EdtProxyPort);
  t_Parameter.c_GroupID = rc_View.GetText(EdtGroupId);
  t_Parameter.c_ClientID = rc_View.GetText(EdtClientId);
  t_Parameter.c_InterfaceID = rc_View.GetText(EdtInterfaceId);
  t_Parameter.c_DeviceType = rc_View.GetText(EdtDeviceType);
  t_Parameter.c_ClientProgram = rc_View.GetText(EdtClientProgram);
  t_Parameter.c_User = rc_View.GetText(EdtTravikUsername);
  t_Parameter.c_Password = rc_View.GetText(EdtTravikPassword);
  rc_View.ClearItems(ListViewDevices);
  mc_Devices.clear();

  std::vector<std::string> c_Lines;
  if (mrc_Network.ReadDeviceList(t_Parameter, c_Lines) != hs32_OK) {
    ZELDIALOG::ShowErrorBox("Could not read device list");
  } else {
    for (const std::string &rc_Line : c_Lines) {
      T_DeviceRow c_Row;
      h_SplitDeviceLine(rc_Line, c_Row.c_ID, c_Row.c_Name);
      c_Row.c_ID = Shown(c_Row.c_ID);
      c_Row.c_Name = Shown(c_Row.c_Name);
      // Rows stay sorted by id text; equal ids keep their order.
      const auto c_Position = std::upper_bound(mc_Devices.begin(), mc_Devices.end(), c_Row,
                                               [](const T_DeviceRow &orc_Left, const T_DeviceRow &orc_Right) {
                                                 return IdBefore(orc_Left.c_ID, orc_Right.c_ID);
                                               });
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
    mc_LumeshNodes.resize(static_cast<std::size_t>(os32_Node) + 1U, T_LumeshNode{-1, -1});
  }
  mc_LumeshNodes[static_cast<std::size_t>(os32_Node)] = orc_Node;
}

void TFInterfaceSetup::BtnLumeshScanClick() {
  C_DialogView &rc_View = View();
  rc_View.SetEnabled(BtnLumeshScan, false);
  rc_View.SetBusy(true);
  rc_View.ClearNodes(TreeViewLumeshDevices);
  mc_LumeshNodes.clear();

  int32_t s32_Count = 0;
  (void)mrc_Network.SearchLumesh(mc_Lumesh, s32_Count);
  prv_FillLumeshTree(s32_Count);
  rc_View.SetEnabled(BtnLumeshScan, true);
  rc_View.SetBusy(false);
  if (mc_Lumesh.GetPortInUse() != 0U) {
    ZELDIALOG::ShowErrorBox("Lumesh search: UDP port " + std::to_string(mc_Lumesh.GetPortInUse()) +
                            " is in use by another program!");
  }
}

void TFInterfaceSetup::prv_FillLumeshTree(const int32_t os32_Answers) {
  C_DialogView &rc_View = View();
  const C_NoRedraw c_NoRedraw(rc_View, TreeViewLumeshDevices);  // drawn once, when filled
  uint32_t u32_Nodes = 0U;                                      // given to the tree
  bool q_Cut = false;
  std::vector<C_Lumesh::T_App> c_Apps;
  for (int32_t s32_Answer = 0; (s32_Answer < os32_Answers) && !q_Cut; ++s32_Answer) {
    if (u32_Nodes >= hu32_LUMESH_MAX_NODES) {
      q_Cut = true;
      break;
    }
    const uint32_t u32_Answer = static_cast<uint32_t>(s32_Answer);
    ++u32_Nodes;
    const int32_t s32_Device = rc_View.AddNode(TreeViewLumeshDevices, -1,
                                               Shown(mc_Lumesh.GetDeviceField(u32_Answer, 1U) + " (" +
                                                     mc_Lumesh.GetDeviceField(u32_Answer, 0U) + ")"));
    if (s32_Device < 0) {
      continue;  // the tree took no node
    }
    prv_KeepLumeshNode(s32_Device, T_LumeshNode{s32_Answer, -1});
    // Each answer is read once: its applications with their tokens.
    mc_Lumesh.GetApps(u32_Answer, c_Apps);
    for (std::size_t un_App = 0U; un_App < c_Apps.size(); ++un_App) {
      const std::string_view c_Name = c_Apps[un_App].ac_Tokens[1];
      if ((c_Apps[un_App].ac_Tokens[5] == "can") && !c_Name.empty()) {
        if (u32_Nodes >= hu32_LUMESH_MAX_NODES) {
          q_Cut = true;
          break;
        }
        ++u32_Nodes;
        const int32_t s32_Node = rc_View.AddNode(TreeViewLumeshDevices, s32_Device, Shown(std::string(c_Name)));
        prv_KeepLumeshNode(s32_Node, T_LumeshNode{s32_Answer, static_cast<int32_t>(un_App)});
      }
    }
  }
  if (q_Cut) {
    (void)rc_View.AddNode(TreeViewLumeshDevices, -1, hpcn_LUMESH_MORE_NODE);
  }
}

const TFInterfaceSetup::T_LumeshNode *TFInterfaceSetup::prv_SelectedLumeshNode() const {
  const int32_t s32_Node = View().GetSelectedNode(TreeViewLumeshDevices);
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
  prv_Set().c_TcpHosts = {T_Host{mc_Lumesh.GetDeviceIp(u32_Answer),
                                 mc_Lumesh.GetAppPort(u32_Answer, static_cast<uint32_t>(rt_Node.s32_App))}};
  prv_ShowHosts();
}

void TFInterfaceSetup::ListViewLumeshPropertiesClick() { View().SetSelection(ListViewLumeshProperties, -1); }

void TFInterfaceSetup::BtnTcpDirectAdvancedClick() {
  mq_Advanced = !mq_Advanced;
  prv_ShowAdvanced(mq_Advanced);
}

bool TFInterfaceSetup::BitBtn1Click() {
  const C_DialogView &rc_View = View();
  if (rc_View.GetChecked(RadioBtnTCPviaTravik) && (rc_View.GetSelection(ListViewDevices) < 0)) {
    ZELDIALOG::ShowErrorBox("Travik mode: Select a \"Device to Connect to\"!");
    return false;
  }
  if (rc_View.GetChecked(RadioBtnTCPDirect) && !rc_View.GetChecked(CheckBoxCreateListeningSocket) &&
      (rc_View.GetItemCount(ListBoxHostsToConnect) == 0)) {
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
  prv_ControlsToParameters();
  mq_CreateProtocol = rc_View.GetChecked(CBCreateProtocol);
  ms32_ProtocolKind = rc_View.GetSelection(CBProtocolType);
  ms32_TimeStampMode = rc_View.GetSelection(CBTSFormat);
  return true;
}
