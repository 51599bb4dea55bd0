// The manage dialog of the saved messages in the whole program, driven as a user drives it with
// keys and clicks through the window system's queue: the search box narrows the list as one
// types; Rename..., Edit..., Delete and the moves change the messages file at once and the
// Messages menu with it; Import... adds a file's messages past its damaged lines and taken
// names; Export... then Import... gives back every byte; a change that cannot be written is
// taken back. On both pages.
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "FileDialogRecorder.h"
#include "LoopbackPeer.h"
#include "MessagesFixture.h"
#include "WindowSystemInput.h"
#include "common/MessageList.h"
#include "pages/udp/UdpPage.h"
#include "platform/controls/ListBox.h"
#include "platform/desktop/MessageBox.h"
#include "res/resource.h"

namespace {

using Names = std::vector<std::string>;

class ManageMessagesTest : public MessagesTest {
protected:
    // Opens Manage messages... from the Messages menu and runs the steps on the boxes it opens.
    void Manage(std::vector<Step> steps) {
        DriveFromMessagesMenu("g", Qt::Key_G, std::move(steps));
    }

    static QListWidget* List(CWnd* box) {
        return static_cast<QListWidget*>(box->GetDlgItem(IDC_MESSAGES_LIST)->m_hWnd);
    }
    // The names the dialog's list shows, in order.
    static Names Shown(CWnd* box) {
        CWnd* list = box->GetDlgItem(IDC_MESSAGES_LIST);
        Names names;
        const int count = static_cast<int>(list->SendMessage(LB_GETCOUNT));
        for (int i = 0; i < count; ++i) {
            std::string text(static_cast<std::size_t>(list->SendMessage(LB_GETTEXTLEN, i)) + 1,
                             '\0');
            list->SendMessage(LB_GETTEXT, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(text.data()));
            names.push_back(text.c_str());
        }
        return names;
    }
    static int SelectedRow(CWnd* box) {
        return static_cast<int>(box->GetDlgItem(IDC_MESSAGES_LIST)->SendMessage(LB_GETCURSEL));
    }
    static void Click(CWnd* box, int id) { QueueClick(box->GetDlgItem(id)->m_hWnd); }
    static void ClickRow(CWnd* box, int row) {
        QListWidget* list = List(box);
        QueueClickAt(list->viewport(), list->visualItemRect(list->item(row)).center());
    }
    static void Key(CWnd* box, int key) { QueueKey(box->m_hWnd, key); }
    static bool Enabled(CWnd* box, int id) { return box->GetDlgItem(id)->IsWindowEnabled(); }

    // The names of the messages the program keeps, and of those the file keeps.
    Names Kept() {
        Names names;
        for (const SavedMessage& m : View()->m_messages.Messages())
            names.push_back(m.name);
        return names;
    }
    Names InFile() {
        CMessageList list;
        std::string error;
        list.Load(DefaultMessagesPath(), error, nullptr);
        Names names;
        for (const SavedMessage& m : list.Messages())
            names.push_back(m.name);
        return names;
    }
    SavedMessage FromFile(const std::string& name) {
        CMessageList list;
        std::string error;
        list.Load(DefaultMessagesPath(), error, nullptr);
        const std::size_t at = list.Find(name);
        return at == CMessageList::npos ? SavedMessage{} : list.Messages()[at];
    }
    Names MenuNames() {
        Names names;
        for (const auto& item : Items())
            names.push_back(item.first.toStdString());
        return names;
    }

