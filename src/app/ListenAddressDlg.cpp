/*
 * Edits a page's bind options as plain members that the controls can be exchanged with. The
 * constructor spreads a BindOptions over them, DoDataExchange carries them to and from the
 * controls, and Options() gathers them into a BindOptions again. OnOK runs the chain in that
 * order, asks BindOptionsRefusal about the result, and either closes the box or moves the focus to
 * the control FieldOf names. Nothing is stored here: the caller reads Options() after IDOK.
 */
#include "app/ListenAddressDlg.h"

#include <string>

#include "platform/desktop/MessageBox.h"
#include "platform/dialogs/DataExchange.h"
#include "res/resource.h"

namespace {
// The UDP page's controls, disabled in the TCP page's box.
constexpr int kDatagramControls[] = {
    IDC_UDP_OPTIONS,
    IDC_UDP_BROADCAST,
    IDC_MULTICAST_GROUP_LABEL,
    IDC_MULTICAST_GROUP,
    IDC_MULTICAST_INTERFACE_LABEL,
    IDC_MULTICAST_INTERFACE,
    IDC_MULTICAST_TTL_LABEL,
    IDC_MULTICAST_TTL,
    IDC_MULTICAST_LOOP,
};
// Longest text of an address, a group or an interface.
constexpr int kLongestAddress = 64;

// Blanks around a typed address are not part of it.
std::string Trimmed(const CString& text) {
    const std::string& s = text.Str();
    const std::size_t first = s.find_first_not_of(" \t");
    // Empty or all blanks: npos as the start would make substr throw.
    if (first == std::string::npos)
        return {};
    // For "  ::1 " first is 2 and the last kept place is 4, so 4 - 2 + 1 = 3 characters are taken.
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}
} // namespace

BEGIN_MESSAGE_MAP(CListenAddressDlg, CDialog)
ON_CONTROL(EN_CHANGE, IDC_LISTEN_ADDRESS_TEXT, &CListenAddressDlg::OnAddressChange)
END_MESSAGE_MAP()

CListenAddressDlg::CListenAddressDlg(const BindOptions& options, bool datagram, CWnd* pParent)
    : CDialog(IDD_LISTEN_ADDRESS, pParent), m_nScope(static_cast<int>(options.scope)),
      m_address(options.address.c_str()), m_bBroadcast(options.broadcast ? TRUE : FALSE),
      m_group(options.group.c_str()), m_interface(options.interface.c_str()), m_nHops(options.hops),
      m_bMulticastLoop(options.multicastLoop ? TRUE : FALSE), m_datagram(datagram) {}

BOOL CListenAddressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_datagram ? "Listen address: UDP page" : "Listen address: TCP page");
    if (!m_datagram) {
        // Disabled, not emptied: the exchange still reads these controls, so the datagram options
        // handed in come back out of Options() for a TCP page too.
        for (int id : kDatagramControls)
            if (CWnd* control = GetDlgItem(id))
                control->EnableWindow(FALSE);
    }
    return TRUE;
}

void CListenAddressDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The member is the button's place in its group, counted from this first one, and the
    // constructor fills it from the scope's number; the order of the buttons must therefore match
    // the numbers of BindScope.
    DDX_Radio(pDX, IDC_LISTEN_ALL_IPV4, m_nScope);
    DDX_Text(pDX, IDC_LISTEN_ADDRESS_TEXT, m_address);
    DDV_MaxChars(pDX, m_address, kLongestAddress);
    DDX_Check(pDX, IDC_UDP_BROADCAST, m_bBroadcast);
    DDX_Text(pDX, IDC_MULTICAST_GROUP, m_group);
    DDV_MaxChars(pDX, m_group, kLongestAddress);
    DDX_Text(pDX, IDC_MULTICAST_INTERFACE, m_interface);
    DDV_MaxChars(pDX, m_interface, kLongestAddress);
    DDX_Text(pDX, IDC_MULTICAST_TTL, m_nHops);
    DDX_Check(pDX, IDC_MULTICAST_LOOP, m_bMulticastLoop);
}

// Only what the user types: the text put in by the box as it opens leaves the choice read from
// the profile, and emptying the box leaves the choice as it is.
void CListenAddressDlg::OnAddressChange() {
    CWnd* box = GetDlgItem(IDC_LISTEN_ADDRESS_TEXT);
    if (box == nullptr || CWnd::GetFocus() != box || box->GetWindowTextLength() == 0)
        return;
    // Only the buttons change here; m_nScope follows when OnOK calls UpdateData.
    CheckRadioButton(IDC_LISTEN_ALL_IPV4, IDC_LISTEN_ADDRESS, IDC_LISTEN_ADDRESS);
}

BindOptions CListenAddressDlg::Options() const {
    BindOptions options;
    options.scope = BindScopeFromNumber(m_nScope);
    options.address = Trimmed(m_address);
    // An address left in the box while another scope is chosen is dropped, so it is neither
    // checked nor handed on.
    if (options.scope != BindScope::Address)
        options.address.clear();
    options.broadcast = m_bBroadcast != FALSE;
    options.group = Trimmed(m_group);
    options.interface = Trimmed(m_interface);
    options.hops = m_nHops;
    options.multicastLoop = m_bMulticastLoop != FALSE;
    return options;
}

// Finds the field by asking again with parts taken out. What is still refused without a group and
// with hops 0 is put down to the address box; if putting the group back brings a refusal, it is
// the group; what remains is the TTL. The options must have been refused already: for acceptable
// ones the answer would be the TTL box as well.
int CListenAddressDlg::FieldOf(const BindOptions& options) const {
    BindOptions alone = options;
    alone.group.clear();
    alone.hops = 0;
    if (!BindOptionsRefusal(alone).empty())
        return IDC_LISTEN_ADDRESS_TEXT;
    alone.group = options.group;
    return BindOptionsRefusal(alone).empty() ? IDC_MULTICAST_TTL : IDC_MULTICAST_GROUP;
}

void CListenAddressDlg::OnOK() {
    // FALSE means that the exchange or a length check failed; the box stays open.
    if (!UpdateData(TRUE))
        return;
    const BindOptions options = Options();
    const std::string why = BindOptionsRefusal(options);
    if (why.empty()) {
        EndDialog(IDOK);
        return;
    }
    AfxMessageBox(why.c_str());
    if (CWnd* box = GetDlgItem(FieldOf(options))) {
        box->SetFocus();
        // Selects the whole text, so that typing replaces it.
        box->SendMessage(EM_SETSEL, 0, -1);
    }
}
