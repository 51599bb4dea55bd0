// The Send menu's Listen address... box of the whole program, driven through the window system's
// queue: one box per page (the shown one's), its choices kept per user in the profile (never in
// the settings file) and taken by the page when it next listens or binds, a choice that cannot be
// tried refused in the box, and the UDP page's options disabled in the TCP page's box.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "Loopback6Peer.h"
#include "LoopbackLiterals.h"
#include "LoopbackPeer.h"
#include "WindowSystemInput.h"
#include "app/ListenProfile.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "res/resource.h"

// The options in a failure's message as they read.
void PrintTo(const BindOptions& o, std::ostream* os) {
    *os << "{scope " << static_cast<int>(o.scope) << ", address \"" << o.address << "\", broadcast "
        << o.broadcast << ", group \"" << o.group << "\", interface \""
        << o.interface << "\", hops " << o.hops << ", loop " << o.multicastLoop << "}";
}

namespace {

class ListenAddressTest : public AppTest {
protected:
    CTcpPage& Tcp() { return *View()->m_pTcpPage; }
    CUdpPage& Udp() { return *View()->m_pUdpPage; }

    // Chooses Listen address... in the Send menu by its mnemonic; each step runs on the box
    // while it is open, one step at each new look at it, until the box has closed.
    void ListenAddress(std::vector<std::function<void(QWidget*)>> steps) {
        std::size_t next = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr || !box->isActiveWindow() || next >= steps.size())
                return;
            steps[next++](box);
        });
        driver.start(20);
        ChooseFromMenu(Qt::Key_S, "s", Qt::Key_D, "d");
        ASSERT_TRUE(PumpUntil(
            [&] { return next == steps.size() && QApplication::activeModalWidget() == nullptr; }));
        PumpPending();
        ShowAndActivate(Frame());
    }

    static void Type(QWidget* box, const QString& text) {
        for (QChar c : text)
            QueueKey(box, 0, Qt::NoModifier, QString(c));
    }
    // Clicks the radio button or check box of the box with this text.
    static void ClickButton(QWidget* box, const QString& text) { QueueClick(Button(box, text)); }
    // The edit box of the box by its accessible name.
    static QLineEdit* Edit(QWidget* box, const char* name) {
        for (QLineEdit* edit : box->findChildren<QLineEdit*>())
            if (edit->accessibleName() == name)
                return edit;
        ADD_FAILURE() << "no edit box " << name;
        return nullptr;
    }
    // Clicks into the named edit box and types the text after what it holds.
    static void TypeInto(QWidget* box, const char* name, const QString& text) {
        QueueClick(Edit(box, name));
        Type(box, text);
    }
    static QAbstractButton* Button(QWidget* box, const QString& text) {
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
            if (button->text() == text)
                return button;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    std::string ProfileText(const char* section, const char* entry) {
        return m_app->GetProfileString(section, entry, "?").Str();
    }
};

TEST_F(ListenAddressTest, TheTcpPagesChoiceIsKeptInTheProfileAndTheServerListensThere) {
    Start();
    EXPECT_EQ(Tcp().m_core.bindOptions, BindOptions{}) << "every IPv4 interface by default";
    ListenAddress({
        [](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), "Listen address: TCP page");
            EXPECT_FALSE(Button(box, "Allow sends to &broadcast addresses")->isEnabled());
            EXPECT_FALSE(Edit(box, "Multicast group to join")->isEnabled());
            // A screen reader names every edit box by its label.
            for (QLineEdit* edit : box->findChildren<QLineEdit*>()) {
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
                ASSERT_NE(a, nullptr);
                EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
                EXPECT_EQ(a->role(), QAccessible::EditableText);
            }
            ClickButton(box, "&Loopback only (127.0.0.1 and ::1)");
        },
        [](QWidget* box) { QueueKey(box, Qt::Key_Return); },
    });
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(Tcp().m_core.bindOptions.scope, BindScope::Loopback);
    EXPECT_EQ(Udp().m_core.bindOptions, BindOptions{}) << "the other page keeps its own";
    EXPECT_EQ(ReadProfileIn(kTcpListenSection, "Scope", -1), 2);
    EXPECT_EQ(ReadProfileIn(kUdpListenSection, "Scope", -1), -1);

    // The server takes both loopback addresses.
    const std::uint16_t port = FreePort();
    ClickControl(&Tcp(), IDC_SERVER);
    Tcp().SetDlgItemText(IDC_PORT, std::to_string(port).c_str());
    ClickControl(&Tcp(), IDC_CONNECT);
    ASSERT_EQ(Tcp().m_nState, 2);
    EXPECT_TRUE(ConnectsTo("127.0.0.1", port));
    if (HasIpv6Loopback()) {
        EXPECT_TRUE(ConnectsTo("::1", port));
    }
    ClickControl(&Tcp(), IDC_CONNECT);
    CloseAndEnd();
    EXPECT_EQ(ConfigFile().find("Scope"), std::string::npos) << "never in the settings file";

    Start();
    EXPECT_EQ(Tcp().m_core.bindOptions.scope, BindScope::Loopback) << "kept for the next start";
    CloseAndEnd();
}