    FileDialogRecorder m_files;
};

constexpr const char* kFour = "{\"name\":\"login\",\"text\":\"user admin\",\"line_end\":\"crlf\"}\n"
                              "{\"name\":\"status\",\"text\":\"STAT?\\\\r\",\"escapes\":true}\n"
                              "{\"name\":\"frame\",\"text\":\"7E 00 FF\",\"hex\":true}\n"
                              "{\"name\":\"reset\",\"text\":\"RST\"}\n";

TEST_F(ManageMessagesTest, TheSearchNarrowsTheListAsOneTypesByNameAndTextInEitherCase) {
    WriteMessages("{\"name\":\"login\",\"text\":\"user admin\"}\n"
                  "{\"name\":\"status\",\"text\":\"STAT?\"}\n"
                  "{\"name\":\"Reset\",\"text\":\"RST\"}\n"
                  "{\"name\":\"管理\",\"text\":\"查询 LogIn\"}\n"
                  "{\"name\":\"frame\",\"text\":\"7E 00 FF\",\"hex\":true}\n");
    Start();
    const Names all = {"login", "status", "Reset", "管理", "frame"};
    // The selection stays on its message while the message is shown, else goes to the first.
    const auto shows = [](const Names& names, const char* count, int selected) {
        return [names, count, selected](CWnd* box) {
            EXPECT_EQ(Shown(box), names);
            EXPECT_EQ(WindowText(box, IDC_MESSAGES_SHOWN), count);
            EXPECT_EQ(SelectedRow(box), selected);
        };
    };
    const auto type = [](const QString& text) {
        return [text](CWnd* box) { Type(box->m_hWnd, text); };
    };
    const auto erase = [](int n) {
        return [n](CWnd* box) {
            for (int i = 0; i < n; ++i)
                Key(box, Qt::Key_Backspace);
        };
    };
    Manage({
        shows(all, "5 saved messages", 0),
        // A screen reader finds the search box and the list by their labels, and the names.
        [](CWnd* box) {
            QAccessibleInterface* search =
                QAccessible::queryAccessibleInterface(box->GetDlgItem(IDC_MESSAGES_SEARCH)->m_hWnd);
            EXPECT_EQ(search->text(QAccessible::Name), "Search:");
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List(box));
            EXPECT_EQ(list->role(), QAccessible::List);
            EXPECT_EQ(list->text(QAccessible::Name), "Saved messages:");
            ASSERT_NE(list->tableInterface(), nullptr);
            EXPECT_EQ(list->tableInterface()->rowCount(), 5);
            EXPECT_EQ(list->tableInterface()->cellAt(3, 0)->text(QAccessible::Name), "管理");
        },
        type("st"),
        shows({"status", "Reset"}, "2 of the 5 saved messages hold the search", 0),
        type("a"),
        shows({"status"}, "1 of the 5 saved messages hold the search", 0),
        erase(3),
        shows(all, "5 saved messages", 1),
        type("LOGIN"),
        shows({"login", "管理"}, "2 of the 5 saved messages hold the search", 0),
        [](CWnd* box) { ClickRow(box, 1); },
        [](CWnd* box) { Click(box, IDC_MESSAGES_SEARCH); }, // back to the search's end
        erase(5),
        shows(all, "5 saved messages", 3),
        type("查询"),
        shows({"管理"}, "1 of the 5 saved messages hold the search", 0),
        type("x"),
        [](CWnd* box) {
            EXPECT_EQ(Shown(box), Names{});
            for (int id : {IDC_MESSAGES_RENAME, IDC_MESSAGES_EDIT, IDC_MESSAGES_DELETE,
                           IDC_MESSAGES_UP, IDC_MESSAGES_DOWN})
                EXPECT_FALSE(Enabled(box, id)) << id << ": nothing is selected";
            EXPECT_TRUE(Enabled(box, IDC_MESSAGES_EXPORT));
            Key(box, Qt::Key_Escape);
        },
    });
    EXPECT_EQ(Kept(), all) << "a search changes nothing";
    CloseAndEnd();
}

