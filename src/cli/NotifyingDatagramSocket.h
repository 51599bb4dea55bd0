#pragma once
// A datagram socket that hands its data-ready notifications to whoever owns it, as the UDP
// page's socket hands them to the page.
#include <functional>

#include "platform/net/AsyncSocket.h"

class CNotifyingDatagramSocket : public CAsyncSocket {
public:
    std::function<void()> onReceive;

protected:
    void OnReceive(int nErrorCode) override {
        if (onReceive)
            onReceive();
        CAsyncSocket::OnReceive(nErrorCode);
    }
};
