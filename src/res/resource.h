#pragma once
// Resource and control ids of the program.

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_TCP_PAGE = 130;
inline constexpr int IDD_UDP_PAGE = 131;
inline constexpr int IDD_MESSAGE_NAME = 132;
inline constexpr int IDD_MANAGE_MESSAGES = 133;
inline constexpr int IDD_MESSAGE_EDIT = 134;

inline constexpr int IDD_LISTEN_ADDRESS = 135;

// Menu, accelerators, tool bar, icon and template string of the main frame.
inline constexpr int IDR_MAINFRAME = 128;

// Controls of both test pages; the pages give the same roles the same numbers.
inline constexpr int IDC_CLIENT = 1000; // TCP: mode 0
inline constexpr int IDC_SERVER = 1001; // TCP: mode 1
inline constexpr int IDC_REMOTE_HOST = 1002;
inline constexpr int IDC_PORT = 1003;
inline constexpr int IDC_CONNECT = 1004;       // TCP: Connect / Listen / Stop; UDP: Start
inline constexpr int IDC_CLOSE_CONNECT = 1005; // TCP: Close Connect; UDP: Stop
inline constexpr int IDC_SEND_DATA = 1006;
inline constexpr int IDC_SEND = 1008;
inline constexpr int IDC_INTERVAL = 1009;
inline constexpr int IDC_LOG = 1010;
inline constexpr int IDC_HEX_VIEW = 1012;
inline constexpr int IDC_TO_FILE = 1013;
inline constexpr int IDC_RXTX = 1014;
inline constexpr int IDC_CLEAR = 1015;
inline constexpr int IDC_REMOTE_HOST_LABEL = 1016;
inline constexpr int IDC_PEER = 1017;
inline constexpr int IDC_STATUS = 1018;
inline constexpr int IDC_TIME = 1019;
inline constexpr int IDC_AUTOACK = 1020;
inline constexpr int IDC_NO_VIEW = 1021;
inline constexpr int IDC_BIND = 1022; // UDP: mode 0
inline constexpr int IDC_AUTO = 1023;
inline constexpr int IDC_HEX_SEND = 1027;
inline constexpr int IDC_SEND_DIRECT = 1029; // UDP: mode 1
inline constexpr int IDC_STATIC = -1;

// The About box.
inline constexpr int IDC_LINK_MAIL = 1024;
inline constexpr int IDC_LINK_WEB = 1025;

// The name box of a saved message.
inline constexpr int IDC_MESSAGE_NAME = 1040;

// The manage dialog of the saved messages.
inline constexpr int IDC_MESSAGES_SEARCH = 1041;
inline constexpr int IDC_MESSAGES_LIST = 1042;
inline constexpr int IDC_MESSAGES_RENAME = 1043;
inline constexpr int IDC_MESSAGES_EDIT = 1044;
inline constexpr int IDC_MESSAGES_DELETE = 1045;
inline constexpr int IDC_MESSAGES_UP = 1046;
inline constexpr int IDC_MESSAGES_DOWN = 1047;
inline constexpr int IDC_MESSAGES_IMPORT = 1048;
inline constexpr int IDC_MESSAGES_EXPORT = 1049;
inline constexpr int IDC_MESSAGES_SHOWN = 1050;

// The edit box of a saved message: its text and how it is sent.
inline constexpr int IDC_MESSAGE_TEXT = 1051;
inline constexpr int IDC_MESSAGE_HEX = 1052;
inline constexpr int IDC_MESSAGE_LINE_END_NONE = 1053; // then CR, LF, CR LF, in LineEnd's order
inline constexpr int IDC_MESSAGE_LINE_END_CR = 1054;
inline constexpr int IDC_MESSAGE_LINE_END_LF = 1055;
inline constexpr int IDC_MESSAGE_LINE_END_CRLF = 1056;
inline constexpr int IDC_MESSAGE_ESCAPES = 1057;

