// The multi-line edit control: the edit messages with their Windows meanings over the
// log view's text model.
#include <QByteArray>
#include <algorithm>
#include <cstring>

#include <QPointer>

#include "platform/controls/ControlMakers.h"
#include "platform/controls/Edit.h"
#include "platform/controls/LogTextView.h"
#include "platform/gdi/QtText.h"
#include "platform/window/ControlImpl.h"
#include "platform/window/Styles.h"

namespace {

constexpr int kDefaultLimit = 32767; // Windows' limit before EM_LIMITTEXT
constexpr int kMaxLimit = 0x7FFFFFFE;

class CMultiLineEditImpl : public CControlImpl {
public:
    CMultiLineEditImpl(DWORD style, QWidget* parent) : m_view(new CLogTextView(parent)) {
        m_view->setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        m_view->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        if (!(style & WS_VSCROLL))
            m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (!(style & WS_HSCROLL))
            m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->SetBeforeUse([this] {
            if (CWnd* owner = Owner())
                owner->SendMessage(EM_BEFOREUSE);
        });
    }
    ~CMultiLineEditImpl() override {
        if (m_view)
            m_view->SetBeforeUse({});
    }

    QWidget* Widget() const override { return m_view; }
    UINT DlgCode() const override {
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        result = 0;
        switch (message) {
        case WM_SETTEXT:
            SetText(ToQ(reinterpret_cast<LPCTSTR>(lParam)));
            result = TRUE;
            return true;
        case WM_GETTEXT:
            result = CopyTextOut(Model().Text(), wParam, lParam);
            return true;
        case WM_GETTEXTLENGTH:
            result = Model().Length();
            return true;
        case WM_SETREDRAW:
            m_view->SetRedraw(wParam != 0);
            return true;
        case EM_GETSEL:
            result = GetSel(reinterpret_cast<DWORD*>(wParam), reinterpret_cast<DWORD*>(lParam));
            return true;
        case EM_SETSEL:
            SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
            return true;
        case EM_REPLACESEL:
            if (!AppendAsciiThatFits(reinterpret_cast<LPCTSTR>(lParam)))
                ReplaceSel(DecodeWhatFits(reinterpret_cast<LPCTSTR>(lParam)));
            return true;
        case EM_LIMITTEXT:
            m_limit =
                wParam == 0 ? kMaxLimit : static_cast<int>(std::min<WPARAM>(wParam, kMaxLimit));
            return true;
        case EM_GETLIMITTEXT:
            result = m_limit;
            return true;
        case EM_GETLINECOUNT:
            result = Model().LineCount();
            return true;
        case EM_LINEINDEX:
            result = LineIndex(static_cast<int>(wParam));
            return true;
        case EM_LINELENGTH:
            result = LineLength(static_cast<int>(wParam));
            return true;
        case EM_LINEFROMCHAR:
            result = Model().LineFromPos(static_cast<int>(wParam) < 0 ? m_view->Caret()
                                                                      : static_cast<int>(wParam));
            return true;
        case EM_GETFIRSTVISIBLELINE:
            result = m_view->FirstVisibleLine();
            return true;
        case EM_LINESCROLL:
            m_view->ScrollColumns(static_cast<int>(wParam));
            m_view->ScrollLines(static_cast<int>(lParam));
            result = TRUE;
            return true;
        case EM_SCROLLCARET:
            m_view->ScrollCaretIntoView();
            result = TRUE;
            return true;
        case EM_SETREADONLY:
            result = TRUE;
            return true;
        case EM_ASKFRAME:
            m_view->Repaint();
            return true;
        case EM_BEFOREUSE:
            return true;
        default:
            return false;
        }
    }

private:
    CEditText& Model() const { return m_view->Model(); }

    void SetText(const QString& s) {
        // WM_SETTEXT is not bound by the limit, as on Windows.
        Model().SetText(s);
        m_view->SetSelection(0, 0);
        m_view->ScrollToTop();
        m_view->TextChanged();
    }

