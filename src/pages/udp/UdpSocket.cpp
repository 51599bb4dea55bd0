#include "pages/udp/UdpSocket.h"

#include "common/PageTexts.h"
#include "pages/udp/UdpPage.h"

CUdpSocket::CUdpSocket() = default;

CUdpSocket::~CUdpSocket() = default;

void CUdpSocket::OnReceive(int nErrorCode) {
    if (m_pPage == nullptr)
        return;
    m_pPage->OnSocketReceive();
    CAsyncSocket::OnReceive(nErrorCode);
}

void CUdpSocket::OnClose(int nErrorCode) {
    if (m_pPage == nullptr)
        return;
    // The page closes this socket; the base handler touches nothing of it.
    m_pPage->OnSocketClose();
    CAsyncSocket::OnClose(nErrorCode);
}

void CUdpSocket::OnSent(const SentBytes& sent) {
    if (m_pPage != nullptr)
        m_pPage->m_core.Sent(sent);
}

void CUdpSocket::OnSendFailed(int nErrorCode, BOOL bReport) {
    if (m_pPage != nullptr)
        m_pPage->m_core.SendFailed(bReport != FALSE, kTextUdpSendError, nErrorCode);
}
