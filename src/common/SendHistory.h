#pragma once
// CSendHistory: the texts a page's Send sent, newest last, for Up and Down in the send box to
// recall: each text once (sent again, it becomes the newest), at most kSendHistoryLength, none
// longer than kSendHistoryLongestText bytes. It is kept in the profile as one text (Stored,
// Restore). No windows.
#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kSendHistoryLength = 50;
inline constexpr std::size_t kSendHistoryLongestText = 4096;

class CSendHistory {
public:
    // Keeps a text that was sent as the newest; false when it is not kept (empty or too long).
    // The walk through the texts starts again from the newest.
    bool Add(const std::string& text);

    // Up: the text before the one shown; current is the box's text, kept to come back to when
    // the walk starts at it. False at the oldest.
    bool Older(const std::string& current, std::string& text);
    // Down: the text after the one shown, and past the newest the text the walk started from.
    // False when the walk is not on a kept text.
    bool Newer(std::string& text);

    // Oldest first.
    const std::vector<std::string>& Texts() const { return m_texts; }

    // The texts as one text for the profile, and back: each text on a line, with its line
    // breaks and backslashes escaped. Restore takes at most the length and skips what Add
    // would not keep.
    std::string Stored() const;
    void Restore(const std::string& stored);

private:
    std::vector<std::string> m_texts;
    // The index of the text shown; m_texts.size() when none is (the walk has not started).
    std::size_t m_shown = 0;
    std::string m_draft;
};
