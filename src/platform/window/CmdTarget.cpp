/*
 * Finds the handler for a message by walking a chain of tables from the most derived class to its
 * bases, and runs it for commands. The virtual GetMessageMap picks the start, and the first match
 * wins, so a derived entry hides a base one.
 */
#include "platform/window/CmdTarget.h"

const CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", &CObject::classCObject, nullptr};
const CRuntimeClass* CCmdTarget::GetRuntimeClass() const {
    return &classCCmdTarget;
}

const MessageMap* CCmdTarget::GetThisMessageMap() {
    // The array needs one element, but the count of 0 keeps it from being matched; the null base
    // pointer ends the walk.
    static const MsgMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries, 0};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

static bool Matches(const MsgMapEntry& e, UINT message, UINT code, UINT id) {
    if (e.message != message)
        return false;
    const bool hasId = message == WM_COMMAND || message == WM_NOTIFY;
    const bool reflected =
        message == WM_REFLECT_BASE + WM_COMMAND || message == WM_REFLECT_BASE + WM_NOTIFY;
    // The id range includes both ends: 100 to 105 accepts 105 but not 106.
    if (hasId)
        return e.code == code && id >= e.idFirst && id <= e.idLast;
    if (reflected)
        return e.code == code;
    return true;
}

const MsgMapEntry* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
    for (const MessageMap* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (int i = 0; i < map->count; ++i)
            if (Matches(map->entries[i], message, code, id))
                return &map->entries[i];
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode) {
    const MsgMapEntry* e = FindEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (e == nullptr)
        return FALSE;
    // The id goes in the low word and the code in the high word: id 100 with code 1 gives
    // 0x00010064.
    e->thunk(this, MAKEWPARAM(static_cast<WORD>(nID), static_cast<WORD>(nCode)), 0);
    return TRUE;
}
