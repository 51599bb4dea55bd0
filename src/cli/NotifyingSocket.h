#pragma once
// A blocking stream socket that hands its notifications to whoever owns it, as the page's
// socket classes hand theirs to the page.
#include <functional>

#include "platform/net/Socket.h"

class CNotifyingSocket : public CSocket {
public:
    std::function<void()> onReceive;
    std::function<void()> onAccept;
    std::function<void(int nErrorCode)> onClose;
    std::function<void(const SentBytes&)> onSent;
    std::function<void(int nErrorCode)> onSendFailed;

protected:
    void OnReceive(int nErrorCode) override {
        if (onReceive)
            onReceive();
        CSocket::OnReceive(nErrorCode);
    }
    void OnAccept(int nErrorCode) override {
        if (onAccept)
            onAccept();
        CSocket::OnAccept(nErrorCode);
    }
    void OnClose(int nErrorCode) override {
        if (onClose)
            onClose(nErrorCode);
        else
            CSocket::OnClose(nErrorCode);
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
