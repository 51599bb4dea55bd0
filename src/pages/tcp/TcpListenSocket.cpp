/*
 * Passes a waiting client's notification to the page, which accepts it or leaves it queued, before
 * the base handler runs.
 */
#include "pages/tcp/TcpListenSocket.h"

#include "pages/tcp/TcpPage.h"

CTcpListenSocket::CTcpListenSocket() = default;

CTcpListenSocket::~CTcpListenSocket() = default;

void CTcpListenSocket::OnAccept(int nErrorCode) {
    if (m_pPage == nullptr)
        return;
    m_pPage->OnSocketAccept();
    CSocket::OnAccept(nErrorCode);
}

void CTcpListenSocket::OnClose(int nErrorCode) {
    CSocket::OnClose(nErrorCode);
}
