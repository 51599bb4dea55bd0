#pragma once
// Platform-internal: the Qt application under the class library. It is where every input
// event passes once, so key pre-translation and the key state live here.
#include <QApplication>

class CPlatformApp : public QApplication {
public:
    CPlatformApp(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Qt::KeyboardModifiers of the input being handled now.
    static Qt::KeyboardModifiers CurrentModifiers();
    // Sets them for code that runs outside an input event (tests).
    static void SetCurrentModifiers(Qt::KeyboardModifiers m);

private:
    bool PreTranslateKey(QWidget* receiver, QEvent* event);
};
