// The single-line edit control and its text limit.
#include "platform/controls/ControlMakers.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QValidator>
#include <algorithm>
#include <limits>

#include "platform/controls/Edit.h"
#include "platform/controls/HandleText.h"
#include "platform/gdi/QtText.h"
#include "platform/window/Styles.h"
#include "platform/window/Wnd.h"

namespace {

// Bytes of the text in the system code page (UTF-8): what the program's strings hold; or, with
// a counter set, the bytes the counter gives for that UTF-8 text.
qsizetype CodePageLength(const QString& s, const TextByteCounter& counter) {
    const QByteArray utf8 = s.toUtf8();
    if (!counter)
        return utf8.size();
    return static_cast<qsizetype>(counter(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Units of s before `end` that make up the last whole character.
qsizetype LastCharacterUnits(const QString& s, qsizetype end) {
    return end >= 2 && s[end - 1].isLowSurrogate() && s[end - 2].isHighSurrogate() ? 2 : 1;
}

// Where the fewest whole characters of s before `end` start that make up at least `bytes` bytes
// in the code page; -1 when all the characters before `end` make up fewer.
qsizetype StartOfLastBytes(const QString& s, qsizetype end, qsizetype bytes,
                           const TextByteCounter& counter) {
    qsizetype from = end;
    qsizetype taken = 0;
    while (from > 0 && taken < bytes) {
        const qsizetype n = LastCharacterUnits(s, from);
        taken += CodePageLength(s.mid(from - n, n), counter);
        from -= n;
    }
    return taken < bytes ? -1 : from;
}

// The text limit counts bytes of the code page, as the narrow-character library counts a
// text's length, so a box never holds more bytes than its limit however wide its characters.
// It binds what the user types, pastes or drops, not what the program sets: of an insertion
// only the whole characters that fit are kept, and an entry longer than the limit refuses
// only growing.
class CLimitValidator : public QValidator {
public:
    CLimitValidator(QLineEdit* edit, int limit) : QValidator(edit), m_limit(limit) {
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString& t) { m_bytes = CodePageLength(t, m_counter); });
    }
    State validate(QString& input, int& pos) const override {
        if (m_bProgramSets)
            return Acceptable;
        const qsizetype excess =
            CodePageLength(input, m_counter) - std::max<qsizetype>(m_limit, m_bytes);
        if (excess <= 0)
            return Acceptable;
        // The insertion ends at the cursor: what does not fit is taken back from there.
        const qsizetype from = StartOfLastBytes(input, pos, excess, m_counter);
        if (from < 0)
            return Invalid;
        input.remove(from, pos - from);
        pos = static_cast<int>(from);
        return Acceptable;
    }
    void SetLimit(int limit) { m_limit = limit; }
    int Limit() const { return m_limit; }
    void SetCounter(TextByteCounter counter, const QString& text) {
        m_counter = std::move(counter);
        m_bytes = CodePageLength(text, m_counter);
    }
    const TextByteCounter& Counter() const { return m_counter; }
    // While set, texts pass unchecked: the program is setting the text.
    void SetProgramSets(bool on) { m_bProgramSets = on; }

private:
    int m_limit;
    qsizetype m_bytes = 0; // of the text last accepted
    bool m_bProgramSets = false;
    TextByteCounter m_counter;
};

// Qt's line edit drops its selection when it loses the focus; an edit control keeps it (and
// only stops showing it), so the selection is there again when the focus comes back, with the
// caret at the same end. It is kept while the text stays as it was.
class CSelectionKeepingEdit : public QLineEdit {
public:
    explicit CSelectionKeepingEdit(QWidget* parent) : QLineEdit(parent) {
        QObject::connect(this, &QLineEdit::textChanged, this, [this] { Forget(); });
    }
    // The selection kept while the focus is away; false when there is none.
    bool KeptSelection(int& start, int& end) const {
        if (!m_kept.valid || hasFocus())
            return false;
        start = m_kept.start;
        end = m_kept.end;
        return true;
    }
    void Forget() { m_kept.valid = false; }
    bool Composing() const { return m_composing; }

protected:
    void inputMethodEvent(QInputMethodEvent* e) override {
        m_composing = !e->preeditString().isEmpty();
        QLineEdit::inputMethodEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        // Qt keeps the selection itself when the window or a popup takes the focus.
        const Qt::FocusReason reason = e->reason();
        if (hasSelectedText() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
            m_kept = {true, selectionStart(), selectionEnd(), cursorPosition() == selectionStart()};
        QLineEdit::focusOutEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        if (m_kept.valid && !hasSelectedText()) {
            const int length = m_kept.end - m_kept.start;
            if (m_kept.caretAtStart)
                setSelection(m_kept.end, -length);
            else
                setSelection(m_kept.start, length);
        }
        Forget();
    }

private:
    struct Kept {
        bool valid = false;
        int start = 0, end = 0;
        bool caretAtStart = false;
    } m_kept;
    bool m_composing = false;
};

class CLineEditImpl : public CControlImpl {
public:
    CLineEditImpl(DWORD style, QWidget* parent) : m_edit(new CSelectionKeepingEdit(parent)) {
        m_edit->setReadOnly((style & ES_READONLY) != 0);
        m_edit->setFrame((style & WS_BORDER) != 0);
        m_limit = new CLimitValidator(m_edit, 32767); // the Windows default text limit
        m_edit->setValidator(m_limit);
        m_edit->setMaxLength(std::numeric_limits<int>::max()); // the validator is the limit
        m_edit->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        if (style & ES_CENTER)
            m_edit->setAlignment(Qt::AlignHCenter);
        else if (style & ES_RIGHT)
            m_edit->setAlignment(Qt::AlignRight);
        if (style & ES_PASSWORD)
            m_edit->setEchoMode(QLineEdit::Password);
        QObject::connect(m_edit, &QLineEdit::textEdited, m_edit,
                         [this] { NotifyParent(EN_CHANGE); });
    }

    QWidget* Widget() const override { return m_edit; }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (HandleText(
                message, wParam, lParam, result, [this] { return m_edit->text(); },
                [this](const QString& s) { SetTextIgnoringLimit(s); }))
            return true;
        switch (message) {
        case EM_LIMITTEXT:
            m_limit->SetLimit(wParam == 0 ? 0x7FFFFFFE
                                          : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)));
            result = 0;
            return true;
        case EM_GETLIMITTEXT:
            result = m_limit->Limit();
            return true;
        case EM_SETBYTECOUNTER: {
            const auto* counter = reinterpret_cast<const TextByteCounter*>(lParam);
            m_limit->SetCounter(counter != nullptr ? *counter : TextByteCounter(), m_edit->text());
            result = 0;
            return true;
        }
        case EM_SETSEL: {
            m_edit->Forget();
            const int n = static_cast<int>(m_edit->text().size());
            int s = static_cast<int>(wParam), e = static_cast<int>(lParam);
            if (s < 0) {
                m_edit->deselect();
            } else {
                if (e < 0 || e > n)
                    e = n;
                s = std::min(s, n);
                m_edit->setSelection(s, e - s);
            }
            result = 0;
            return true;
        }
        case EM_GETSEL: {
            int s = m_edit->selectionStart(),
                e = s + static_cast<int>(m_edit->selectedText().size());
            if (s < 0)
                s = e = m_edit->cursorPosition();
            m_edit->KeptSelection(s, e);
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e);
            result = static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(s), static_cast<WORD>(e)));
            return true;
        }
        case EM_REPLACESEL:
            ReplaceSel(ToQ(reinterpret_cast<LPCTSTR>(lParam)));
            result = 0;
            return true;
        case EM_ISCOMPOSING:
            result = m_edit->Composing() ? TRUE : FALSE;
            return true;
        case EM_SETREADONLY:
            m_edit->setReadOnly(wParam != 0);
            result = TRUE;
            return true;
        default:
            return false;
        }
    }

    UINT DlgCode() const override { return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; }

