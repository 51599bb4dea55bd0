#pragma once
// CUdpSocket: the UDP page's datagram socket, bound to the chosen port or to one the system
// chooses. Its data-ready and close notifications go to the page.
#include "platform/net/AsyncSocket.h"

class CUdpPage;

class CUdpSocket : public CAsyncSocket {
public:
    CUdpSocket();
    ~CUdpSocket() override;

    void SetPage(CUdpPage* pPage) { m_pPage = pPage; }

    CUdpPage* m_pPage = nullptr; // not owned

protected:
    // With no page set, both are dropped, the base handlers included.
    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;
    void OnSent(const SentBytes& sent) override;
    void OnSendFailed(int nErrorCode, BOOL bReport) override;
};
