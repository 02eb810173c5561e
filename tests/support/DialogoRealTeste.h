#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the real modal dialogs a test opens (each run by its own exec, not by
// the scripted modal hook): once a dialog is shown and holds the focus, the test's
// function runs on it (typing, choosing a row) and the dialog is accepted or
// rejected as asked. Taking the focus is what the scripted hook never does, and
// what makes a window under the dialog lose its cell editor meanwhile.
class RespondeDialogoReal {
public:
    explicit RespondeDialogoReal(bool aceita, std::function<void(QDialog&)> fn = {})
        : m_aceita(aceita), m_fn(std::move(fn)) {
        m_vigia.setInterval(5);
        QObject::connect(&m_vigia, &QTimer::timeout, &m_vigia, [this] { olha(); });
        m_vigia.start();
    }
    QStringList classes; // every dialog answered, by class name

private:
    void olha() {
        QPointer<QDialog> d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d == m_respondido) return;
        QWidget* foco = QApplication::focusWidget();
        if (!foco || (foco != d && !d->isAncestorOf(foco))) return;
        m_respondido = d;
        classes << QString::fromLatin1(d->metaObject()->className());
        if (m_fn) m_fn(*d);
        if (d && d->isVisible()) m_aceita ? d->accept() : d->reject();
    }

    bool m_aceita;
    std::function<void(QDialog&)> m_fn;
    QTimer m_vigia;
    QPointer<QDialog> m_respondido;
};

// Answers, once, the first real modal dialog of one kind that is shown holding the
// focus: the test's function acts on it (and closes it), and its class name is added
// to `respondidos`, so a test that runs several dialogs in turn sees their order.
class VigiaDialogoReal {
public:
    VigiaDialogoReal(QStringList& respondidos, std::function<bool(QDialog*)> tipo,
                     std::function<void(QDialog&)> fn) {
        m_vigia.setInterval(5);
        QObject::connect(&m_vigia, &QTimer::timeout, &m_vigia,
                         [this, &respondidos, tipo = std::move(tipo), fn = std::move(fn)] {
                             auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                             if (!d || !d->isVisible() || !tipo(d)) return;
                             QWidget* foco = QApplication::focusWidget();
                             if (!foco || (foco != d && !d->isAncestorOf(foco))) return;
                             m_vigia.stop();
                             respondidos << QString::fromLatin1(d->metaObject()->className());
                             fn(*d);
                         });
        m_vigia.start();
    }

private:
    QTimer m_vigia;
};

// Ends a modal loop nobody answers: once the time is up the open dialog is closed and
// `esgotado()` is true, so a test that would hang fails instead.
class LimiteDeEspera {
public:
    explicit LimiteDeEspera(int ms = 20000) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(ms);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            m_esgotado = true;
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        m_timer.start();
    }
    bool esgotado() const { return m_esgotado; }

private:
    QTimer m_timer;
    bool m_esgotado = false;
};
