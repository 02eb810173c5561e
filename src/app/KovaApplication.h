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
// Brazilian Portuguese, from the translation installed with Qt and the few names it
// lacks, and pt_BR as the default locale. False when Qt's translation is not
// installed: most of those texts then stay in English.
bool CarregaTraducaoQt(QCoreApplication& app);
