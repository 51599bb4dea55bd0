// The standard controls: buttons, single-line edits, static texts. The multi-line edit has
// a file of its own (MultiLineEdit.cpp).
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <strings.h>

#include "platform/core/Resources.h"
#include "platform/gdi/QtText.h"
#include "platform/gdi/StockObject.h"
#include "platform/window/ClientDC.h"
#include "platform/window/ControlImpl.h"
#include "platform/window/Styles.h"
#include "platform/window/Wnd.h"

std::unique_ptr<CControlImpl> CreateMultiLineEditImpl(DWORD style, QWidget* parent);

void CControlImpl::NotifyParent(UINT code) const {
    CWnd* owner = Owner();
    CWnd* parent = owner ? owner->GetParent() : nullptr;
    if (parent == nullptr)
        return;
    parent->SendMessage(
        WM_COMMAND, MAKEWPARAM(static_cast<WORD>(owner->GetDlgCtrlID()), static_cast<WORD>(code)),
        reinterpret_cast<LPARAM>(owner->m_hWnd));
}

namespace {

// Text messages common to every control whose text is one string.
template <class GetFn, class SetFn>
bool HandleText(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, GetFn get, SetFn set) {
    switch (message) {
    case WM_SETTEXT:
        set(ToQ(reinterpret_cast<LPCTSTR>(lParam)));
        result = TRUE;
        return true;
    case WM_GETTEXT:
        result = CopyTextOut(get(), wParam, lParam);
        return true;
    case WM_GETTEXTLENGTH:
        result = get().size();
        return true;
    default:
        return false;
    }
}

class CButtonImpl : public CControlImpl {
public:
    CButtonImpl(DWORD style, QWidget* parent) : m_type(style & BS_TYPEMASK) {
        switch (m_type) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            m_check = new QCheckBox(parent);
            m_check->setTristate(m_type == BS_3STATE || m_type == BS_AUTO3STATE);
            m_button = m_check;
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            m_radio = new QRadioButton(parent);
            m_radio->setAutoExclusive(false); // groups follow the dialog's WS_GROUP marks
            m_button = m_radio;
            break;
        case BS_GROUPBOX:
            m_group = new QGroupBox(parent);
            m_group->setFocusPolicy(Qt::NoFocus);
            break;
        default: {
            auto* push = new QPushButton(parent);
            push->setAutoDefault(false);
            push->setDefault(m_type == BS_DEFPUSHBUTTON);
            m_button = push;
            break;
        }
        }
        if (m_button) {
            m_button->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
            QObject::connect(m_button, &QAbstractButton::clicked, m_button, [this] { Clicked(); });
        }
    }

