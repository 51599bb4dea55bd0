// The saved messages and their file: every byte of a text kept through a save and a load, the
// refusals with their texts, a hand-edited or damaged file that loses only its damaged lines and
// says which, and a save that keeps links and modes, leaves a read-only file alone and survives
// a kill at any moment.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TempDir.h"
#include "common/MessageList.h"

namespace {

using Names = std::vector<std::string>;

// Names come in list order, so each comparison below checks the order as well as which messages
// are there.
Names NamesOf(const CMessageList& list) {
    Names names;
    for (const SavedMessage& m : list.Messages())
        names.push_back(m.name);
    return names;
}

// Leaves hex, lineEnd and escapes at SavedMessage's defaults, which are stored as false, "none"
// and false.
SavedMessage Text(const std::string& name, const std::string& text) {
    SavedMessage m;
    m.name = name;
    m.text = text;
    return m;
}

// Gives each message a text made from its name, since an empty text is refused. The merge test
// relies on this: "text of b" tells the kept b from the imported one.
CMessageList ListOf(const Names& names) {
    CMessageList list;
    for (const std::string& name : names)
        EXPECT_EQ(list.Add(Text(name, "text of " + name)), "") << name;
    return list;
}

// Loads path, with what the load said on standard error.
CMessageList Loaded(const std::string& path, std::string& said) {
    CMessageList list;
    std::string error;
    // The check on Load does not end the function when it fails, so the capture begun here is
    // always closed two lines on. An open capture would swallow later output and make the next one
    // fail.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(list.Load(path, error)) << error;
    said = testing::internal::GetCapturedStderr();
    return list;
}

TEST(MessageList, ASaveAndALoadKeepEveryByteOfEachTextAndItsWayOfSending) {
    TempDir dir;
    const std::string path = dir.File("messages.jsonl");
    // Each row puts at risk something a careless store would lose: blanks at the ends, a NUL, bare
    // CR and LF, or a backslash typed by the user. The NUL row gives its length, 5, because a
    // plain literal would end at the first zero byte.
    const struct {
        const char* name;
        std::string text;
        bool hex;
        LineEnd lineEnd;
        bool escapes;
    } cases[] = {
        {"CJK", "登录 用户 管理员", false, LineEnd::None, false},
        {"INI's own characters", "a;b=c [s] #x %y", false, LineEnd::Cr, false},
        {"quotes", "\"quoted\" 'single' \\\"", false, LineEnd::Lf, true},
        {"blanks at the ends", "  \t padded \t  ", false, LineEnd::CrLf, false},
        {"line breaks", "one\r\ntwo\nthree\r", false, LineEnd::None, false},
        {"a NUL and controls", std::string("a\0b\x01\x7f", 5), false, LineEnd::None, false},
        {"escapes as typed", "AT\\r\\n\\x41", false, LineEnd::None, true},
        {"hex digits", "48 65 6C 6C 6F", true, LineEnd::None, false},
        {"the send box's limit", std::string(kMessageLongestText, 'x'), false, LineEnd::Lf, false},
        {"名字 with ; and =", "x", false, LineEnd::None, false},
    };
    CMessageList list;
    for (const auto& c : cases) {
        SavedMessage m = Text(c.name, c.text);
        m.hex = c.hex;
        m.lineEnd = c.lineEnd;
        m.escapes = c.escapes;
        // Stops at the first refusal, because the last loop uses one index for cases, list and
        // back alike.
        ASSERT_EQ(list.Add(m), "") << c.name;
    }
    std::string error;
    ASSERT_TRUE(list.Save(path, error)) << error;
    std::string said;
    const CMessageList back = Loaded(path, said);
    EXPECT_EQ(said, "");
    // The count is checked first, so the loop cannot index past cases, and a lost message shows
    // here and not as a run of shifted mismatches.
    ASSERT_EQ(back.Count(), std::size(cases));
    for (std::size_t i = 0; i < back.Count(); ++i)
        EXPECT_EQ(back.Messages()[i], list.Messages()[i]) << cases[i].name;
}

// Pins the exact bytes: the order of the keys, no blanks between them, and a newline after the
// last object too. The text's own CR LF is written as \r\n escapes, so a message stays on one line
// of the file, and it is kept apart from the line end added at sending, "crlf".
TEST(MessageList, TheFileIsOneJsonObjectALine) {
    CMessageList list;
    SavedMessage m = Text("login", "user\r\n");
    m.lineEnd = LineEnd::CrLf;
    m.escapes = true;
    ASSERT_EQ(list.Add(m), "");
    ASSERT_EQ(list.Add(Text("q", "?")), "");
    EXPECT_EQ(list.Stored(),
              "{\"name\":\"login\",\"text\":\"user\\r\\n\",\"hex\":false,\"line_end\":\"crlf\","
              "\"escapes\":true}\n"
              "{\"name\":\"q\",\"text\":\"?\",\"hex\":false,\"line_end\":\"none\","
              "\"escapes\":false}\n");
}

TEST(MessageList, RefusesWhatCannotBeKeptWithATextThatSaysWhy) {
    const CMessageList list = ListOf({"login", "status"});
    // Refusal only asks and changes nothing, so one const list serves every row. The length rows
    // are one byte over their limits; the UTF-8 row begins with B5, a byte that can only continue
    // a character.
    const struct {
        const char* what;
        SavedMessage message;
        const char* why;
    } cases[] = {
        {"empty name", Text("", "x"), "A message needs a name."},
        {"blank name", Text(" \t ", "x"), "A message needs a name."},
        {"empty text", Text("reset", ""), "The message \"reset\" has no text."},
        {"name taken", Text("login", "x"), "There is a message named \"login\" already."},
        {"name taken but for blanks", Text(" status ", "x"),
         "There is a message named \"status\" already."},
        {"line break in the name", Text("a\nb", "x"), "A message's name is one line."},
        {"name too long", Text(std::string(kMessageLongestName + 1, 'n'), "x"),
         "A message's name is at most 200 bytes."},
        {"text too long", Text("big", std::string(kMessageLongestText + 1, 'x')),
         "A message's text is at most 60000 bytes."},
        {"not UTF-8", Text("gbk", "\xB5\xC7"), "A message is kept as UTF-8 text."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.Refusal(c.message), c.why) << c.what;

    CMessageList changed = ListOf({"login", "status"});
    // Add and Rename answer with the same texts as Refusal, and an empty string means the change
    // was made.
    EXPECT_EQ(changed.Add(Text("login", "again")), "There is a message named \"login\" already.");
    EXPECT_EQ(changed.Rename(1, "login"), "There is a message named \"login\" already.");
    EXPECT_EQ(changed.Rename(0, ""), "A message needs a name.");
    EXPECT_EQ(NamesOf(changed), (Names{"login", "status"})) << "a refusal changes nothing";
    // A rename compares the new name with the other messages only; otherwise confirming an
    // unchanged name would be refused as taken.
    EXPECT_EQ(changed.Rename(0, "login"), "") << "a message keeps its own name";
    // Blanks at the ends are cut off before the name is kept, while the one inside stays: "  sign
    // in " becomes "sign in".
    EXPECT_EQ(changed.Rename(0, "  sign in "), "");
    EXPECT_EQ(NamesOf(changed), (Names{"sign in", "status"}));
}

TEST(MessageList, MovesRemovesAndFindsBySearch) {
    CMessageList list = ListOf({"a", "b", "c", "d"});
    // The second index is the place the message has after the move. Move(0, 3) takes a out,
    // leaving b c d, and puts it back at 3; Move(3, 1) then takes it from the end and puts it
    // between b and c.
    EXPECT_TRUE(list.Move(0, 3));
    EXPECT_EQ(NamesOf(list), (Names{"b", "c", "d", "a"}));
    EXPECT_TRUE(list.Move(3, 1));
    EXPECT_EQ(NamesOf(list), (Names{"b", "a", "c", "d"}));
    // With four messages the last valid place is 3, so 4 is refused. The names checked after the
    // Remove show that nothing moved.
    EXPECT_FALSE(list.Move(0, 4));
    list.Remove(2);
    EXPECT_EQ(NamesOf(list), (Names{"b", "a", "d"}));
    // d was at 3 and slid down to 2 when c was removed, so an index held across a Remove can name
    // another message.
    EXPECT_EQ(list.Find("d"), 2u);
    EXPECT_EQ(list.Find("c"), CMessageList::npos);

    CMessageList found;
    ASSERT_EQ(found.Add(Text("Login", "user admin")), "");
    ASSERT_EQ(found.Add(Text("status", "STAT?")), "");
    ASSERT_EQ(found.Add(Text("登录", "x")), "");
    // Search gives indexes into the list, in list order, and an empty search matches every
    // message.
    EXPECT_EQ(found.Search(""), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(found.Search("LOG"), (std::vector<std::size_t>{0})) << "by name, either case";
    // Both the name "status" and the text "STAT?" match, yet the index comes once.
    EXPECT_EQ(found.Search("stat"), (std::vector<std::size_t>{1})) << "by name and text";
    EXPECT_EQ(found.Search("登"), (std::vector<std::size_t>{2}));
    EXPECT_EQ(found.Search("none"), (std::vector<std::size_t>{}));
}

// An import: the other list's messages after these, in their order, those of a name kept here
// passed by with the kept one left as it is.
TEST(MessageList, AMergeAddsTheNewNamesAndPassesByTheTakenOnes) {
    CMessageList list = ListOf({"a", "b"});
    CMessageList other;
    for (const SavedMessage& m : {Text("c", "3"), Text("b", "other b"), Text("d", "4")})
        ASSERT_EQ(other.Add(m), "");
    // The return value is the names passed by, in the other list's order. Here c lands at 2 and d
    // at 3, with no gap for the b skipped between them.
    EXPECT_EQ(list.Merge(other), Names{"b"});
    EXPECT_EQ(NamesOf(list), (Names{"a", "b", "c", "d"}));
    EXPECT_EQ(list.Messages()[1].text, "text of b");
    EXPECT_EQ(list.Messages()[3], Text("d", "4"));
    EXPECT_EQ(list.Merge(other), (Names{"c", "b", "d"})) << "a second import adds nothing";
    EXPECT_EQ(list.Count(), 4u);
}

// A file edited by hand: each damaged line is left out alone, and the load says which and why.
TEST(MessageList, ADamagedFileLosesOnlyItsDamagedLinesAndSaysWhichOnStandardError) {
    TempDir dir;
    const std::string path = dir.File("messages.jsonl");
    WriteWholeFile(path, "{\"name\":\"one\",\"text\":\"1\"}\n"
                         "{\"name\":\"two\",\"text\":\"2\"\n"
                         "\n"
                         "{\"name\":\"three\",\"text\":\"3\",\"hex\":true,\"comment\":\"mine\"}\r\n"
                         "{\"text\":\"no name\"}\n"
                         "{\"name\":\"four\",\"text\":4}\n"
                         "{\"name\":\"one\",\"text\":\"again\"}\n"
                         "{\"name\":\"five\",\"text\":\"5\",\"line_end\":\"lfcr\"}\n"
                         "{\"name\":\"six\",\"text\":\"6\",\"hex\":\"yes\"}\n"
                         "[\"seven\",\"7\"]\n"
                         "{\"name\":\"eight\",\"text\":\"\"}\n"
                         "{\"name\":\"nine\",\"text\":\"\xB5\xC7\"}\n"
                         "{\"name\":\"ten\",\"text\":\"10\",\"line_end\":\"lf\"}");
    std::string said;
    const CMessageList list = Loaded(path, said);
    EXPECT_EQ(NamesOf(list), (Names{"one", "three", "ten"}));
    EXPECT_TRUE(list.Messages()[1].hex);
    EXPECT_EQ(list.Messages()[2].lineEnd, LineEnd::Lf);
    const std::string at = path + ":";
    EXPECT_EQ(said, at + "2: left out: not JSON\n" +                                      //
                        at + "5: left out: no \"name\"\n" +                               //
                        at + "6: left out: \"text\" is not a string\n" +                  //
                        at + "7: left out: There is a message named \"one\" already.\n" + //
                        at + "8: left out: \"line_end\" is not one of none, cr, lf, crlf\n" + at +
                        "9: left out: \"hex\" is not true or false\n" +             //
                        at + "10: left out: not a JSON object\n" +                  //
                        at + "11: left out: The message \"eight\" has no text.\n" + //
                        at + "12: left out: not JSON\n");
}

TEST(MessageList, AMissingFileIsAnEmptyListAndWhatIsNotARegularFileIsRefused) {
    TempDir dir;
    // Starts with a message in it, to show that a load replaces the list and does not add to it.
    CMessageList list = ListOf({"kept"});
    std::string error;
    EXPECT_TRUE(list.Load(dir.File("none.jsonl"), error));
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(error, "");

    const std::string fifo = dir.File("fifo.jsonl");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    list = ListOf({"kept"});
    // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here,
    // so the kind of file has to be found out without such an open.
    EXPECT_FALSE(list.Load(fifo, error)) << "a FIFO would block the load";
    EXPECT_EQ(error, "not a regular file");
    // A failed load empties the list as well: the message put back above is gone.
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.Save(fifo, error));
    // Save's error names the path itself, while Load's is the bare reason.
    EXPECT_EQ(error, fifo + " is not a regular file");
    EXPECT_FALSE(list.Load(dir.Path(), error)) << "a folder";
}

TEST(MessageList, ASaveMakesTheFolderKeepsLinksAndModesAndLeavesAReadOnlyFileAlone) {
    TempDir dir;
    std::string error;
    const CMessageList list = ListOf({"a"});
    // Neither config nor profile exists yet, so the save has to make two levels of folders.
    const std::string deep = dir.File("config/profile/messages.jsonl");
    ASSERT_TRUE(list.Save(deep, error)) << error;
    EXPECT_EQ(ReadWholeFile(deep), list.Stored());

    const std::string real = dir.File("real.jsonl");
    const std::string link = dir.File("link.jsonl");
    WriteWholeFile(real, "");
    // The mode is set after the file is made, so the umask has no say in it.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // The link's target is relative and is resolved from the link's own folder, not from the
    // working directory.
    std::filesystem::create_symlink("real.jsonl", link);
    ASSERT_TRUE(list.Save(link, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(ReadWholeFile(real), list.Stored());
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The temporary name swaps the extension: real.jsonl is saved by way of real.tmp. A leftover
    // there must not stop the next save.
    const std::string leftover = dir.File("real.tmp");
    WriteWholeFile(leftover, "half a save");
    ASSERT_TRUE(list.Save(real, error));
    EXPECT_FALSE(std::filesystem::exists(leftover)) << "a killed save's file is removed";

    // Replacing a file by a rename needs write permission on its folder only, so the file's own
    // mode would not stop that by itself.
    ASSERT_EQ(::chmod(real.c_str(), 0440), 0);
    EXPECT_FALSE(ListOf({"b"}).Save(real, error));
    EXPECT_EQ(error, real + " is read-only: it is left as it is");
    EXPECT_EQ(ReadWholeFile(real), list.Stored());
}

// A process that saves two lists in turn for ever, killed at some moment: the file is always
// one of them whole, and a load after the kill gives it whole.
TEST(MessageList, TheFileSurvivesAKillDuringItsSave) {
    TempDir dir;
    const std::string path = dir.File("messages.jsonl");
    CMessageList lists[2];
    // Each list stores more than 800,000 bytes, so a file written in place would be seen half done
    // by the reader below. Both have the same length, so only comparing the contents tells them
    // apart.
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(lists[0].Add(Text("a" + std::to_string(i), std::string(2000, 'a'))), "");
        ASSERT_EQ(lists[1].Add(Text("b" + std::to_string(i), std::string(2000, 'b'))), "");
    }
    const std::string stored[2] = {lists[0].Stored(), lists[1].Stored()};
    std::string error;
    // Saved once before the fork, so the first read already finds a whole file.
    ASSERT_TRUE(lists[0].Save(path, error)) << error;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Starts at 1, so the child's first save writes lists[1] over the lists[0] already there
        // and counts as a change. The child leaves by _Exit, which runs no destructors, so its
        // copy of dir is not torn down under the parent.
        for (unsigned i = 1;; ++i)
            if (!lists[i % 2].Save(path, error))
                std::_Exit(1);
    }
    // Watch the file change hands a few times, each time whole, then kill the saver.
    int changes = 0;
    std::string last = stored[0];
    // Six changes are enough, and the limit on reads ends the loop even if the saver has stopped.
    for (int reads = 0; reads < 200000 && changes < 6; ++reads) {
        const std::string now = ReadWholeFile(path);
        // Compared inside ASSERT_TRUE and not with ASSERT_EQ, which would print both huge texts on
        // a failure.
        ASSERT_TRUE(now == stored[0] || now == stored[1]) << "a part of a save was seen";
        // Adds 1 when this read differs from the last. Two saves between two reads bring the same
        // list back and go uncounted, so the count is a lower bound.
        changes += now != last;
        last = now;
    }
    ::kill(child, SIGKILL);
    // Without a change seen, the kill would have hit no running save and the rest would prove
    // nothing.
    EXPECT_GE(changes, 1) << "the saver never replaced the file";
    int status = 0;
    // Waiting makes sure the child is gone before the load, so nothing writes the file any more.
    // An exit by _Exit(1), after a failed save, fails the next check.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself";
    std::string said;
    const CMessageList back = Loaded(path, said);
    EXPECT_EQ(said, "");
    // Which list won depends on the moment of the kill, so either is right, but never a mix.
    EXPECT_TRUE(back.Stored() == stored[0] || back.Stored() == stored[1]);
    EXPECT_EQ(back.Count(), 400u);
}

// The file of this user is found from XDG_CONFIG_HOME as the window program's profile is, so
// tarvex-cli finds it without the toolkit.
TEST(MessageList, TheUsersFileIsInTheProfilesFolder) {
    // The environment belongs to the whole process, so the old values are copied before they are
    // changed and put back at the end for the tests that follow.
    const std::string oldConfig =
        std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string tail = "/Local AppWizard-Generated Applications/tarvex-messages.jsonl";
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
    // An absolute XDG_CONFIG_HOME wins over HOME; in the two cases after it, .config under HOME is
    // used.
    EXPECT_EQ(DefaultMessagesPath(), "/x/config" + tail);
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(DefaultMessagesPath(), "/home/u/.config" + tail) << "a relative one is passed by";
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultMessagesPath(), "/home/u/.config" + tail);
    ::setenv("HOME", oldHome.c_str(), 1);
    // An empty copy stands for a variable that was not set, so it is removed again and not left
    // behind as an empty one.
    if (oldConfig.empty())
        ::unsetenv("XDG_CONFIG_HOME");
    else
        ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
}

} // namespace