TEST_F(ListenAddressTest, TheUdpPagesBoxRefusesAnAddressItCannotReadAndKeepsItsOptions) {
    Start();
    View()->SetActivePage(1);
    PumpPending();
    ListenAddress({
        [](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), "Listen address: UDP page");
            ClickButton(box, "&One address:");
        },
        [](QWidget* box) { TypeInto(box, "One address", "not an address"); },
        [](QWidget* box) { QueueKey(box, Qt::Key_Return); }, // refused: the box stays
        [](QWidget* box) {
            // The refused text is selected: typing replaces it.
            EXPECT_EQ(QApplication::focusWidget(), Edit(box, "One address"));
            Type(box, "127.0.0.1");
        },
        [](QWidget* box) { TypeInto(box, "Multicast group to join", "239.255.0.9"); },
        [](QWidget* box) { TypeInto(box, "Outgoing interface", "lo"); },
        [](QWidget* box) {
            QLineEdit* ttl = Edit(box, "TTL");
            QueueClick(ttl);
            QueueKey(box, Qt::Key_End);
            QueueKey(box, Qt::Key_Backspace);
            Type(box, "4");
        },
        [](QWidget* box) { ClickButton(box, "Allow sends to &broadcast addresses"); },
        [](QWidget* box) { QueueKey(box, Qt::Key_Return); },
    });
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"\"not an address\" is not an IPv4 or IPv6 address."});
    BindOptions expected;
    expected.scope = BindScope::Address;
    expected.address = "127.0.0.1";
    expected.group = "239.255.0.9";
    expected.interface = "lo";
    expected.hops = 4;
    expected.broadcast = true;
    EXPECT_EQ(Udp().m_core.bindOptions, expected);
    EXPECT_EQ(ProfileText(kUdpListenSection, "Address"), "127.0.0.1");
    EXPECT_EQ(ProfileText(kUdpListenSection, "Group"), "239.255.0.9");
    EXPECT_EQ(ReadProfileIn(kUdpListenSection, "TTL", -1), 4);
    EXPECT_EQ(ReadProfileIn(kUdpListenSection, "Broadcast", -1), 1);

    // Cancel keeps what was there.
    ListenAddress({
        [](QWidget* box) { ClickButton(box, "All &IPv4 interfaces (0.0.0.0)"); },
        [](QWidget* box) { QueueKey(box, Qt::Key_Escape); },
    });
    EXPECT_EQ(Udp().m_core.bindOptions, expected);
    CloseAndEnd();

    Start();
    EXPECT_EQ(Udp().m_core.bindOptions, expected) << "kept for the next start";
    EXPECT_EQ(Tcp().m_core.bindOptions, BindOptions{});
    CloseAndEnd();
}