// Each change is in the file as soon as it is made, while the dialog is still open; the menu
// shows them all once it closes.
TEST_F(ManageMessagesTest, RenameEditDeleteAndTheMovesChangeTheFileAtOnceAndTheMenu) {
    WriteMessages(kFour);
    Start();
    const auto inFile = [this](const Names& names) {
        return [this, names](CWnd* box) {
            EXPECT_EQ(Shown(box), names);
            EXPECT_EQ(InFile(), names);
        };
    };
    Manage({
        [](CWnd* box) { ClickRow(box, 1); },
        [](CWnd* box) {
            EXPECT_EQ(SelectedRow(box), 1);
            Click(box, IDC_MESSAGES_RENAME);
        },
        // The name box, with the name given and selected: typed over with a name taken.
        [](CWnd* box) {
            EXPECT_EQ(WindowText(box, IDC_MESSAGE_NAME), "status");
            Type(box->m_hWnd, "login");
            Key(box, Qt::Key_Return);
        },
        [](CWnd* box) {
            EXPECT_EQ(WindowText(box, IDC_MESSAGE_NAME), "login") << "still open, to be mended";
            Key(box, Qt::Key_Delete);
            Key(box, Qt::Key_Return);
        },
        [](CWnd* box) {
            Type(box->m_hWnd, " query ");
            Key(box, Qt::Key_Return);
        },
        inFile({"login", "query", "frame", "reset"}),
        [](CWnd* box) { ClickRow(box, 2); },
        [](CWnd* box) { Click(box, IDC_MESSAGES_EDIT); },
        // The edit box: the text selected, typed over; the Hex flag off, LF and escapes on.
        [](CWnd* box) {
            EXPECT_EQ(WindowText(box, IDC_MESSAGE_TEXT), "7E 00 FF");
            EXPECT_EQ(box->GetDlgItem(IDC_MESSAGE_HEX)->SendMessage(BM_GETCHECK), BST_CHECKED);
            EXPECT_FALSE(Enabled(box, IDC_MESSAGE_LINE_END_LF)) << "a text's, greyed for hex";
            EXPECT_FALSE(Enabled(box, IDC_MESSAGE_ESCAPES));
            Type(box->m_hWnd, "PING\\n");
            Click(box, IDC_MESSAGE_HEX);
            Click(box, IDC_MESSAGE_LINE_END_LF);
            Click(box, IDC_MESSAGE_ESCAPES);
        },
        [](CWnd* box) { Key(box, Qt::Key_Return); },
        [this](CWnd* box) {
            EXPECT_EQ(Shown(box), (Names{"login", "query", "frame", "reset"}));
            EXPECT_EQ(SelectedRow(box), 2);
            const SavedMessage edited = FromFile("frame");
            EXPECT_EQ(edited.text, "PING\\n");
            EXPECT_FALSE(edited.hex);
            EXPECT_EQ(edited.lineEnd, LineEnd::Lf);
            EXPECT_TRUE(edited.escapes);
            ClickRow(box, 3);
        },
        [](CWnd* box) {
            EXPECT_EQ(SelectedRow(box), 3);
            EXPECT_FALSE(Enabled(box, IDC_MESSAGES_DOWN)) << "the last cannot go down";
            Click(box, IDC_MESSAGES_UP);
        },
        inFile({"login", "query", "reset", "frame"}),
        [](CWnd* box) { Click(box, IDC_MESSAGES_UP); },
        [](CWnd* box) {
            EXPECT_EQ(SelectedRow(box), 1) << "the moved message stays selected";
            Click(box, IDC_MESSAGES_DOWN);
        },
        inFile({"login", "query", "reset", "frame"}),
        [](CWnd* box) { ClickRow(box, 0); },
        [](CWnd* box) {
            EXPECT_FALSE(Enabled(box, IDC_MESSAGES_UP)) << "the first cannot go up";
            Click(box, IDC_MESSAGES_DELETE);
        },
        inFile({"query", "reset", "frame"}),
        [](CWnd* box) {
            EXPECT_EQ(SelectedRow(box), 0) << "the next takes the deleted one's place";
            Key(box, Qt::Key_Escape);
        },
    });
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{
                                   "There is a message named \"login\" already.",
                                   "A message needs a name.", "Delete the message \"login\"?"}));
    EXPECT_EQ(Kept(), (Names{"query", "reset", "frame"}));
    EXPECT_EQ(MessagesFile(), View()->m_messages.Stored());
    OpenAndCloseMessagesMenu();
    EXPECT_EQ(MenuNames(), (Names{"query", "reset", "frame"}));
    CloseAndEnd();
}

