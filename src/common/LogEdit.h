#pragma once
// CLogEdit: the receive log. Appends one line per block, keeps the text under the control's
// limit by dropping the older half of the lines, and leaves the user's view alone while they
// read older lines.
#include "platform/controls/Edit.h"

class CLogEdit : public CEdit {
public:
    CLogEdit();
    ~CLogEdit() override;

    void SetTrimReserve(int nReserve) { m_nTrimReserve = nReserve; }
    int GetTrimReserve() const { return m_nTrimReserve; }

    // Appends text and CR LF at the end of the log.
    void AppendLine(LPCTSTR text);

protected:
    void OnMaxText();

    int m_nTrimReserve;

    DECLARE_MESSAGE_MAP()

private:
    int TextLength();
    // Drops the lines before line n / 2 and returns the characters removed. A log of one line
    // is dropped whole when asked by dropWholeLine, so that it cannot stay full for ever.
    int DropOlderHalf(bool dropWholeLine);
    // Ends the appended text with CR LF, whole even when the limit cut it.
    void AppendLineBreak();

    // Characters the trims at the limit removed from the start during the current append.
    int m_nRemovedAtLimit = 0;
};
