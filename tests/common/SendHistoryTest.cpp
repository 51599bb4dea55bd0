// The texts Send sent, for Up and Down: each once, the newest last, at most fifty, none over
// 4 KiB; the walk back and forth with the text typed before it; the profile's text and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/SendHistory.h"

namespace {

using Texts = std::vector<std::string>;

CSendHistory Of(const Texts& sent) {
    CSendHistory history;
    for (const std::string& t : sent)
        history.Add(t);
    return history;
}

TEST(SendHistory, KeepsEachTextOnceNewestLastAndNeitherEmptyNorLongTexts) {
    const std::string longest(kSendHistoryLongestText, 'x');
    const struct {
        const char* what;
        Texts sent;
        Texts kept;
    } cases[] = {
        {"in order", {"a", "b", "c"}, {"a", "b", "c"}},
        {"sent again becomes the newest", {"a", "b", "a"}, {"b", "a"}},
        {"twice in a row", {"a", "a"}, {"a"}},
        {"empty", {"", "a", ""}, {"a"}},
        {"4 KiB is kept", {longest}, {longest}},
        {"one byte more is not", {"a", longest + "y"}, {"a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Of(c.sent).Texts(), c.kept) << c.what;
}

TEST(SendHistory, KeepsTheFiftyNewest) {
    Texts sent;
    for (int i = 0; i < 60; ++i)
        sent.push_back("t" + std::to_string(i));
    const CSendHistory history = Of(sent);
    ASSERT_EQ(history.Texts().size(), kSendHistoryLength);
    EXPECT_EQ(history.Texts().front(), "t10");
    EXPECT_EQ(history.Texts().back(), "t59");
}

// Up and Down as a terminal's: Up from the typed text walks back to the oldest and stays
// there, Down walks forward and past the newest gives the typed text back.
TEST(SendHistory, UpAndDownWalkTheTextsAndComeBackToTheOneTyped) {
    CSendHistory history = Of({"one", "two", "three"});
    std::string text;
    EXPECT_FALSE(history.Newer(text)) << "nothing newer than the box";
    const struct {
        bool up;
        bool moved;
        const char* shown;
    } steps[] = {
        {true, true, "three"},  {true, true, "two"},     {true, true, "one"},
        {true, false, "one"},   {false, true, "two"},    {false, true, "three"},
        {false, true, "typed"}, {false, false, "typed"}, {true, true, "three"},
    };
    std::string box = "typed";
    for (const auto& s : steps) {
        SCOPED_TRACE(s.shown);
        const bool moved = s.up ? history.Older(box, text) : history.Newer(text);
        EXPECT_EQ(moved, s.moved);
        if (moved)
            box = text;
        EXPECT_EQ(box, s.shown);
    }
    // A send starts the walk again from the newest.
    history.Add("four");
    ASSERT_TRUE(history.Older("", text));
    EXPECT_EQ(text, "four");
    EXPECT_FALSE(CSendHistory().Older("x", text)) << "nothing to recall";
}

TEST(SendHistory, TheProfilesTextGivesTheSameTextsBack) {
    const Texts texts = {"plain",        "back\\slash", "line\nbreak", "cr\r",
                         "\\n as typed", "中文",        "ends with \\"};
    CSendHistory restored;
    restored.Restore(Of(texts).Stored());
    EXPECT_EQ(restored.Texts(), texts);

    // What the history would not keep is skipped; an empty text gives nothing.
    CSendHistory edited;
    edited.Restore("a\n\n" + std::string(kSendHistoryLongestText + 1, 'x') + "\nb\na\n");
    EXPECT_EQ(edited.Texts(), (Texts{"b", "a"}));
    edited.Restore("");
    EXPECT_TRUE(edited.Texts().empty());
}

} // namespace
