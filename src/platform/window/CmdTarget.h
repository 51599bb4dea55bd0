#pragma once
// The base of everything that has a message table: windows, and (for commands) the
// application and the document.
#include "platform/core/Object.h"
#include "platform/window/MessageMap.h"

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    ~CCmdTarget() override = default;

    // Routes a command (WM_COMMAND with a code) through this object's table; TRUE if handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;

    // The first entry of this object's tables, derived first, that matches; nullptr if none.
    const MsgMapEntry* FindEntry(UINT message, UINT code, UINT id) const;

protected:
    CCmdTarget() = default;
};
