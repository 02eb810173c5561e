#pragma once

#include <QString>
#include <QStringList>

// The updater's checks of an update (the files of a temp folder) against the
// program folder it goes into, and of each path it acts on. The plan is checked
// whole before the first change; every step checks its own path again when it acts,
// since an earlier step can change what a later path leads to.
class PlanoAtualizacao {
public:
    // Both folders as ArquivosAtualizacao::ComBarra gives them.
    PlanoAtualizacao(QString temp, QString programa);

    // The full path a relative path names in the program folder; empty unless the
    // text is a plain relative path (not empty, not absolute, no "..", in its
    // cleaned form, one line of the journal) that stays inside the program folder
    // with the links on the way followed, and outside the temp folder.
    QString noPrograma(const QString& relativo) const;

    // The path, links resolved, is the temp folder or lies in it.
    bool naTemp(const QString& caminho) const;

    // A link that may stand at a program file's place: it leads to a file inside the
    // program folder, so no later step can act through it, nor outside.
    bool ligacaoAceita(const QString& ligacao) const;

    // What may stand at a target's place: nothing, a folder (refused when the file is
    // installed), a file or a link. A fifo or a device there would be opened (set
    // aside by a copy, synced when put back) and hold the updater for good.
    static bool alvoAceito(const QString& caminho);

    // The update's files, relative to the temp folder and sorted (the updater's own
    // files at the top left out), into `relativos`; the reason the update is refused
    // whole, or an empty text.
    QString lista(QStringList& relativos) const;

    // Every target of the update obeys the rule the recovery will check the journal
    // with, a link in a target's place is one the recovery will put back, no two
    // entries reach one file, and the names the updater keeps beside a target are
    // free (a program file under one of them would be taken for the updater's own and
    // lost). The reason the update is refused whole, or an empty text.
    QString confere(const QStringList& relativos) const;

private:
    QString m_temp;
    QString m_programa;
};
