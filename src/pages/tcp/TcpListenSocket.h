#pragma once
// CTcpListenSocket: the TCP page's listening socket of server mode. A waiting client is
// announced to the page; the closing of the listening socket is not.
#include "platform/net/Socket.h"

class CTcpPage;

class CTcpListenSocket : public CSocket {
public:
    CTcpListenSocket();
    ~CTcpListenSocket() override;

    void SetPage(CTcpPage* pPage) { m_pPage = pPage; }

    CTcpPage* m_pPage = nullptr; // not owned

protected:
    // With no page set, dropped, the base handler included.
    void OnAccept(int nErrorCode) override;
    void OnClose(int nErrorCode) override;
};
