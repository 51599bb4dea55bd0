#pragma once
// CMessageList: the saved messages, in the user's order, and their messages file. Names are
// unique; a message with an empty name or text, a name with a line break or a text longer than
// the send box takes is refused with a text that says why. No windows: tarvex-cli links it.
//
// The file is JSON Lines, one object a message:
//   {"name":"login","text":"user admin\\r\\n","hex":false,"line_end":"crlf","escapes":true}
// "name" and "text" are required; "hex" and "escapes" (false) and "line_end" ("none", "cr", "lf",
// "crlf"; "none" when left out) are not, and keys it does not know are passed by. A line that is
// not such an object, or that repeats an earlier name, is left out alone, and the load says which
// and why on the report stream. Blank lines are passed by.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "common/SavedMessage.h"

// The longest name and text kept, in bytes (a text: the send box's limit).
inline constexpr std::size_t kMessageLongestName = 200;
inline constexpr std::size_t kMessageLongestText = 60000;

// The messages file of this user: "tarvex-messages.jsonl" in the profile's folder, which is
// found from XDG_CONFIG_HOME (an absolute path) or else HOME's ".config", as the window
// program's profile is.
std::string DefaultMessagesPath();

class CMessageList {
public:
    const std::vector<SavedMessage>& Messages() const { return m_messages; }
    std::size_t Count() const { return m_messages.size(); }
    // The index of the message of that name, or npos.
    std::size_t Find(const std::string& name) const;

    // Each returns "" when done, else why not (the list is then unchanged). A name is taken
    // without the blanks at its ends.
    std::string Add(SavedMessage message);
    // Takes the place of the message at index with message (its name may change).
    std::string Replace(std::size_t index, SavedMessage message);
    std::string Rename(std::size_t index, const std::string& name);
    void Remove(std::size_t index);
    // Moves the message at from to the place to; false when either is out of range.
    bool Move(std::size_t from, std::size_t to);
    // Adds the messages of other, in their order, after these; a message whose name is here
    // already is passed by, and this one kept. Gives the names passed by.
    std::vector<std::string> Merge(const CMessageList& other);

    // Why the message cannot be kept beside the others (the one at index except, if any), or "".
    std::string Refusal(const SavedMessage& message, std::size_t except = npos) const;

    // Reads the file in place of the list. A missing file is an empty list. False, with the list
    // empty and why in error, when it cannot be read; each damaged line is said on report as
    // "FILE:LINE: left out: WHY".
    bool Load(const std::string& path, std::string& error, std::FILE* report = stderr);
    // The list as the file holds it.
    std::string Stored() const;
    // Writes the file as the settings file is written: a new temporary file, flushed to the disk,
    // renamed over it; links and permission bits kept, a read-only file left as it is. The folder
    // is made when it is missing. False with why in error.
    bool Save(const std::string& path, std::string& error) const;

    // The indexes of the messages whose name or text holds part (letters of ASCII matched in
    // either case), in order; every index for an empty part.
    std::vector<std::size_t> Search(const std::string& part) const;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    // Reads one line of the file into the list; "" or why it is left out.
    std::string LoadLine(const std::string& line);

    std::vector<SavedMessage> m_messages;
};
