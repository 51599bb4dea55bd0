#pragma once
// CListenAddressDlg: the small box of the Send menu's Listen address... (IDD_LISTEN_ADDRESS)
// for the page shown: where its TCP server listens or its UDP socket binds, and on the UDP page
// the broadcast and multicast options (shown disabled for the TCP page). OK takes the choices
// only when they can be tried (an address or group that is not a literal, a TTL out of range
// are said in a box, which stays open on the field to mend); whether the machine has the
// address is known when the page next listens or binds. Typing into the One address box
// chooses One address, so the address typed is the one taken.
#include "platform/dialogs/Dialog.h"
#include "platform/net/BindOptions.h"

class CListenAddressDlg : public CDialog {
public:
    // datagram: the page is the UDP page, whose datagram options are offered too.
    CListenAddressDlg(const BindOptions& options, bool datagram, CWnd* pParent = nullptr);

    // The choices as the box holds them (after OK: as taken).
    BindOptions Options() const;

    int m_nScope = 0;
    CString m_address;
    int m_bBroadcast = FALSE;
    CString m_group;
    CString m_interface;
    int m_nHops = 0;
    int m_bMulticastLoop = FALSE;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    // Typing an address into the One address box chooses One address.
    void OnAddressChange();

    DECLARE_MESSAGE_MAP()

private:
    // The control to mend for a refusal of the options.
    int FieldOf(const BindOptions& options) const;

    const bool m_datagram;
};
