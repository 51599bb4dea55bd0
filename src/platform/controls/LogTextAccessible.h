#pragma once
// Platform-internal: what a screen reader learns of the receive log's view (CLogTextView): a
// read-only, multi-line text with its contents as value, its selection and caret.
#include <QAccessibleInterface>
#include <QString>

class QObject;

// The factory Qt asks for a CLogTextView's accessible interface; null for any other object.
QAccessibleInterface* LogTextAccessibleFactory(const QString& className, QObject* object);
