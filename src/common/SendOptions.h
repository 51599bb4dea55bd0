#pragma once
// What a text send adds to the send box's text, chosen in the frame's Send menu and kept in the
// per-user profile; tarvex-cli takes the same choices as options. Everything off (the default)
// sends the text's bytes as they are.

// The line end added to every text send. The numbers are those kept in the profile.
enum class LineEnd { None = 0, Cr = 1, Lf = 2, CrLf = 3 };

struct SendOptions {
    LineEnd lineEnd = LineEnd::None;
    // \r \n \t \0 \\ and \xHH in the text are read as those bytes.
    bool escapes = false;
    // Each Auto tick sends the send box's text as it stands, not as the last click read it.
    bool autoSendsBox = false;
    // Enter in the send box sends (as a click on Send), and Up and Down recall the texts Send
    // sent on that page, which are kept per user.
    bool enterSends = false;
};
