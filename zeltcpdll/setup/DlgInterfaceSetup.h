// TFInterfaceSetup: the interface setup dialog of one channel (mode, gateway login and device,
// TCP hosts and listening socket, UDP hosts and port, identifier ranges and filters, protocol
// file, error boxes), with the gateway server scan and the Lumesh search of the local network.
// The list handlers change the channel's parameter set at once; Cancel puts back the copy
// taken when the dialog opened.
//
// Threads: everything runs on the thread that shows the dialog, the two scans included (they
// block the dialog until they end). Transports of an open channel keep running meanwhile; they
// only read copies of the parameters taken when the channel was opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/Ciniparameters.h"
#include "discovery/Clumesh.h"
#include "setup/form/Cdialogform.h"

class C_CANDLLProtocol;
class TDlgEditHost;
class TDlgEdtIpAdr;
class TDlgMessageRange;

// What the dialog asks of the network: the PC's addresses, the Lumesh search and the gateway
// server's device list. System() does it for real; tests keep their traffic on the loopback.
class C_SetupNetwork {
 public:
  virtual ~C_SetupNetwork() = default;
  // The PC's IP addresses, one per entry.
  virtual std::vector<std::string> GetLocalAddresses();
  // The search on port 5588, answers awaited until none has come for 1500 ms: hs32_OK or
  // hs32_ERR_NO_ANSWER.
  virtual int32_t SearchLumesh(C_Lumesh &orc_Lumesh, int32_t &ors32_Count);
  // The server's device list, one line per device, through a gateway client of its own whose
  // boxes have an empty caption and are shown whatever the channel's setting: hs32_OK or hs32_ERR.
  virtual int32_t ReadDeviceList(const TTravikParameter &orc_Parameter, std::vector<std::string> &orc_Lines);
  static C_SetupNetwork &System();
};

class TFInterfaceSetup : public C_DialogForm {
 public:
  enum : int32_t {
    BitBtn1 = hs32_ID_OK,
    BitBtn2 = hs32_ID_CANCEL,
    // mode
    GroupBox5 = 1000,
    GroupBoxSelectMode,
    RadioBtnTCPviaTravik,
    RadioBtnTCPDirect,
    RadioButtonUDP,
    PCTabs,
    // pages
    TSTravikServer = 1100,
    TSTCPDirect,
    TSUdpConnection,
    TSCommonOptions,
    // TCP via Travik Server
    GroupBoxTravikSetup = 1200,
    GroupBoxServerSettings,
    LabelServerUrl,
    EdtServerUrl,
    LabelServerPort,
    EdtServerPort,
    CheckUseProxy,
    GroupBoxProxySettings,
    LabelProxyIp,
    EdtProxyIp,
    LabelProxyPort,
    EdtProxyPort,
    LabelGroupId,
    EdtGroupId,
    LabelTravikUsername,
    EdtTravikUsername,
    LabelTravikPassword,
    EdtTravikPassword,
    LabelClientId,
    EdtClientId,
    LabelInterfaceId,
    EdtInterfaceId,
    LabelDeviceType,
    EdtDeviceType,
    LabelClientProgram,
    EdtClientProgram,
    BtnGetDevicesTravik,
    ListViewDevices,
    // Direct TCP Connection
    GroupBoxLumesh = 1300,
    BtnLumeshScan,
    TreeViewLumeshDevices,
    ListViewLumeshProperties,
    BtnTcpDirectAdvanced,
    GroupBoxTCPDirect,
    GroupBoxListeningSocket,
    CheckBoxCreateListeningSocket,
    LabelListenPort,
    EdtListenPort,
    MemoIpList,
    GroupBoxHostsToConnect,
    LabelHostsToConnect,
    BtnHostToConnAdd,
    BtnHostToConnEdit,
    BtnHostToConnDelete,
    ListBoxHostsToConnect,
    // UDP Communication
    GroupBoxUdpSettings = 1400,
    LabelUdpListeningPort,
    EdtUdpListeningPort,
    GroupBoxUdpHosts,
    LabelUdpHosts,
    ListBoxUdpHostsToConn,
    BtnUdpHostsToConnAdd,
    BtnUdpHostsToConnEdt,
    BtnUdpHostsToConnDel,
    // Common Options
    GroupBoxProtocolFile = 1500,
    CBCreateProtocol,
    CBProtocolType,
    LabelTSFormat,
    CBTSFormat,
    GroupBoxErrorMessages,
    CBErrorMessagesEnabled,
    GroupBoxRxIDs,
    CheckBoxRxFiltersLocal,
    CheckBoxRxFiltersRemote,
    LabelRxIDs,
    LBRXIDs,
    BAll,
    BAdd,
    BEdit,
    BDelete
  };

