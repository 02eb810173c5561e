#pragma once

#include "DadosTeste.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

// A temporary work root with its folders and a new kova.db holding every table of
// the data model (empty: no reference rows). Each test adds exactly the rows it needs.
class AmbienteTeste {
public:
    AmbienteTeste();
    ~AmbienteTeste();
    AmbienteTeste(const AmbienteTeste&) = delete;
    AmbienteTeste& operator=(const AmbienteTeste&) = delete;

    bool valido() const { return m_dir.isValid(); }
    QString raiz() const; // ends in "/"
    QSqlDatabase db() const;

    // Inserts one row; columns not given stay NULL.
    void insere(const QString& tabela, const QVariantMap& valores) const;
    int conta(const QString& tabela, const QString& where = QString(),
              const QVariantList& valores = {}) const;

    // Every row of every table, one text per row ("TABELA|valor|valor..."), sorted: two
    // pictures compare equal only when nothing was written in between.
    QStringList retrato() const;

    // A contributor with a valid-looking registration and company name.
    void adicionaContribuinte(const QString& inscricao,
                              const QString& razao = QStringLiteral("EMPRESA TESTE LTDA"),
                              const QVariantMap& extra = {}) const;
    // A Regime Normal (or other kind) header in SITDIA.
    void adicionaDocumento(const QString& inscricao, const QString& referencia, int diatipo = 0,
                           int sttipo = 0, const QVariantMap& extra = {}) const;
    // A line of the summary of operations.
    void adicionaLinha(const QString& inscricao, const QString& referencia, const QString& linha,
                       double contabil = 0) const;

private:
    QTemporaryDir m_dir;
};
