#pragma once

#include <QApplication>

// Last resort: an exception that escapes an event handler is shown, never lost and
// never allowed to unwind through Qt.
class KovaApplication : public QApplication {
public:
    KovaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
