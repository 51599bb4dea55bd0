/*
 * Answers a screen reader's questions about a CLogTextView by asking the view and its model
 * afresh; no text or offset is stored here. Qt calls the factory with an object and reaches the
 * text methods through interface_cast. Text reads and selection changes go through View(), which
 * calls BeforeUse() first, so offsets refer to the updated text. The selection is the view's
 * anchor and caret, equal when nothing is selected.
 */
#include "platform/controls/LogTextAccessible.h"

#include <QAccessibleWidget>
#include <algorithm>

#include "platform/controls/LogTextView.h"

namespace {

// What a screen reader learns of the log: a read-only, multi-line text with its contents as
// value, its selection and caret.
class CLogTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CLogTextAccessible(CLogTextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}
    // Every question is answered from the text as it stands after the window has caught up.
    CLogTextView* View() const {
        // The unchecked cast holds because the factory below creates this object only for a
        // CLogTextView.
        auto* view = static_cast<CLogTextView*>(widget());
        view->BeforeUse();
        return view;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? View()->Model().Text() : QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The cast must come before the conversion to void*: the text base lies at another address
        // than the widget base, and a void* can no longer be adjusted.
        return t == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                               : QAccessibleWidget::interface_cast(t);
    }
    // The text interface.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // Either end may be the caret: anchor 9 and caret 4 give 4 to 9. Another index, or no
        // selection, leaves 0 and 0.
        if (index == 0 && selectionCount() == 1) {
            *start = std::min(View()->Anchor(), View()->Caret());
            *end = std::max(View()->Anchor(), View()->Caret());
        }
    }
    int selectionCount() const override { return View()->Anchor() != View()->Caret() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Collapses onto the caret, which stays where it is.
    void removeSelection(int) override { View()->SetSelection(View()->Caret(), View()->Caret()); }
    void setSelection(int, int start, int end) override { View()->SetSelection(start, end); }
    int cursorPosition() const override { return View()->Caret(); }
    void setCursorPosition(int position) override { View()->SetSelection(position, position); }
    QString text(int start, int end) const override {
        return View()->Model().Text().mid(start, end - start);
    }
    int characterCount() const override { return View()->Model().Length(); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int start, int) override {
        View()->SetSelection(start, start);
        View()->ScrollCaretIntoView();
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }
};

} // namespace

QAccessibleInterface* LogTextAccessibleFactory(const QString&, QObject* object) {
    auto* view = dynamic_cast<CLogTextView*>(object);
    // On null Qt goes on to its other factories.
    return view ? new CLogTextAccessible(view) : nullptr;
}