    LRESULT GetSel(DWORD* pStart, DWORD* pEnd) const {
        const int s = std::min(m_view->Anchor(), m_view->Caret());
        const int e = std::max(m_view->Anchor(), m_view->Caret());
        if (pStart)
            *pStart = static_cast<DWORD>(s);
        if (pEnd)
            *pEnd = static_cast<DWORD>(e);
        return MAKELPARAM(static_cast<WORD>(std::min(s, 0xFFFF)),
                          static_cast<WORD>(std::min(e, 0xFFFF)));
    }

    void SetSel(int start, int end) {
        const int n = Model().Length();
        if (start < 0) { // -1 removes the selection and leaves the caret where it is
            m_view->SetSelection(m_view->Caret(), m_view->Caret());
            return;
        }
        if (end < 0 || end > n)
            end = n;
        m_view->SetSelection(std::min(start, n), end);
    }

    int LineIndex(int line) const {
        if (line < 0)
            line = Model().LineFromPos(m_view->Caret());
        return line < Model().LineCount() ? Model().LineStart(line) : -1;
    }

    int LineLength(int pos) const {
        if (pos < 0)
            return 0;
        return Model().LineLength(Model().LineFromPos(std::min(pos, Model().Length())));
    }

    // A block far larger than the room left (a big receive shown as text) is decoded only as
    // far as it can be inserted. One byte per unit of room is enough for ASCII; no UTF-16 unit
    // takes more than three bytes, so a second try with three bytes per unit always gives more
    // units than fit, and ReplaceSel still sees (and reports) that the text was cut.
    QString DecodeWhatFits(LPCTSTR text) const {
        if (text == nullptr)
            return QString();
        const std::size_t length = std::strlen(text);
        const int s = std::min(m_view->Anchor(), m_view->Caret());
        const int e = std::max(m_view->Anchor(), m_view->Caret());
        const auto room = static_cast<std::size_t>(
            std::max(0LL, static_cast<long long>(m_limit) - (Model().Length() - (e - s))));
        for (std::size_t bytes : {room + 4, 3 * room + 4}) {
            QString decoded =
                QString::fromUtf8(text, static_cast<qsizetype>(std::min(length, bytes)));
            if (bytes >= length || static_cast<std::size_t>(decoded.size()) > room)
                return decoded;
        }
        return QString::fromUtf8(text, static_cast<qsizetype>(length));
    }

    // The log's case, an ASCII text (all of a hex line) that fits, put after the caret at the
    // end: appended as it is, without decoding it into a text of its own first. Anything else
    // goes the general way.
    bool AppendAsciiThatFits(LPCTSTR text) {
        const int length = Model().Length();
        if (text == nullptr || m_view->Anchor() != length || m_view->Caret() != length)
            return false;
        const std::size_t n = std::strlen(text);
        if (n == 0 || n > static_cast<std::size_t>(std::max(0, m_limit - length)) ||
            !Model().AppendAscii(text, static_cast<int>(n)))
            return false;
        const int caret = Model().Length();
        m_view->SetSelection(caret, caret);
        m_view->TextChanged();
        m_view->ScrollCaretIntoView();
        return true;
    }

    void ReplaceSel(QString text) {
        const int s = std::min(m_view->Anchor(), m_view->Caret());
        const int e = std::max(m_view->Anchor(), m_view->Caret());
        const int room = m_limit - (Model().Length() - (e - s));
        const bool cut = text.size() > std::max(0, room);
        if (cut) {
            int keep = std::max(0, room);
            if (keep > 0 && text[keep - 1].isHighSurrogate())
                --keep; // never split a character
            text.truncate(keep);
        }
        if (!text.isEmpty() || s != e) {
            Model().Replace(s, e, text);
            const int caret = s + static_cast<int>(text.size());
            m_view->SetSelection(caret, caret);
            m_view->TextChanged();
            m_view->ScrollCaretIntoView();
        }
        if (cut)
            NotifyParent(EN_MAXTEXT);
    }

    QPointer<CLogTextView> m_view;
    int m_limit = kDefaultLimit;
};

} // namespace

std::unique_ptr<CControlImpl> CreateMultiLineEditImpl(DWORD style, QWidget* parent) {
    return std::make_unique<CMultiLineEditImpl>(style, parent);
}