    QWidget* Widget() const override { return m_group ? static_cast<QWidget*>(m_group) : m_button; }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (HandleText(
                message, wParam, lParam, result, [this] { return m_text; },
                [this](const QString& s) { SetText(s); }))
            return true;
        switch (message) {
        case BM_GETCHECK:
            result = GetCheck();
            return true;
        case BM_SETCHECK:
            SetCheck(static_cast<int>(wParam));
            result = 0;
            return true;
        case BM_CLICK:
            if (m_button && m_button->isEnabled())
                m_button->click();
            result = 0;
            return true;
        default:
            return false;
        }
    }

    UINT DlgCode() const override {
        if (m_radio)
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (m_type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (m_type == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (m_group)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    }

    bool IsRadio() const { return m_radio != nullptr; }

private:
    void SetText(const QString& s) {
        m_text = s;
        if (m_group)
            m_group->setTitle(WithoutMnemonics(s));
        else
            m_button->setText(s); // Qt reads '&' as the same mnemonic mark
    }

    int GetCheck() const {
        if (m_check)
            return m_check->checkState() == Qt::Checked            ? 1
                   : m_check->checkState() == Qt::PartiallyChecked ? 2
                                                                   : 0;
        if (m_radio)
            return m_radio->isChecked() ? 1 : 0;
        return 0;
    }

    void SetCheck(int state) {
        if (m_check)
            m_check->setCheckState(state == 1                            ? Qt::Checked
                                   : state == 2 && m_check->isTristate() ? Qt::PartiallyChecked
                                                                         : Qt::Unchecked);
        else if (m_radio)
            m_radio->setChecked(state == 1);
    }

    void Clicked() {
        // A plain (non-automatic) box keeps its state: the program sets it. Qt has toggled
        // it already, so put it back.
        if (m_type == BS_CHECKBOX)
            m_check->setChecked(!m_check->isChecked());
        if (m_type == BS_RADIOBUTTON)
            m_radio->setChecked(!m_radio->isChecked());
        if (m_type == BS_AUTORADIOBUTTON)
            CheckInGroup();
        NotifyParent(BN_CLICKED);
    }

    // An automatic radio button unchecks the others of its group: the buttons from the
    // previous WS_GROUP mark up to the next.
    void CheckInGroup();

    DWORD m_type;
    QString m_text;
    QAbstractButton* m_button = nullptr;
    QCheckBox* m_check = nullptr;
    QRadioButton* m_radio = nullptr;
    QGroupBox* m_group = nullptr;
};

void CButtonImpl::CheckInGroup() {
    m_radio->setChecked(true);
    CWnd* self = Owner();
    CWnd* parent = self ? self->GetParent() : nullptr;
    if (parent == nullptr)
        return;
    // Find the group: walk back to the WS_GROUP that starts it, forward to the next.
    const std::vector<CWnd*> order = parent->GetChildWindows();
    auto pos = std::find(order.begin(), order.end(), self);
    if (pos == order.end())
        return;
    auto first = pos;
    while (first != order.begin() && !((*first)->GetStyle() & WS_GROUP))
        --first;
    for (auto it = first; it != order.end(); ++it) {
        if (it != first && ((*it)->GetStyle() & WS_GROUP))
            break;
        if (*it == self)
            continue;
        auto* impl = dynamic_cast<CButtonImpl*>((*it)->GetControlImpl());
        if (impl && impl->IsRadio())
            (*it)->SendMessage(BM_SETCHECK, 0);
    }
}

// The text limit binds what the user types, not what the program sets: an entry longer
// than the limit refuses only growing.
class CLimitValidator : public QValidator {
public:
    CLimitValidator(QLineEdit* edit, int limit) : QValidator(edit), m_limit(limit) {
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString& t) { m_length = t.size(); });
    }
    State validate(QString& input, int&) const override {
        return input.size() > m_limit && input.size() > m_length ? Invalid : Acceptable;
    }
    void SetLimit(int limit) { m_limit = limit; }
    int Limit() const { return m_limit; }

private:
    int m_limit;
    qsizetype m_length = 0; // of the text last accepted
};

class CLineEditImpl : public CControlImpl {
public:
    CLineEditImpl(DWORD style, QWidget* parent) : m_edit(new QLineEdit(parent)) {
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
        case EM_SETSEL: {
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
        m_edit->setText(s);
        m_edit->setCursorPosition(0);
    }

    // What does not fit under the limit is cut off and reported.
    void ReplaceSel(QString s) {
        const int room = m_limit->Limit() - (static_cast<int>(m_edit->text().size()) -
                                             static_cast<int>(m_edit->selectedText().size()));
        const bool cut = s.size() > std::max(0, room);
        if (cut)
            s.truncate(std::max(0, room));
        QString t = m_edit->text();
        const int start =
            m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
        t.replace(start, static_cast<int>(m_edit->selectedText().size()), s);
        m_edit->setText(t);
        m_edit->setCursorPosition(start + static_cast<int>(s.size()));
        if (cut)
            NotifyParent(EN_MAXTEXT);
    }

    QLineEdit* m_edit;
    CLimitValidator* m_limit;
};

// A label whose painting is first offered to the control behind it.
class CStaticLabel : public QLabel {
public:
    using Painter = std::function<bool(QLabel*)>;
    CStaticLabel(QWidget* parent, Painter painter)
        : QLabel(parent), m_painter(std::move(painter)) {}
    void DropPainter() { m_painter = nullptr; }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!m_painter || !m_painter(this))
            QLabel::paintEvent(e);
    }

private:
    Painter m_painter;
};

class CStaticImpl : public CControlImpl {
public:
    CStaticImpl(DWORD style, QWidget* parent)
        : m_label(new CStaticLabel(parent, [this](QLabel*) { return PaintColoured(); })),
          m_style(style) {
        m_label->setTextFormat(Qt::PlainText);
        const DWORD type = style & SS_TYPEMASK;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
        if (type == SS_CENTER)
            align = Qt::AlignHCenter | Qt::AlignTop;
        else if (type == SS_RIGHT)
            align = Qt::AlignRight | Qt::AlignTop;
        else if (type == SS_ICON)
            align = Qt::AlignLeft | Qt::AlignTop;
        if (style & SS_CENTERIMAGE)
            align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        m_label->setAlignment(align);
        m_label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
        m_label->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    }
    ~CStaticImpl() override {
        if (m_label)
            m_label->DropPainter();
    }

