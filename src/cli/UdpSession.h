#pragma once
// A run as the UDP page: bound and waiting (state 1) or sending direct (state 2); every
// datagram read makes its sender the target of sends and echoes.
#include "cli/NotifyingDatagramSocket.h"
#include "cli/Session.h"
#include "common/PageState.h"
#include "common/PageTexts.h"
#include "platform/core/String.h"

class CUdpSession : public CSession {
public:
    explicit CUdpSession(const CliOptions& options);
    ~CUdpSession() override;

protected:
    void Open() override;
    void CloseSockets() override;
    bool CanSend() const override { return m_nState == kUdpTalking; }
    bool SendOnce(const std::vector<unsigned char>& bytes, unsigned marks, int& lastError) override;
    int QueuedSendCount() const override { return m_socket.GetQueuedSendCount(); }
    const char* SendFailureText() const override { return kTextUdpSendError; }
    long long LastReceiveTicks() const override { return m_socket.GetLastReceiveTicks(); }
    std::size_t FilePieceSize() const override;
    std::size_t StdinBlockSize() const override;
    std::string MoreStats() const override;

private:
    void OnReceive();
    // Queues one datagram; false with the reason when the socket refused it.
    bool SendDatagram(const unsigned char* bytes, int count, unsigned marks, int& lastError);
    std::string PeerLabel() const;

    CNotifyingDatagramSocket m_socket;
    int m_nState = 0;
    CString m_peerIp;
    UINT m_nPeerPort = 0;
    long long m_datagramsSent = 0; // the system took them, echoes included
    long long m_datagramsReceived = 0;
};
