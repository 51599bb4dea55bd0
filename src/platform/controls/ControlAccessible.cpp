/*
 * Describes marked buttons to Qt's accessibility layer by their BS_ type. MarkAccessibleButton
 * installs the factory once and stores the type as a property on the widget. When Qt asks for an
 * interface, the factory reads that property and builds one whose role, state and actions follow
 * it. Press and toggle actions go back to the control as a click.
 */
#include "platform/controls/ControlAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QVariant>

#include "platform/gdi/QtText.h"
#include "platform/window/Styles.h"
#include "platform/window/Wnd.h"

namespace {

constexpr char kButtonType[] = "tarvexButtonType";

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

QAccessibleInterface* ControlFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button == nullptr)
        return nullptr;
    const QVariant type = button->property(kButtonType);
    // Null leaves an unmarked button to Qt's other factories. The type is read back as the DWORD
    // it was stored as.
    return type.isValid() ? new CButtonAccessible(button, type.value<DWORD>()) : nullptr;
}

} // namespace

// Call this before anything asks for the widget's interface, since Qt caches the one it made
// first.
void MarkAccessibleButton(QWidget* button, DWORD type) {
    static const bool installed = [] {
        QAccessible::installFactory(ControlFactory);
        return true;
    }();
    (void)installed;
    button->setProperty(kButtonType, QVariant::fromValue(type));
}
