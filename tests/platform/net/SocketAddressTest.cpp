// SocketAddress: the literals a user types, the texts peers are shown with, and the round trip
// through the system's sockaddr.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "platform/net/SocketAddress.h"

namespace {

// Checks SocketAddress as a plain value, without opening a socket: literals are parsed, shown as
// text, converted to and from the system's sockaddr, and classified. A table drives the accepted
// literals, and loops cover the refused ones. Parsing reports failure as an empty optional, so
// tests dereference directly only where the literal is known to be good. Texts with a scope expect
// interface 1 to be named lo, as on Linux.
struct LiteralCase {
    const char* text;
    // The family of the stored value, which can differ from what the text suggests: a mapped
    // address is shown as IPv4 but stays IPv6.
    SocketAddress::Family family;
    const char* shown; // AddressText of the parsed address
};

class SocketAddressLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(SocketAddressLiteralTest, ParsesAndShowsTheAddress) {
    const LiteralCase& c = GetParam();
    const auto address = SocketAddress::Parse(c.text);
    // Must stop the test on failure, since the lines below dereference the optional.
    ASSERT_TRUE(address.has_value()) << c.text;
    EXPECT_EQ(address->GetFamily(), c.family);
    EXPECT_EQ(address->AddressText(), c.shown);
    EXPECT_EQ(address->Port(), 0);
}

// Besides plain forms, the cases cover normalised text (2001:DB8:0:0::1 becomes 2001:db8::1) and a
// scope given by number or by name, both shown by name.
INSTANTIATE_TEST_SUITE_P(
    Literals, SocketAddressLiteralTest,
    ::testing::Values(LiteralCase{"127.0.0.1", SocketAddress::Family::Ipv4, "127.0.0.1"},
                      LiteralCase{"0.0.0.0", SocketAddress::Family::Ipv4, "0.0.0.0"},
                      LiteralCase{"::1", SocketAddress::Family::Ipv6, "::1"},
                      LiteralCase{"[::1]", SocketAddress::Family::Ipv6, "::1"},
                      LiteralCase{"::", SocketAddress::Family::Ipv6, "::"},
                      LiteralCase{"2001:DB8:0:0::1", SocketAddress::Family::Ipv6, "2001:db8::1"},
                      LiteralCase{"fe80::1%1", SocketAddress::Family::Ipv6, "fe80::1%lo"},
                      LiteralCase{"[fe80::1%lo]", SocketAddress::Family::Ipv6, "fe80::1%lo"},
                      // Shown as the IPv4 address it stands for; the value stays IPv6.
                      LiteralCase{"::ffff:10.1.2.3", SocketAddress::Family::Ipv6, "10.1.2.3"}));

// The refusals include unbalanced brackets, brackets around IPv4, a port, an octet above 255, and
// a scope that is empty or names no interface. Names are refused too, which lets a caller tell a
// literal from a name to look up.
TEST(SocketAddressTest, RefusesWhatIsNotANumericAddress) {
    for (const char* text :
         {"", "localhost", "peer.test", "1.2.3", "256.1.1.1", "::1:", "[::1", "::1]", "1.2.3.4:80",
          "[::1]:80", "fe80::1%", "fe80::1%no-such-if0", "::g", "[127.0.0.1]"})
        EXPECT_FALSE(SocketAddress::Parse(text).has_value()) << text;
}

TEST(SocketAddressTest, ParsesAnAddressWithItsPort) {
    const auto v4 = SocketAddress::ParseWithPort("127.0.0.1:8080");
    ASSERT_TRUE(v4.has_value());
    EXPECT_EQ(v4->EndpointText(), "127.0.0.1:8080");
    // 65535 is the highest port that fits in 16 bits; 65536 is among the refusals below.
    const auto v6 = SocketAddress::ParseWithPort("[::1]:65535");
    ASSERT_TRUE(v6.has_value());
    EXPECT_EQ(v6->Port(), 65535);
    EXPECT_EQ(v6->EndpointText(), "[::1]:65535");
    // "::1:80" is itself a complete IPv6 address whose last group is 80, so without brackets no
    // port can be told apart from it.
    for (const char* text : {"::1:80", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "[::1]80",
                             "[::1]:", "[::1]:x", "name:80"})
        EXPECT_FALSE(SocketAddress::ParseWithPort(text).has_value()) << text;
}

TEST(SocketAddressTest, EndpointTextBracketsIpv6Only) {
    EXPECT_EQ(EndpointText("10.0.0.1", 7), "10.0.0.1:7");
    EXPECT_EQ(EndpointText("peer.test", 7), "peer.test:7");
    EXPECT_EQ(EndpointText("::1", 7), "[::1]:7");
    // A host that already has brackets must not get a second pair.
    EXPECT_EQ(EndpointText("[::1]", 7), "[::1]:7");
    EXPECT_EQ(EndpointText("fe80::1%eth0", 7), "[fe80::1%eth0]:7");
    EXPECT_EQ(SocketAddress::Parse("::ffff:127.0.0.1")->WithPort(9).EndpointText(), "127.0.0.1:9");
}

TEST(SocketAddressTest, MapsAndUnmapsIpv4) {
    const SocketAddress v4 = SocketAddress::Loopback(SocketAddress::Family::Ipv4, 5000);
    const SocketAddress mapped = v4.Mapped();
    EXPECT_TRUE(mapped.IsIpv6());
    EXPECT_TRUE(mapped.IsIpv4Mapped());
    EXPECT_EQ(mapped.Port(), 5000);
    // Mapping and unmapping must give back the original value; an address that is not mapped
    // passes through Unmapped unchanged, as the last check shows.
    EXPECT_EQ(mapped.Unmapped(), v4);
    EXPECT_FALSE(SocketAddress::Parse("::1")->IsIpv4Mapped());
    EXPECT_EQ(SocketAddress::Parse("::1")->Unmapped(), *SocketAddress::Parse("::1"));
}

TEST(SocketAddressTest, RoundTripsThroughTheSystemSockaddr) {
    for (const char* text : {"192.0.2.7", "::1", "fe80::1%1", "::ffff:192.0.2.7"}) {
        const SocketAddress address = SocketAddress::Parse(text)->WithPort(4321);
        // sockaddr_storage is large enough and suitably aligned for either family.
        sockaddr_storage storage{};
        // The returned length is passed on to FromSockaddr, which needs it to tell whether the
        // structure is complete. Zero means there was no address to write.
        const std::size_t length = address.ToSockaddr(&storage);
        ASSERT_GT(length, 0u) << text;
        EXPECT_EQ(storage.ss_family, address.SystemFamily()) << text;
        const auto back = SocketAddress::FromSockaddr(&storage, length);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, address) << text;
    }
}