  // The Lumesh tree is given at most this many nodes of devices and applications (more than
  // any real network has); when answers are left out, a last node says so.
  static constexpr uint32_t hu32_LUMESH_MAX_NODES = 4096U;
  static constexpr const char *hpcn_LUMESH_MORE_NODE = "... (more found than can be shown)";

  // Widths of the Lumesh group in the simple and in the advanced view.
  static constexpr int32_t hs32_LUMESH_WIDTH_SIMPLE = 270;
  static constexpr int32_t hs32_LUMESH_WIDTH_ADVANCED = 485;

  // Takes the PC's addresses; the dialog opens in the simple view.
  TFInterfaceSetup(C_DialogRunner &orc_Runner, C_SetupNetwork &orc_Network);

  // The caption of GroupBox5.
  void SetChannelCaption(const std::string &orc_Caption) { mc_ChannelCaption = orc_Caption; }

  // Shows the dialog for channel ou8_Channel (below the number of parameter sets) and returns
  // its modal result. OK: the parameter set, the error-boxes flag and the writer's settings
  // hold the dialog's values. Otherwise everything is as before. opc_Protocol may be null.
  int32_t Execute(T_IniParameters &orc_Parameters, C_CANDLLProtocol *const opc_Protocol, const uint8_t ou8_Channel);

  const T_DialogLayout &GetLayout() const override;
  void OnEvent(int32_t os32_Control, e_DialogEvent oe_Event) override;
  bool SwallowsKeys(const int32_t os32_Control) const override { return os32_Control == ListViewLumeshProperties; }
  bool OkPressed() override { return BitBtn1Click(); }

  // A device line of the gateway server as a row: id before the first blank, name after it.
  static void SplitDeviceLine(const std::string &orc_Line, std::string &orc_ID, std::string &orc_Name);

 protected:
  void FormShow() override;

 private:
  struct T_DeviceRow {
    std::string c_ID;
    std::string c_Name;
  };
  struct T_LumeshNode {
    int32_t s32_Answer;
    int32_t s32_App;  // -1: the device itself
  };

  T_IniParameterSet &prv_Set() const;
  void prv_ParametersToControls();
  void prv_ControlsToParameters();
  // The gateway fields: the controls that show them, both ways.
  void prv_GatewayToControls(const TTravikParameter &orc_Gateway);
  TTravikParameter prv_GatewayFromControls() const;
  void prv_ShowRanges();
  void prv_ShowHosts();
  void prv_ShowUdpHosts();
  void prv_EnableTcpDirect(bool oq_Enable);
  void prv_EnableTravik(bool oq_Enable);
  void prv_EnableUdp(bool oq_Enable);
  void prv_ShowAdvanced(bool oq_Advanced);
  void prv_Enable(const std::vector<int32_t> &orc_Controls, bool oq_Enable);
  // The entry of the list box's selected line, or null after the box that asks for one.
  template <typename T>
  T *prv_Selected(int32_t os32_List, std::vector<T> &orc_Entries);
  // Removes the entry of the selected line (the entries after it move up).
  template <typename T>
  bool prv_DeleteSelected(int32_t os32_List, std::vector<T> &orc_Entries);

