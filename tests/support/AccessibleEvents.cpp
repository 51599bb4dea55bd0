#include "AccessibleEvents.h"

#include <gtest/gtest.h>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

AccessibleEvents* g_recorder = nullptr;

QPlatformAccessibility* Platform() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration != nullptr ? integration->accessibility() : nullptr;
}

} // namespace

AccessibleEvents::AccessibleEvents() {
    g_recorder = this;
    QAccessible::installUpdateHandler(&AccessibleEvents::Record);
    // The platform turns accessibility on when a screen reader is there; so does this.
    if (QPlatformAccessibility* platform = Platform())
        platform->setActive(true);
}

AccessibleEvents::~AccessibleEvents() {
    if (QPlatformAccessibility* platform = Platform())
        platform->setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    g_recorder = nullptr;
}

std::vector<AccessibleEventRecord> AccessibleEvents::OfType(QAccessible::Event type,
                                                            const QObject* object) const {
    std::vector<AccessibleEventRecord> out;
    for (const AccessibleEventRecord& e : m_events)
        if (e.type == type && (object == nullptr || e.object == object))
            out.push_back(e);
    return out;
}

QString AccessibleEvents::TextAsTold(const QObject* object, QString text) const {
    for (const AccessibleEventRecord& e : m_events) {
        if (e.object != object)
            continue;
        if (e.type == QAccessible::TextInserted) {
            EXPECT_GE(e.position, 0);
            EXPECT_LE(e.position, text.size()) << "an insertion past the end";
            text.insert(e.position, e.text);
        } else if (e.type == QAccessible::TextRemoved) {
            EXPECT_EQ(text.mid(e.position, e.text.size()).toStdString(), e.text.toStdString())
                << "a removal of text that is not there";
            text.remove(e.position, e.text.size());
        }
    }
    return text;
}

int AccessibleEvents::TextEventCount(const QObject* object) const {
    return static_cast<int>(OfType(QAccessible::TextInserted, object).size() +
                            OfType(QAccessible::TextRemoved, object).size());
}

void AccessibleEvents::Record(QAccessibleEvent* event) {
    if (g_recorder == nullptr)
        return;
    AccessibleEventRecord record{event->type(), event->object(), QString(), 0, QString()};
    if (QAccessibleInterface* a = event->accessibleInterface())
        record.name = a->text(QAccessible::Name);
    if (event->type() == QAccessible::TextInserted) {
        auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        record.position = inserted->changePosition();
        record.text = inserted->textInserted();
    } else if (event->type() == QAccessible::TextRemoved) {
        auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        record.position = removed->changePosition();
        record.text = removed->textRemoved();
    }
    g_recorder->m_events.push_back(std::move(record));
}
