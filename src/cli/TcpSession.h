#pragma once
// A run as the TCP page: a client connection (state 1), or a server that listens (state 2)
// and serves one client at a time (state 3).
#include "cli/NotifyingSocket.h"
#include "cli/Session.h"
#include "common/PageState.h"
#include "common/PageTexts.h"

class CTcpSession : public CSession {
public:
    explicit CTcpSession(const CliOptions& options);
    ~CTcpSession() override;

protected:
    void Open() override;
    void CloseSockets() override;
    bool CanSend() const override { return TcpStateConnected(m_nState); }
    bool SendOnce(const std::vector<unsigned char>& bytes, unsigned marks, int& lastError) override;
    int QueuedSendCount() const override { return m_data.GetQueuedSendCount(); }
    const char* SendFailureText() const override { return kTextTcpSendWrong; }
    long long LastReceiveTicks() const override { return m_data.GetLastReceiveTicks(); }
    std::size_t FilePieceSize() const override;
    std::size_t StdinBlockSize() const override { return FilePieceSize(); }
    void SendsEnded() override;

private:
    void Connect();
    void Listen();
    void OnAccept();
    void OnReceive();
    void OnClose(int nErrorCode);
    std::string PeerLabel();

    CNotifyingSocket m_data;
    CNotifyingSocket m_listen;
    int m_nState = 0;
};
