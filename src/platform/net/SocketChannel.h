#pragma once
// Platform-internal: the notifier engine under CAsyncSocket, apart from the socket's public
// API. One channel per open handle; it turns the handle's readiness into the owner's On*
// notifications.
#include <sys/socket.h>

#include <QSocketNotifier>
#include <array>
#include <cstddef>
#include <memory>

#include "platform/net/WinSock.h"

class CAsyncSocket;
class ArrivalWatch;

enum class Watch { Read, Write, Oob };
constexpr std::size_t kWatchCount = 3;

// A socket handle with its notifiers. Each notifier is switched off when it fires and is
// switched on again only by the call that Windows Sockets re-enables the event with, which
// turns the level-triggered readiness of poll into one notification per event.
class SocketChannel {
public:
    enum class Phase { Bound, Connecting, Connected, Listening, PeerClosed };

    SocketChannel(CAsyncSocket& owner, int fd, int type, long events);
    ~SocketChannel();
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    static SocketChannel* Find(SOCKET s);

    int Fd() const { return m_fd; }
    long Events() const { return m_events; }
    bool IsStream() const { return m_type == SOCK_STREAM; }

    void StartConnecting();
    void BecomeConnected();
    void BecomeListening();
    // The calls that re-enable an event, as named in the class comment.
    void RearmRead();
    void RearmOob();
    void RearmAccept();
    void ArmWrite();

private:
    // Deferred deliveries hold this, not the channel: it tells them whether the channel still
    // exists, and its key addresses stay unique while any delivery is pending.
    struct Life {
        SocketChannel* channel;
        std::array<char, kWatchCount> keys;
    };

    void MakeNotifier(Watch watch, QSocketNotifier::Type type, int fd);
    void WatchArrivals();
    void DeliverLater(Watch watch);
    void Enable(Watch watch, bool on);
    void Fired(Watch watch);
    void Deliver(Watch watch);
    void DeliverReadable();
    void DeliverWaiting(long event);
    void DeliverStreamReadable();
    void DeliverWritable();
    void DeliverConnectResult();
    bool Wants(long event) const { return (m_events & event) != 0; }

    CAsyncSocket& m_owner;
    int m_fd;
    int m_type;
    long m_events;
    Phase m_phase = Phase::Bound;
    bool m_writeArmed = false;
    std::shared_ptr<Life> m_life;
    std::unique_ptr<ArrivalWatch> m_arrivals;
    std::array<std::unique_ptr<QSocketNotifier>, kWatchCount> m_notifiers;
};