// The file is the truth: what was written to it since the start (by hand, by another instance)
// is in the dialog, and a change made there keeps it.
TEST_F(ManageMessagesTest, TheDialogReadsTheFileAgainAndAChangeKeepsWhatWasAddedToIt) {
    WriteMessages(kFour);
    Start();
    WriteMessages(std::string(kFour) + "{\"name\":\"by hand\",\"text\":\"added\"}\n");
    Manage({
        [](CWnd* box) {
            EXPECT_EQ(Shown(box), (Names{"login", "status", "frame", "reset", "by hand"}));
            Click(box, IDC_MESSAGES_DOWN);
        },
        [](CWnd* box) { Key(box, Qt::Key_Escape); },
    });
    EXPECT_EQ(InFile(), (Names{"status", "login", "frame", "reset", "by hand"}));
    EXPECT_EQ(MenuNames(), InFile());
    CloseAndEnd();
}

TEST_F(ManageMessagesTest, DeleteAsksFirstAndCancelKeepsTheMessage) {
    WriteMessages(kFour);
    Start();
    std::vector<std::string> asked;
    SetMessageBoxHandler([&](const CString& text, UINT type) {
        asked.push_back(text.Str());
        EXPECT_EQ(type & 0xF, MB_OKCANCEL);
        return IDCANCEL;
    });
    Manage({
        [](CWnd* box) { ClickRow(box, 2); },
        [](CWnd* box) { Click(box, IDC_MESSAGES_DELETE); },
        [](CWnd* box) {
            EXPECT_EQ(Shown(box), (Names{"login", "status", "frame", "reset"}));
            EXPECT_EQ(SelectedRow(box), 2);
            Key(box, Qt::Key_Escape);
        },
    });
    EXPECT_EQ(asked, std::vector<std::string>{"Delete the message \"frame\"?"});
    EXPECT_EQ(MessagesFile(), kFour) << "not even written again";
    CloseAndEnd();
}

// Import adds the file's messages after those kept; a name kept already is skipped (the kept
// message stays), and the lines the file damages are left out; the box says both.
TEST_F(ManageMessagesTest, ImportAddsNewNamesSkipsTakenOnesAndSaysWhichLinesAreDamaged) {
    WriteMessages(kFour);
    const std::string other = m_work.File("other.jsonl");
    WriteWholeFile(other, "{\"name\":\"管理\",\"text\":\"查询\\r\\n\"}\n"
                          "{\"name\":\"broken\",\"text\":\n"
                          "{\"name\":\"login\",\"text\":\"someone else\"}\n"
                          "{\"name\":\"管理\",\"text\":\"again\"}\n"
                          "{\"name\":\"ping\",\"text\":\"00 01\",\"hex\":true}\n");
    Start();
    const std::string missing = m_work.File("missing.jsonl");
    m_files.Answer(missing);
    Manage({
        [](CWnd* box) { Click(box, IDC_MESSAGES_IMPORT); },
        [this, other, missing](CWnd* box) {
            EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Cannot read " + missing +
                                                                ": No such file or directory."});
            EXPECT_EQ(Shown(box).size(), 4u);
            m_boxes.Clear();
            m_files.Answer(other);
            Click(box, IDC_MESSAGES_IMPORT);
        },
        [this](CWnd* box) {
            EXPECT_EQ(Shown(box), (Names{"login", "status", "frame", "reset", "管理", "ping"}));
            EXPECT_EQ(SelectedRow(box), 4) << "the first imported";
            EXPECT_EQ(InFile(), Shown(box));
            Key(box, Qt::Key_Escape);
        },
    });
    ASSERT_EQ(m_files.Prompts().size(), 2u);
    EXPECT_TRUE(m_files.Prompts()[1].open);
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{
                  "Imported 2 messages from " + other +
                  ".\n1 was skipped: a message of the same name is kept already, and stays as "
                  "it is:\n    login\n2 lines of the file could not be read:\n    " +
                  other + ":2: left out: not JSON\n    " + other +
                  ":4: left out: There is a message named \"管理\" already."});
    EXPECT_EQ(FromFile("login").text, "user admin");
    EXPECT_EQ(FromFile("管理").text, "查询\r\n");
    EXPECT_TRUE(FromFile("ping").hex);
    CloseAndEnd();
}

