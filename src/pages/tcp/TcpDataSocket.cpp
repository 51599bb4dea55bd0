#include "pages/tcp/TcpDataSocket.h"

#include "common/PageTexts.h"
#include "pages/tcp/TcpPage.h"

CTcpDataSocket::CTcpDataSocket() = default;

CTcpDataSocket::~CTcpDataSocket() = default;

void CTcpDataSocket::OnReceive(int nErrorCode) {
    if (m_pPage == nullptr)
        return;
    m_pPage->OnSocketReceive(this);
    CSocket::OnReceive(nErrorCode);
}

void CTcpDataSocket::OnClose(int nErrorCode) {
    if (m_pPage == nullptr)
        return;
    // The page closes this socket; the base handler touches nothing of it.
    m_pPage->OnSocketClose(this);
    CSocket::OnClose(nErrorCode);
}

void CTcpDataSocket::OnSent(const SentBytes& sent) {
    if (m_pPage != nullptr)
        m_pPage->m_core.Sent(sent);
}

void CTcpDataSocket::OnSendFailed(int nErrorCode, BOOL bReport) {
    if (m_pPage != nullptr)
        m_pPage->m_core.SendFailed(bReport != FALSE, kTextTcpSendWrong, nErrorCode);
}
