// The resolver: literals of both families are parsed, never asked; a name gives IPv4 alone
// unless both families are asked for, then IPv6 and IPv4 take turns, IPv6 first.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/net/Resolver.h"

namespace {

// Checks name lookup against canned answers, without DNS. The fixture's resolver counts its calls
// and ignores the families asked for, so the filtering, ordering and removal of duplicates seen in
// the results are the work of the code under test. Results are compared as address texts. One test
// swaps in the older IPv4 resolver hook instead, and the last calls SelectFamilies directly, with
// no resolver at all.
std::vector<std::string> Texts(const AddressList& list) {
    std::vector<std::string> texts;
    for (const SocketAddress& address : list)
        texts.push_back(address.AddressText());
    return texts;
}

class ResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetAddressResolverForTest(
            [this](const std::string& host, AddressFamilies, AddressList& addresses) {
                ++asked;
                // IPv4 comes first and ::1 appears twice, so both reordering and dropping
                // duplicates show in the result.
                if (host == "dual.test")
                    addresses = {*SocketAddress::Parse("127.0.0.1"),
                                 *SocketAddress::Parse("127.0.0.2"), *SocketAddress::Parse("::1"),
                                 *SocketAddress::Parse("fe80::2%1"), *SocketAddress::Parse("::1")};
                else if (host == "six.test")
                    addresses = {*SocketAddress::Parse("::1")};
                // For an unknown name the list is left as it came in, so the result is false only
                // if the caller passed an empty one.
                return !addresses.empty();
            });
    }
    void TearDown() override { SetAddressResolverForTest({}); }

    // Atomic, so the count holds whichever thread calls the resolver.
    std::atomic<int> asked{0};
};

TEST_F(ResolverTest, LiteralsOfBothFamiliesAreParsedWithoutAsking) {
    for (AddressFamilies families : {AddressFamilies::Ipv4, AddressFamilies::Both}) {
        // IPv6 literals must pass even when IPv4 alone is asked for: the family filter applies to
        // names, not to literals.
        for (const char* text : {"127.0.0.1", "::1", "[::1]", "fe80::1%1"}) {
            AddressList addresses;
            ASSERT_TRUE(ResolveAddresses(text, families, addresses)) << text;
            ASSERT_EQ(addresses.size(), 1u);
            // Compared with Parse's own text, because the input may be spelled differently:
            // "[::1]" comes back as "::1".
            EXPECT_EQ(addresses[0].AddressText(), SocketAddress::Parse(text)->AddressText());
        }
    }
    EXPECT_EQ(asked.load(), 0);
}

TEST_F(ResolverTest, ANameGivesItsIpv4AddressesUnlessBothFamiliesAreAsked) {
    AddressList addresses;
    ASSERT_TRUE(ResolveAddresses("dual.test", AddressFamilies::Ipv4, addresses));
    EXPECT_EQ(Texts(addresses), (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
    // The list still holds the two IPv4 addresses, which must be replaced and not added to.
    ASSERT_TRUE(ResolveAddresses("dual.test", AddressFamilies::Both, addresses));
    EXPECT_EQ(Texts(addresses),
              (std::vector<std::string>{"::1", "127.0.0.1", "fe80::2%lo", "127.0.0.2"}));
}

TEST_F(ResolverTest, ANameWithOnlyIpv6AddressesIsNotFoundForIpv4) {
    AddressList addresses;
    EXPECT_FALSE(ResolveAddresses("six.test", AddressFamilies::Ipv4, addresses));
    EXPECT_TRUE(addresses.empty());
    std::uint32_t ipv4 = 0;
    EXPECT_FALSE(ResolveIpv4("six.test", ipv4));
    ASSERT_TRUE(ResolveAddresses("six.test", AddressFamilies::Both, addresses));
    EXPECT_EQ(Texts(addresses), (std::vector<std::string>{"::1"}));
    EXPECT_FALSE(ResolveAddresses("", AddressFamilies::Both, addresses));
    // The list still holds ::1 from the lookup above, so a stale entry must not be taken for an
    // answer.
    EXPECT_FALSE(ResolveAddresses("none.test", AddressFamilies::Both, addresses));
}

TEST_F(ResolverTest, TheIpv4SeamStillAnswersTheIpv4Lookups) {
    SetResolverForTest([](const std::string& host, std::uint32_t& ipv4) {
        ipv4 = htonl(INADDR_LOOPBACK);
        return host == "old.test";
    });
    std::uint32_t ipv4 = 0;
    ASSERT_TRUE(ResolveIpv4("old.test", ipv4));
    EXPECT_EQ(ipv4, htonl(INADDR_LOOPBACK));
    AddressList addresses;
    // The IPv4 hook also feeds the address lookup, so asking for both families gives its single
    // IPv4 address.
    ASSERT_TRUE(AddressResolver()("old.test", AddressFamilies::Both, addresses));
    EXPECT_EQ(Texts(addresses), (std::vector<std::string>{"127.0.0.1"}));
    // Cleared so that the check below cannot pass on the value left by the first lookup.
    ipv4 = 0;
    ASSERT_TRUE(NameResolver()("old.test", ipv4));
    EXPECT_EQ(ipv4, htonl(INADDR_LOOPBACK));
}

TEST(SelectFamiliesTest, MappedAnswersCountAsIpv4AndPortsAreDropped) {
    // The two entries differ in form and port, yet become equal once the mapped one is turned into
    // IPv4 and its port is cleared, so one remains.
    const AddressList answers = {SocketAddress::Parse("::ffff:10.0.0.1")->WithPort(80),
                                 *SocketAddress::Parse("10.0.0.1")};
    const AddressList selected = SelectFamilies(answers, AddressFamilies::Ipv4);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_TRUE(selected[0].IsIpv4());
    EXPECT_EQ(selected[0].Port(), 0);
}

} // namespace