// What Export writes, Import reads back as it was, into a profile that had none of it.
TEST_F(ManageMessagesTest, ExportThenImportGivesBackEveryByteOfEveryMessage) {
    CMessageList original;
    const SavedMessage messages[] = {
        {"  blanks 管理员 ", "  user 管理员; a=b \"q\" ", false, LineEnd::CrLf, false},
        {"lines", "one\r\ntwo\\three\tfour\r", false, LineEnd::None, false},
        {"controls", std::string("nul \0 bel \x07 del \x7f end", 22), false, LineEnd::Lf, false},
        {"escapes", "\\x41\\r\\n\\\\", false, LineEnd::Cr, true},
        {"hex", "7E 00 FF", true, LineEnd::None, false},
        {"a \"quoted\" = ; name", "=;\"'", false, LineEnd::CrLf, true},
    };
    for (const SavedMessage& m : messages)
        ASSERT_EQ(original.Add(m), "");
    std::string error;
    ASSERT_TRUE(original.Save(DefaultMessagesPath(), error)) << error;
    const std::string exported = m_work.File("exported.jsonl");
    Start();
    m_files.Answer(exported);
    Manage({
        [](CWnd* box) { Click(box, IDC_MESSAGES_EXPORT); },
        [](CWnd* box) { Key(box, Qt::Key_Escape); },
    });
    ASSERT_EQ(m_files.Prompts().size(), 1u);
    EXPECT_FALSE(m_files.Prompts()[0].open);
    EXPECT_EQ(m_files.Prompts()[0].suggested, "tarvex-messages.jsonl");
    EXPECT_EQ(ReadWholeFile(exported), original.Stored());
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{}) << "a done export says nothing";
    CloseAndEnd();

    std::filesystem::remove(DefaultMessagesPath());
    Start();
    Manage({
        [](CWnd* box) {
            EXPECT_FALSE(Enabled(box, IDC_MESSAGES_EXPORT)) << "nothing to export";
            Click(box, IDC_MESSAGES_IMPORT);
        },
        [](CWnd* box) { Key(box, Qt::Key_Escape); },
    });
    EXPECT_EQ(View()->m_messages.Messages(), original.Messages());
    EXPECT_EQ(MessagesFile(), original.Stored());
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"Imported 6 messages from " + exported + "."});
    CloseAndEnd();
}

// The edit box keeps every byte of a text it does not change, line breaks included.
TEST_F(ManageMessagesTest, AnEditOfTheFlagsKeepsATextWithLineBreaksAsItIs) {
    WriteMessages("{\"name\":\"two lines\",\"text\":\"one\\r\\ntwo\\nthree \"}\n");
    Start();
    Manage({
        [](CWnd* box) { Click(box, IDC_MESSAGES_EDIT); },
        [](CWnd* box) {
            Click(box, IDC_MESSAGE_LINE_END_CRLF);
            Click(box, IDOK);
        },
        [](CWnd* box) { Key(box, Qt::Key_Escape); },
    });
    const SavedMessage edited = FromFile("two lines");
    EXPECT_EQ(edited.text, "one\r\ntwo\nthree ");
    EXPECT_EQ(edited.lineEnd, LineEnd::CrLf);
    CloseAndEnd();
}

