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
    // Drops the lines before line n / 2. A log of one line is dropped whole when asked by
    // dropWholeLine, so that it cannot stay full for ever.
    void DropOlderHalf(bool dropWholeLine);
};
