// The button control: push buttons, check boxes, radio buttons and group boxes.
#include "platform/controls/ControlMakers.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcutEvent>
#include <algorithm>
#include <vector>

#include "platform/controls/CachedGroupBox.h"
#include "platform/controls/ControlAccessible.h"
#include "platform/controls/HandleText.h"
#include "platform/gdi/QtText.h"
#include "platform/window/Styles.h"
#include "platform/window/Wnd.h"

namespace {

// A button's mnemonic (Alt and its letter) clicks it at once, as the dialog manager does. Qt
// would press it and click 100 ms later, so an Enter typed right behind it would end the box
// before the choice was made. A letter that several buttons share only moves the focus, as Qt
// has it.
class CMnemonicClick : public QObject {
public:
    explicit CMnemonicClick(QAbstractButton* button) : QObject(button), m_button(button) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Shortcut ||
            static_cast<QShortcutEvent*>(event)->isAmbiguous() || !m_button->isEnabled())
            return false;
        if (m_button->focusPolicy() != Qt::NoFocus)
            m_button->setFocus(Qt::ShortcutFocusReason);
        m_button->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        m_button->click();
        return true;
    }

private:
    QAbstractButton* m_button;
};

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
            m_group = new CCachedGroupBox(parent);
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
            MarkAccessibleButton(m_button, m_type);
            m_button->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
            QObject::connect(m_button, &QAbstractButton::clicked, m_button, [this] { Clicked(); });
            m_button->installEventFilter(new CMnemonicClick(m_button));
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
            // click() emits clicked, so this message runs Clicked() just as the mouse does. A
            // group box has no m_button and ignores it.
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
    // m_text keeps the text with its '&' marks, so WM_GETTEXT returns what was set even where the
    // group box shows its title without them.
    void SetText(const QString& s) {
        m_text = s;
        if (m_group)
            m_group->SetTitle(WithoutMnemonics(s));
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

    // State 2 counts only on a tristate box; on a two-state box it clears the check. A radio
    // button is checked by 1 alone, so 2 clears it too.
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
        // Sent last, so a parent that asks for the check states while handling BN_CLICKED sees the
        // group already settled.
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
    CCachedGroupBox* m_group = nullptr;
};

void CButtonImpl::CheckInGroup() {
    // Without auto-exclusivity, Qt's click unchecks a radio button that was already checked.
    // Setting it again keeps the chosen button on, even when there is no parent to search for a
    // group.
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
    // For children A (WS_GROUP), B, C, D (WS_GROUP) and a click on C, the walk back stops at A.
    // The loop then unchecks A and B, skips C and ends at D. If no child up to the button has the
    // mark, the group starts at the first child.
    auto first = pos;
    while (first != order.begin() && !((*first)->GetStyle() & WS_GROUP))
        --first;
    for (auto it = first; it != order.end(); ++it) {
        // The first button usually carries the mark itself, so only a later mark ends the group.
        if (it != first && ((*it)->GetStyle() & WS_GROUP))
            break;
        if (*it == self)
            continue;
        // Gives null for edits, statics and windows without a control behaviour, so other controls
        // inside the group are passed over.
        auto* impl = dynamic_cast<CButtonImpl*>((*it)->GetControlImpl());
        if (impl && impl->IsRadio())
            (*it)->SendMessage(BM_SETCHECK, 0);
    }
}

} // namespace

std::unique_ptr<CControlImpl> CreateButtonImpl(DWORD style, QWidget* parent) {
    return std::make_unique<CButtonImpl>(style, parent);
}