// What the keyboard alone does in the box, each step's keys queued back to back as a fast
// typist gives them: a mnemonic chooses at once (the Enter right behind it takes the choice),
// a label's mnemonic goes to its edit box, and typing an address chooses One address.
TEST_F(ListenAddressTest, TheKeyboardAloneFillsTheUdpPagesBox) {
    Start();
    View()->SetActivePage(1);
    PumpPending();
    ListenAddress({
        [](QWidget* box) {
            QueueKey(box, Qt::Key_L, Qt::AltModifier, "l");
            QueueKey(box, Qt::Key_Return);
        },
    });
    EXPECT_EQ(Udp().m_core.bindOptions.scope, BindScope::Loopback)
        << "the Enter behind Alt+L took the choice before the click";

    ListenAddress({
        [](QWidget* box) {
            // The label shows its mnemonic and names its edit box for a screen reader without it.
            QLineEdit* group = Edit(box, "Multicast group to join");
            QLabel* label = nullptr;
            for (QLabel* l : box->findChildren<QLabel*>())
                if (l->buddy() == group)
                    label = l;
            ASSERT_NE(label, nullptr) << "the group's label goes to its edit box";
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->text(QAccessible::Name), "Multicast group to join:");
            QueueKey(box, Qt::Key_G, Qt::AltModifier, "g");
            Type(box, "239.255.0.7");
            QueueKey(box, Qt::Key_N, Qt::AltModifier, "n");
            Type(box, "lo");
            QueueKey(box, Qt::Key_T, Qt::AltModifier, "t");
            QueueKey(box, Qt::Key_A, Qt::ControlModifier);
            Type(box, "3");
            QueueKey(box, Qt::Key_Return);
        },
    });
    BindOptions expected;
    expected.scope = BindScope::Loopback;
    expected.group = "239.255.0.7";
    expected.interface = "lo";
    expected.hops = 3;
    EXPECT_EQ(Udp().m_core.bindOptions, expected);

    // The address typed with another choice ticked is the one the page takes.
    ListenAddress({
        [](QWidget* box) {
            TypeInto(box, "One address", "127.0.0.1");
            QueueKey(box, Qt::Key_Return);
        },
    });
    expected.scope = BindScope::Address;
    expected.address = "127.0.0.1";
    EXPECT_EQ(Udp().m_core.bindOptions, expected);
    EXPECT_EQ(ProfileText(kUdpListenSection, "Address"), "127.0.0.1");

    // Emptying the box leaves the choice as it is.
    ListenAddress({
        [](QWidget* box) {
            QueueKey(box, Qt::Key_I, Qt::AltModifier, "i");
            QueueClick(Edit(box, "One address"));
            QueueKey(box, Qt::Key_A, Qt::ControlModifier);
            QueueKey(box, Qt::Key_Delete);
        },
        [](QWidget* box) {
            EXPECT_TRUE(Button(box, "All &IPv4 interfaces (0.0.0.0)")->isChecked());
            EXPECT_FALSE(Button(box, "&One address:")->isChecked());
            QueueKey(box, Qt::Key_Return);
        },
    });
    expected.scope = BindScope::AllIpv4;
    expected.address.clear();
    EXPECT_EQ(Udp().m_core.bindOptions, expected);
    EXPECT_TRUE(m_boxes.Texts().empty());
    CloseAndEnd();
}

// Tab walks the UDP page's box in the order it is read, top to bottom, and comes round again;
// the radio group is one stop, at its ticked choice.
TEST_F(ListenAddressTest, TabWalksTheUdpPagesBoxInTheOrderItIsRead) {
    Start();
    View()->SetActivePage(1);
    PumpPending();
    std::vector<QString> walk;
    auto name = [](QWidget* w) {
        if (w == nullptr)
            return QString("(none)");
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return button->text();
        return w->accessibleName();
    };
    std::vector<std::function<void(QWidget*)>> steps;
    for (int i = 0; i < 10; ++i)
        steps.push_back([&](QWidget* box) {
            walk.push_back(name(QApplication::focusWidget()));
            QueueKey(box, Qt::Key_Tab);
        });
    steps.push_back([](QWidget* box) { QueueKey(box, Qt::Key_Escape); });
    ListenAddress(steps);
    const std::vector<QString> expected = {
        "All &IPv4 interfaces (0.0.0.0)",
        "One address",
        "Allow sends to &broadcast addresses",
        "Multicast group to join",
        "Outgoing interface",
        "TTL",
        "&Multicast loopback to this machine",
        "OK",
        "Cancel",
        "All &IPv4 interfaces (0.0.0.0)",
    };
    EXPECT_EQ(walk, expected);
    CloseAndEnd();
}

TEST_F(ListenAddressTest, AHandEditedProfileThatCannotBeTriedGivesTheDefaults) {
    Start();
    m_app->WriteProfileInt(kTcpListenSection, "Scope", 3);
    m_app->WriteProfileString(kTcpListenSection, "Address", "nowhere");
    m_app->WriteProfileInt(kUdpListenSection, "Scope", 9);
    m_app->WriteProfileInt(kUdpListenSection, "TTL", 300);
    CloseAndEnd();
    Start();
    EXPECT_EQ(Tcp().m_core.bindOptions, BindOptions{});
    EXPECT_EQ(Udp().m_core.bindOptions, BindOptions{});
    CloseAndEnd();
}

} // namespace