// A change the file cannot take is taken back, in the list and the menu, and said.
TEST_F(ManageMessagesTest, AChangeThatCannotBeWrittenIsTakenBackAndSaid) {
    WriteMessages(kFour);
    std::filesystem::permissions(DefaultMessagesPath(), std::filesystem::perms::owner_read);
    Start();
    Manage({
        [](CWnd* box) { Click(box, IDC_MESSAGES_RENAME); },
        [](CWnd* box) {
            Type(box->m_hWnd, "renamed");
            Key(box, Qt::Key_Return);
        },
        [](CWnd* box) {
            EXPECT_EQ(Shown(box), (Names{"login", "status", "frame", "reset"}));
            Key(box, Qt::Key_Escape);
        },
    });
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"The messages are not saved: " + DefaultMessagesPath() +
                                       " is read-only: it is left as it is."});
    EXPECT_EQ(Kept(), (Names{"login", "status", "frame", "reset"}));
    std::filesystem::permissions(DefaultMessagesPath(), std::filesystem::perms::owner_all);
    EXPECT_EQ(MessagesFile(), kFour);
    OpenAndCloseMessagesMenu();
    EXPECT_EQ(MenuNames(), (Names{"login", "status", "frame", "reset"}));
    CloseAndEnd();
}

// More... after the first thirty opens the same dialog, with every message in it. While the
// search narrows the list, Move up takes a message to the place of the one shown before it,
// past those not shown; on the UDP page the message moved goes out on its new key.
TEST_F(ManageMessagesTest, MoreOpensTheDialogAndAMoveInASearchGoesPastTheHiddenOnes) {
    std::string lines;
    for (int i = 1; i <= 35; ++i)
        lines += "{\"name\":\"m" + std::to_string(i) + "\",\"text\":\"datagram " +
                 std::to_string(i) + "\"}\n";
    WriteMessages(lines);
    Start();
    View()->SetActivePage(1);
    PumpPending();
    std::vector<Step> steps = {
        [](CWnd* box) {
            EXPECT_EQ(Shown(box).size(), 35u);
            Type(box->m_hWnd, "m3");
        },
        [](CWnd* box) {
            EXPECT_EQ(Shown(box), (Names{"m3", "m30", "m31", "m32", "m33", "m34", "m35"}));
            ClickRow(box, 6);
        },
    };
    for (int i = 0; i < 6; ++i)
        steps.push_back([](CWnd* box) { Click(box, IDC_MESSAGES_UP); });
    steps.push_back([](CWnd* box) {
        EXPECT_EQ(Shown(box), (Names{"m35", "m3", "m30", "m31", "m32", "m33", "m34"}));
        EXPECT_FALSE(Enabled(box, IDC_MESSAGES_UP));
        Key(box, Qt::Key_Escape);
    });
    DriveFromMessagesMenu("o", Qt::Key_O, std::move(steps));
    const Names kept = Kept();
    ASSERT_EQ(kept.size(), 35u);
    EXPECT_EQ(Names(kept.begin(), kept.begin() + 5), (Names{"m1", "m2", "m35", "m3", "m4"}));
    EXPECT_EQ(kept.back(), "m34");
    EXPECT_EQ(InFile(), kept);
    CUdpPage& udp = *View()->m_pUdpPage;
    UdpPeer peer;
    ClickControl(&udp, IDC_SEND_DIRECT);
    udp.SetDlgItemText(IDC_REMOTE_HOST, "127.0.0.1");
    udp.SetDlgItemText(IDC_PORT, std::to_string(peer.Port()).c_str());
    ClickControl(&udp, IDC_CONNECT);
    QueueKey(udp.GetDlgItem(IDC_SEND_DATA)->m_hWnd, Qt::Key_3, Qt::ControlModifier, "3");
    const std::optional<Datagram> got = peer.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "datagram 35");
    udp.SetDlgItemText(IDC_REMOTE_HOST, "");
    CloseAndEnd();
}

} // namespace