  // A list of the channel's settings that a list box shows, one line per entry, with Add, Edit
  // and Delete buttons; an entry is edited in a modal dialog of type T_Dialog.
  template <typename T_Entry, typename T_Dialog>
  struct T_ListEditor {
    int32_t s32_List;                                     // the list box
    std::vector<T_Entry> T_IniParameterSet::*pc_Entries;  // the list
    void (TFInterfaceSetup::*pr_Show)();                  // refills the list box
    T_Entry t_New;                                        // what Add starts from
    void (*pr_ToDialog)(T_Dialog &orc_Dialog, const T_Entry &orc_Entry);
    T_Entry (*pr_FromDialog)(const TFInterfaceSetup &orc_Form, const T_Dialog &orc_Dialog);  // after OK
    // Null, or a check before Add and after Edit's selection: false ends the action there.
    bool (*pr_Check)(const TFInterfaceSetup &orc_Form);
  };
  // Add refills the list box after OK or Cancel; Edit after a selection; Delete after a deletion.
  template <typename T_Entry, typename T_Dialog>
  void prv_AddEntry(const T_ListEditor<T_Entry, T_Dialog> &orc_List);
  template <typename T_Entry, typename T_Dialog>
  void prv_EditEntry(const T_ListEditor<T_Entry, T_Dialog> &orc_List);
  template <typename T_Entry, typename T_Dialog>
  void prv_DeleteEntry(const T_ListEditor<T_Entry, T_Dialog> &orc_List);
  static const T_ListEditor<T_MessageRange, TDlgMessageRange> &RangeList();
  static const T_ListEditor<T_Host, TDlgEditHost> &TcpHostList();
  static const T_ListEditor<T_Host, TDlgEdtIpAdr> &UdpHostList();
  // True when every port field of the list holds an integer; else the box of the first that does not.
  bool prv_PortsAreNumbers(const std::vector<int32_t> &orc_Fields) const;
  uint16_t prv_Port(int32_t os32_Control) const;
  // What the tree's node os32_Node stands for (nodes the view did not add are left out).
  void prv_KeepLumeshNode(int32_t os32_Node, const T_LumeshNode &orc_Node);
  // The tree of the os32_Answers answers of the search.
  void prv_FillLumeshTree(int32_t os32_Answers);
  // The device or application of the selected node; null without one.
  const T_LumeshNode *prv_SelectedLumeshNode() const;

  void RadioBtnTCPDirectClick();
  void RadioBtnTCPviaTravikClick();
  void RadioButtonUDPClick();
  void CheckUseProxyClick();
  void CheckBoxCreateListeningSocketClick();
  void BAllClick();
  void BAddClick();
  void BEditClick();
  void BDeleteClick();
  void BtnHostToConnAddClick();
  void BtnHostToConnEditClick();
  void BtnHostToConnDeleteClick();
  void BtnUdpHostsToConnAddClick();
  void BtnUdpHostsToConnEdtClick();
  void BtnUdpHostsToConnDelClick();
  void BtnGetDevicesTravikClick();
  void BtnLumeshScanClick();
  void TreeViewLumeshDevicesClick();
  void TreeViewLumeshDevicesDblClick();
  void ListViewLumeshPropertiesClick();
  void BtnTcpDirectAdvancedClick();
  bool BitBtn1Click();

  C_DialogRunner &mrc_Runner;
  C_SetupNetwork &mrc_Network;
  C_Lumesh mc_Lumesh;
  std::vector<std::string> mc_LocalAddresses;
  std::string mc_ChannelCaption;
  bool mq_Advanced = false;

  // While Execute runs.
  T_IniParameters *mpc_Parameters = nullptr;
  C_CANDLLProtocol *mpc_Protocol = nullptr;
  uint8_t mu8_Channel = 0U;
  std::vector<T_DeviceRow> mc_Devices;       // the rows of ListViewDevices, in their order
  std::vector<T_LumeshNode> mc_LumeshNodes;  // the nodes of the tree, by node number
  // The protocol-file settings taken with OK (-1: nothing selected, left as it is).
  bool mq_CreateProtocol = false;
  int32_t ms32_ProtocolKind = -1;
  int32_t ms32_TimeStampMode = -1;
};
