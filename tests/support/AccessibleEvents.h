#pragma once
// What a screen reader is told: while an object of this class lives, assistive technology
// counts as present (as when a screen reader runs) and every accessibility event the program
// sends is recorded here instead of going to the desktop's accessibility bus.
#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

struct AccessibleEventRecord {
    QAccessible::Event type;
    QPointer<QObject> object;
    QString name;     // the object's accessible name when the event came
    int position = 0; // text events: where the text was inserted or removed
    QString text;     // text events: the text inserted or removed
};

class AccessibleEvents {
public:
    AccessibleEvents();
    ~AccessibleEvents();
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    const std::vector<AccessibleEventRecord>& All() const { return m_events; }
    // The events of one type, in the order they came (for one object when it is given).
    std::vector<AccessibleEventRecord> OfType(QAccessible::Event type,
                                              const QObject* object = nullptr) const;
    void Clear() { m_events.clear(); }
    // The text as a screen reader that knew `start` follows it: start with every text-inserted
    // and text-removed event of the object applied in order. A removal that does not match what
    // it says it removes is reported as a failure of the test.
    QString TextAsTold(const QObject* object, QString start = QString()) const;
    // How many text events of either kind the object got.
    int TextEventCount(const QObject* object) const;

private:
    static void Record(QAccessibleEvent* event);

    std::vector<AccessibleEventRecord> m_events;
};
