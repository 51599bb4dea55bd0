#pragma once
// CTcpDataSocket: the TCP page's connection socket, the client connection or the connection
// accepted from a client. Its data-ready and close notifications go to the page.
#include "platform/net/Socket.h"

class CTcpPage;

class CTcpDataSocket : public CSocket {
public:
    CTcpDataSocket();
    ~CTcpDataSocket() override;

    void SetPage(CTcpPage* pPage) { m_pPage = pPage; }

    CTcpPage* m_pPage = nullptr; // not owned

protected:
    // With no page set, both are dropped, the base handlers included.
    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;
    void OnSent(const SentBytes& sent) override;
    void OnSendFailed(int nErrorCode, BOOL bReport) override;
};
