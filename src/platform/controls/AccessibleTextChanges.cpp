#include "platform/controls/AccessibleTextChanges.h"

#include <QAccessible>
#include <algorithm>

#include "platform/controls/EditText.h"

namespace {

void SendRemoved(QObject* object, int position, const QString& text) {
    if (text.isEmpty())
        return;
    QAccessibleTextRemoveEvent event(object, position, text);
    QAccessible::updateAccessibility(&event);
}

void SendInserted(QObject* object, int position, const QString& text) {
    if (text.isEmpty())
        return;
    QAccessibleTextInsertEvent event(object, position, text);
    QAccessible::updateAccessibility(&event);
}

// The length of what a and b share at their start, and then at their end (not overlapping it).
int CommonStart(const QString& a, const QString& b) {
    const auto ends = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return static_cast<int>(ends.first - a.begin());
}

int CommonEnd(const QString& a, const QString& b, int start) {
    const auto ends = std::mismatch(a.rbegin(), a.rend() - start, b.rbegin(), b.rend() - start);
    return static_cast<int>(ends.first - a.rbegin());
}

} // namespace

void CAccessibleTextChanges::Remember(const CEditText& text) {
    // A copy of its own (not the text's shared storage), so that the text's next append does
    // not copy the whole text to leave this one as it was.
    const QString& now = text.Text();
    m_told = QString(now.constData(), now.size());
    m_generation = text.Generation();
    m_droppedUnits = text.DroppedUnits();
}

void CAccessibleTextChanges::Tell(QObject* object, const CEditText& text) {
    const QString& now = text.Text();
    const bool active = QAccessible::isActive();
    if (text.Generation() != m_generation) {
        // Any other change: what lies between the parts both texts share at their start and end.
        if (active) {
            const int start = CommonStart(m_told, now);
            const int end = CommonEnd(m_told, now, start);
            SendRemoved(object, start, m_told.mid(start, m_told.size() - start - end));
            SendInserted(object, start, now.mid(start, now.size() - start - end));
        }
        Remember(text);
        return;
    }
    // Lines dropped from the top, then text after what was told: the drops took the start of
    // the told text, and perhaps some of what came after it too. The told copy follows by the
    // same steps, so a frame costs what came and went, not the whole text.
    const long long dropped = text.DroppedUnits() - m_droppedUnits;
    const int removed = static_cast<int>(std::min<long long>(dropped, m_told.size()));
    const int kept =
        std::min(static_cast<int>(m_told.size()) - removed, static_cast<int>(now.size()));
    if (active) {
        SendRemoved(object, 0, m_told.left(removed));
        SendInserted(object, kept, now.mid(kept));
    }
    m_told.remove(0, removed);
    m_told.truncate(kept);
    m_told.append(QStringView(now).mid(kept));
    m_droppedUnits = text.DroppedUnits();
}