// The listen address box of a page (Send menu, Listen address...): the four choices in their
// order (a radio group), the address, and the UDP page's broadcast and multicast options.
inline constexpr int IDC_LISTEN_ALL_IPV4 = 1070;
inline constexpr int IDC_LISTEN_ALL = 1071;
inline constexpr int IDC_LISTEN_LOOPBACK = 1072;
inline constexpr int IDC_LISTEN_ADDRESS = 1073;
inline constexpr int IDC_LISTEN_ADDRESS_TEXT = 1074;
inline constexpr int IDC_UDP_OPTIONS = 1075;
inline constexpr int IDC_UDP_BROADCAST = 1076;
inline constexpr int IDC_MULTICAST_GROUP_LABEL = 1077;
inline constexpr int IDC_MULTICAST_GROUP = 1078;
inline constexpr int IDC_MULTICAST_INTERFACE_LABEL = 1079;
inline constexpr int IDC_MULTICAST_INTERFACE = 1080;
inline constexpr int IDC_MULTICAST_TTL_LABEL = 1081;
inline constexpr int IDC_MULTICAST_TTL = 1082;
inline constexpr int IDC_MULTICAST_LOOP = 1083;

// Strings of the program's own (the framework's are named in platform/docview/CommandIds.h).
inline constexpr int IDS_SOCKETS_INIT_FAILED = 104;

// Commands of the Log menu.
inline constexpr unsigned ID_LOG_TIMESTAMPS = 32771;
inline constexpr unsigned ID_LOG_SENT_DATA = 32772;
inline constexpr unsigned ID_LOG_EVENTS = 32773;
inline constexpr unsigned ID_LOG_ENCODING_UTF8 = 32774;
inline constexpr unsigned ID_LOG_ENCODING_GBK = 32775;
inline constexpr unsigned ID_LOG_ENCODING_LATIN1 = 32776;
inline constexpr unsigned ID_LOG_SAVE_AS = 32777;
inline constexpr unsigned ID_LOG_CAPTURE = 32778;
inline constexpr unsigned ID_LOG_FAILURE_REASONS = 32786;
inline constexpr unsigned ID_LOG_HEX_DUMP = 32787;
inline constexpr unsigned ID_LOG_GROW_WITH_WINDOW = 32788;

// Commands of the Send menu.
inline constexpr unsigned ID_SEND_LINE_END_NONE = 32779;
inline constexpr unsigned ID_SEND_LINE_END_CR = 32780;
inline constexpr unsigned ID_SEND_LINE_END_LF = 32781;
inline constexpr unsigned ID_SEND_LINE_END_CRLF = 32782;
inline constexpr unsigned ID_SEND_ESCAPES = 32783;
inline constexpr unsigned ID_SEND_AUTO_SENDS_BOX = 32784;
inline constexpr unsigned ID_SEND_ENTER_SENDS = 32785;
inline constexpr unsigned ID_SEND_LISTEN_ADDRESS = 32797;
inline constexpr unsigned ID_SEND_BOTH_FAMILIES = 32796;

// Commands of the Messages menu: Save send box as..., the item shown when there is no saved
// message, More... (shown after the items when there are more of them), the separator after the
// items, Manage messages..., and the saved messages in their order, the first kMessagesInMenu
// of them.
inline constexpr unsigned ID_MESSAGES_SAVE_AS = 32789;
inline constexpr unsigned ID_MESSAGES_NONE = 32790;
inline constexpr unsigned ID_MESSAGES_MORE = 32791;
inline constexpr unsigned ID_MESSAGES_ITEMS_END = 32792;
inline constexpr unsigned ID_MESSAGES_MANAGE = 32793;
inline constexpr unsigned kMessagesInMenu = 30;
inline constexpr unsigned ID_MESSAGE_FIRST = 32800;
inline constexpr unsigned ID_MESSAGE_LAST = ID_MESSAGE_FIRST + kMessagesInMenu - 1;
