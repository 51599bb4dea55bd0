#pragma once
// Platform-internal: tells assistive technology how a text changed since it was last told, in
// one text-removed and one text-inserted event at most, so that a screen reader's copy of the
// text stays the text. The log tells it at each frame: lines that came while the frame was due
// are one insertion, what trims took is one removal.
#include <QString>

class CEditText;
class QObject;

class CAccessibleTextChanges {
public:
    // Sends, for object, the events that take the text as last told to text as it stands, and
    // remembers it. While no assistive technology is active it only remembers: one that comes
    // reads the text, and is told from the next frame on what changed since the last.
    void Tell(QObject* object, const CEditText& text);

private:
    void Remember(const CEditText& text);

    // A new text model is empty, at generation 0, with nothing dropped: as told.
    QString m_told; // kept in step with the text, in storage of its own
    unsigned m_generation = 0;
    long long m_droppedUnits = 0;
};
