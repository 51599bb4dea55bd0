#pragma once
// The saved messages of a heavy user, for the benchmarks: 1000 of them, names of 12 bytes or so,
// texts of 40 to 200 bytes, some CJK, one in five hex, every line end.
#include <string>

#include "common/MessageList.h"

inline constexpr int kBenchMessages = 1000;

inline CMessageList ThousandMessages() {
    CMessageList list;
    for (int i = 0; i < kBenchMessages; ++i) {
        SavedMessage m;
        m.name = "message " + std::to_string(i);
        m.hex = i % 5 == 0;
        m.text = m.hex ? "7E 00 FF 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D"
                       : "STATUS? 登录 " + std::string(static_cast<std::size_t>(40 + i % 160), 'x');
        m.lineEnd = static_cast<LineEnd>(i % 4);
        list.Add(m);
    }
    return list;
}
