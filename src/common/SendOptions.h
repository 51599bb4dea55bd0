#pragma once
// What a text send adds to the send box's text, and which address families the pages reach,
// chosen in the frame's Send menu and kept in the per-user profile; tarvex-cli takes the same
// choices as options. Everything off (the default) sends the text's bytes as they are, to IPv4
// peers and to the IPv6 addresses typed as such.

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
    // Names resolve to IPv6 as well as IPv4 addresses: a connection tries them as Happy
    // Eyeballs does (IPv6 first), a datagram goes to the first of its socket's family, and the
    // sockets a page makes are dual-stack, showing IPv4 peers as IPv4.
    bool bothFamilies = false;
};
