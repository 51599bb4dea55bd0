#pragma once
// A datagram socket that hands its data-ready notifications to whoever owns it, as the UDP
// page's socket hands them to the page.
#include <functional>

#include "platform/net/AsyncSocket.h"

class CNotifyingDatagramSocket : public CAsyncSocket {
public:
    std::function<void()> onReceive;
    std::function<void(const SentBytes&)> onSent;
    std::function<void(int nErrorCode)> onSendFailed;

protected:
    void OnReceive(int nErrorCode) override {
        if (onReceive)
            onReceive();
        CAsyncSocket::OnReceive(nErrorCode);
    }
    void OnSent(const SentBytes& sent) override {
        if (onSent)
            onSent(sent);
    }
    void OnSendFailed(int nErrorCode, BOOL) override {
        if (onSendFailed)
            onSendFailed(nErrorCode);
    }
};