private:
    // WM_SETTEXT is not bound by the text limit, as on Windows.
    void SetTextIgnoringLimit(const QString& s) {
        SetTextUnchecked(s);
        m_edit->setCursorPosition(0);
    }
    void SetTextUnchecked(const QString& s) {
        m_limit->SetProgramSets(true);
        m_edit->setText(s);
        m_limit->SetProgramSets(false);
    }

    // What does not fit under the limit is cut off, on a character boundary, and reported.
    void ReplaceSel(QString s) {
        const TextByteCounter& counter = m_limit->Counter();
        const qsizetype room = m_limit->Limit() - (CodePageLength(m_edit->text(), counter) -
                                                   CodePageLength(m_edit->selectedText(), counter));
        const qsizetype excess = CodePageLength(s, counter) - std::max<qsizetype>(0, room);
        const bool cut = excess > 0;
        if (cut)
            s.truncate(std::max<qsizetype>(0, StartOfLastBytes(s, s.size(), excess, counter)));
        QString t = m_edit->text();
        const int start =
            m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
        t.replace(start, static_cast<int>(m_edit->selectedText().size()), s);
        SetTextUnchecked(t);
        m_edit->setCursorPosition(start + static_cast<int>(s.size()));
        if (cut)
            NotifyParent(EN_MAXTEXT);
    }

    CSelectionKeepingEdit* m_edit;
    CLimitValidator* m_limit;
};

} // namespace

std::unique_ptr<CControlImpl> CreateLineEditImpl(DWORD style, QWidget* parent) {
    return std::make_unique<CLineEditImpl>(style, parent);
}
