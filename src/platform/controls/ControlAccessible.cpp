#include "platform/controls/ControlAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLabel>
#include <QVariant>

#include "platform/gdi/QtText.h"
#include "platform/window/Styles.h"
#include "platform/window/Wnd.h"

namespace {

constexpr char kButtonType[] = "tarvexButtonType";
constexpr char kStatic[] = "tarvexStatic";

// Qt calls a radio button without its own exclusivity a check box, and its Toggle action
// toggles the widget without a click: no BN_CLICKED, no unchecking of the group. Here both
// the role and the actions follow the control.
class CButtonAccessible : public QAccessibleWidget {
public:
    CButtonAccessible(QAbstractButton* button, DWORD type)
        : QAccessibleWidget(button, RoleOf(type)), m_type(type) {}

    // An accessible name set on the widget wins; otherwise the visible text serves, without its
    // '&' marks.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return WithoutMnemonics(Button()->text());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (Button()->isCheckable()) {
            s.checkable = true;
            auto* box = qobject_cast<QCheckBox*>(Button());
            // A partially checked box also answers true to isChecked, so the mixed state is
            // reported beside checked.
            s.checked = Button()->isChecked();
            s.checkStateMixed = box != nullptr && box->checkState() == Qt::PartiallyChecked;
        }
        if (m_type == BS_DEFPUSHBUTTON)
            s.defaultButton = true;
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        // An enabled check box offers toggle and press, a radio button only toggle, a push button
        // only press. Disabled buttons offer neither, and doAction tests this again because the
        // state may have changed since.
        if (widget()->isEnabled()) {
            if (role() == QAccessible::RadioButton || role() == QAccessible::CheckBox)
                names << toggleAction();
            if (role() != QAccessible::RadioButton)
                names << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != pressAction() && action != toggleAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (!widget()->isEnabled())
            return;
        // As the mouse does: the control is clicked and tells its parent.
        if (CWnd* w = CWnd::FromHandle(widget()))
            w->SendMessage(BM_CLICK);
        else
            Button()->click();
    }

private:
    static QAccessible::Role RoleOf(DWORD type) {
        switch (type) {
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return QAccessible::RadioButton;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return QAccessible::CheckBox;
        default:
            return QAccessible::Button;
        }
    }
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }

    DWORD m_type;
};

// A static control: its text, or its icon, as the label shows it. The window behind it may give
// it another role and a default action (a link control: the Press that a click is).
class CStaticAccessible : public QAccessibleWidget, public QAccessibleImageInterface {
public:
    explicit CStaticAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ImageInterface && !Label()->pixmap().isNull())
            return static_cast<QAccessibleImageInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    // The image interface, for an icon.
    QString imageDescription() const override { return text(QAccessible::Name); }
    QSize imageSize() const override { return Label()->pixmap().deviceIndependentSize().toSize(); }
    QPoint imagePosition() const override { return rect().topLeft(); }

    QAccessible::Role role() const override {
        switch (Window() ? Window()->get_accRole() : 0) {
        case ROLE_SYSTEM_LINK:
            return QAccessible::Link;
        case ROLE_SYSTEM_GRAPHIC:
            return QAccessible::Graphic;
        case ROLE_SYSTEM_STATICTEXT:
            return QAccessible::StaticText;
        default:
            return Label()->pixmap().isNull() ? QAccessible::StaticText : QAccessible::Graphic;
        }
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Label()->buddy() ? WithoutMnemonics(Label()->text()) : Label()->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        const QString action = DefaultAction();
        if (action.isEmpty() || !widget()->isEnabled())
            return QAccessibleWidget::actionNames();
        return QStringList(action) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action.isEmpty() || action != DefaultAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (widget()->isEnabled())
            Window()->accDoDefaultAction();
    }

private:
    QLabel* Label() const { return static_cast<QLabel*>(widget()); }
    CWnd* Window() const { return CWnd::FromHandle(widget()); }
    QString DefaultAction() const {
        return Window() ? ToQ(Window()->get_accDefaultAction()) : QString();
    }
};

QAccessibleInterface* ControlFactory(const QString&, QObject* object) {
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->property(kStatic).isValid() ? new CStaticAccessible(label) : nullptr;
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button == nullptr)
        return nullptr;
    const QVariant type = button->property(kButtonType);
    return type.isValid() ? new CButtonAccessible(button, type.value<DWORD>()) : nullptr;
}

void InstallFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(ControlFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

void MarkAccessibleButton(QWidget* button, DWORD type) {
    InstallFactory();
    button->setProperty(kButtonType, QVariant::fromValue(type));
}

void MarkAccessibleStatic(QWidget* label) {
    InstallFactory();
    label->setProperty(kStatic, true);
}
