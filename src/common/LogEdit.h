#pragma once
// CLogEdit: the receive log. Appends one line per block, keeps the text under the control's
// limit by dropping the older half of the lines, and leaves the user's view alone while they
// read older lines.
//
// A line of plain ASCII (no CR, nothing above 127) is held back and put into the control, with
// every line held after it, the next time the control is used: before it paints, takes input,
// is read by assistive technology or gets any message. The trims those lines bring are worked
// out from their lengths as they come, so a burst of blocks between two frames costs only the
// lines still there at the frame, and the control ends up with the text, selection and view
// that appending each line would have left, whether the log follows its end or the user reads
// older lines.
#include "common/HeldLines.h"
#include "common/LogTrim.h"
#include "platform/controls/Edit.h"

class CLogEdit : public CEdit {
public:
    CLogEdit();
    ~CLogEdit() override;

    void SetTrimReserve(int nReserve) { m_nTrimReserve = nReserve; }
    int GetTrimReserve() const { return m_nTrimReserve; }

    // Appends text and CR LF at the end of the log.
    void AppendLine(LPCTSTR text);

    // Whether lines may be held back (on unless turned off); off, every line goes into the
    // control as it comes, which is what holding them must come to.
    void SetHoldBack(bool on);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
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
    void AppendNow(LPCTSTR text);

    // Holding lines back. The log as it stands is the control's text followed by the held lines.
    bool Hold(const char* text);
    bool StartHolding();
    long long HeldLogLength() const { return m_nControlLength + m_held.Length(); }
    int HeldLogLines() const { return m_nControlLines + m_held.Count(); }
    long long HeldLogLineStart(int line);
    // Where DropOlderHalf cuts the log that is left after the cut `from`.
    LogCut HalfCut(LogCut from, bool dropWholeLine);
    void DropHeldLogBefore(long long pos);
    void PutHeldLines();
    // The control's own handling of a message, past this log's.
    LRESULT Control(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return DefWindowProc(message, wParam, lParam);
    }

    // Characters the trims at the limit removed from the start during the current append.
    int m_nRemovedAtLimit = 0;

    bool m_bHoldBack = true;
    CHeldLines m_held;
    // The control while lines are held: its limit, length and line count.
    long long m_nLimit = 0;
    long long m_nControlLength = 0;
    int m_nControlLines = 1;
    // Whether the user reads older lines, and then their selection and the start of the
    // topmost line in view, in the log as it stands.
    bool m_bReading = false;
    long long m_nSelStart = 0;
    long long m_nSelEnd = 0;
    long long m_nTopStart = 0;
};