    QWidget* Widget() const override { return m_label; }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == WM_NCHITTEST) { // a static lets the mouse through unless it notifies
            const DWORD style = Owner() ? Owner()->GetStyle() : m_style;
            result = (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
            return true;
        }
        return HandleText(
            message, wParam, lParam, result, [this] { return m_text; },
            [this](const QString& s) { SetText(s); });
    }

    UINT DlgCode() const override { return DLGC_STATIC; }
    DWORD Style() const { return m_style; }

private:
    void SetText(const QString& s) {
        m_text = s;
        if ((m_style & SS_TYPEMASK) == SS_ICON) { // the text names an icon resource: "#128"
            const IconResource* icon =
                s.startsWith('#') ? FindIconResource(s.mid(1).toUInt()) : nullptr;
            m_label->setPixmap(icon ? QPixmap(icon->xpm) : QPixmap());
            return;
        }
        m_shown = (m_style & SS_NOPREFIX) ? s : WithoutMnemonics(s);
        ShowTextSoon();
    }

    // Labels that change at every reception (counters, time) would repaint what lies behind
    // them each time: the newest text is shown at once, then at most once per frame.
    void ShowTextSoon() {
        constexpr int kFrameMs = 16;
        if (!m_shownClock.isValid() || m_shownClock.elapsed() >= kFrameMs) {
            ShowText();
            return;
        }
        if (m_bShowPending)
            return;
        m_bShowPending = true;
        QTimer::singleShot(kFrameMs - static_cast<int>(m_shownClock.elapsed()),
                           m_timerContext.get(), [this] { ShowText(); });
    }
    void ShowText() {
        m_bShowPending = false;
        m_shownClock.restart();
        if (m_label && m_label->text() != m_shown)
            m_label->setText(m_shown);
    }

    // The parent chooses the colours (WM_CTLCOLOR, which the control may answer itself);
    // no brush leaves the label's usual painting.
    bool PaintColoured() {
        CWnd* owner = Owner();
        CWnd* parent = owner ? owner->GetParent() : nullptr;
        if (parent == nullptr)
            return false;
        CClientDC dc(owner);
        const auto dcParam = reinterpret_cast<WPARAM>(static_cast<CDC*>(&dc));
        const auto* brush =
            reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLOR, dcParam, CTLCOLOR_STATIC));
        if (brush == nullptr)
            return false;
        QPainter p(m_label);
        if (!brush->bHollow)
            p.fillRect(m_label->rect(), ToQColor(brush->color));
        const QRect area = m_label->contentsRect();
        const int flags =
            static_cast<int>(m_label->alignment()) | (m_label->wordWrap() ? Qt::TextWordWrap : 0);
        if (dc.GetCurrentFont() && dc.GetCurrentFont()->GetQFont())
            p.setFont(*dc.GetCurrentFont()->GetQFont());
        if (dc.GetBkMode() == OPAQUE)
            p.fillRect(p.boundingRect(area, flags, m_label->text()), ToQColor(dc.GetBkColor()));
        p.setPen(ToQColor(dc.GetTextColor()));
        p.drawText(area, flags, m_label->text());
        return true;
    }

    QPointer<CStaticLabel> m_label;
    DWORD m_style;
    QString m_text;
    QString m_shown; // the text as the label shows it
    QElapsedTimer m_shownClock;
    bool m_bShowPending = false;
    std::unique_ptr<QObject> m_timerContext = std::make_unique<QObject>(); // cancels with us
};

} // namespace

std::unique_ptr<CControlImpl> CreateControlImpl(LPCTSTR className, DWORD style, DWORD, LPCTSTR text,
                                                QWidget* parent) {
    if (className == nullptr)
        return nullptr;
    std::unique_ptr<CControlImpl> impl;
    if (strcasecmp(className, "BUTTON") == 0)
        impl = std::make_unique<CButtonImpl>(style, parent);
    else if (strcasecmp(className, "EDIT") == 0)
        impl = (style & ES_MULTILINE) ? CreateMultiLineEditImpl(style, parent)
                                      : std::make_unique<CLineEditImpl>(style, parent);
    else if (strcasecmp(className, "STATIC") == 0)
        impl = std::make_unique<CStaticImpl>(style, parent);
    if (impl && text && *text) {
        LRESULT ignored = 0;
        impl->Handle(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), ignored);
    }
    return impl;
}
