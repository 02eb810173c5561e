#pragma once

#include <QApplication>

// Last resort: an exception that escapes an event handler is shown, never lost and
// never allowed to unwind through Qt.
class KovaApplication : public QApplication {
public:
    KovaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's own texts (file dialogs, an edit's context menu, standard buttons) in
// Brazilian Portuguese, from the translation installed with Qt. False when it is
// not installed: those texts then stay in English.
bool CarregaTraducaoQt(QCoreApplication& app);