TEST(SocketAddressTest, ReadsWhatTheSystemWrites) {
    sockaddr_in6 sin6{};
    sin6.sin6_family = AF_INET6;
    // The system keeps ports in network byte order. Read without conversion on a little-endian
    // machine, 443 (0x01BB) would come out as 47873 (0xBB01).
    sin6.sin6_port = htons(443);
    sin6.sin6_scope_id = 1;
    ASSERT_EQ(::inet_pton(AF_INET6, "fe80::abcd", &sin6.sin6_addr), 1);
    const auto address = SocketAddress::FromSockaddr(&sin6, sizeof sin6);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->EndpointText(), "[fe80::abcd%lo]:443");
    EXPECT_EQ(address->ScopeId(), 1u);
    // Too short for its family, or another family: nothing.
    EXPECT_FALSE(SocketAddress::FromSockaddr(&sin6, sizeof(sockaddr_in)).has_value());
    sockaddr_storage unix_family{};
    unix_family.ss_family = AF_UNIX;
    EXPECT_FALSE(SocketAddress::FromSockaddr(&unix_family, sizeof unix_family).has_value());
    // A default-constructed address has no family to write, so the length is zero.
    EXPECT_EQ(SocketAddress().ToSockaddr(&unix_family), 0u);
}

TEST(SocketAddressTest, ClassifiesAddresses) {
    struct Case {
        const char* text;
        bool any, loopback, multicast;
    };
    for (const Case& c :
         {Case{"0.0.0.0", true, false, false}, Case{"::", true, false, false},
          Case{"127.0.0.1", false, true, false}, Case{"127.9.9.9", false, true, false},
          Case{"::1", false, true, false}, Case{"::ffff:127.0.0.1", false, true, false},
          Case{"224.0.0.251", false, false, true}, Case{"ff02::fb", false, false, true},
          Case{"192.0.2.1", false, false, false}}) {
        const SocketAddress address = *SocketAddress::Parse(c.text);
        EXPECT_EQ(address.IsAny(), c.any) << c.text;
        EXPECT_EQ(address.IsLoopback(), c.loopback) << c.text;
        EXPECT_EQ(address.IsMulticast(), c.multicast) << c.text;
    }
    EXPECT_EQ(SocketAddress::Any(SocketAddress::Family::Ipv6).AddressText(), "::");
    EXPECT_EQ(SocketAddress::Loopback(SocketAddress::Family::Ipv6).AddressText(), "::1");
    EXPECT_EQ(SocketAddress::Parse("10.1.2.3")->Ipv4NetworkOrder(), htonl(0x0a010203));
}

} // namespace
