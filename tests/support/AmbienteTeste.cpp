/*
 * Gives a test its own working root and an open database, with helpers that insert, count and dump
 * rows. The constructor points the folder settings at the temporary directory and then opens the
 * database there; the destructor closes it. The connection is held by Banco, not by the object, so
 * each helper fetches it again through db(). The row builders for taxpayers, documents and lines
 * all end in insere().
 */
#include "AmbienteTeste.h"

#include "Banco.h"
#include "Pastas.h"
#include "UEsquema.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

AmbienteTeste::AmbienteTeste() {
    // Must come first: DirTabelas() below is asked for only after the folders have been set to the
    // temporary directory.
    Pastas::InicializaPastas(m_dir.path());
    RegistraEsquema();
    Banco::abrePrincipal(Pastas::DirTabelas());
}

// The body runs before m_dir is destroyed, so the database is closed by the time its directory is
// removed; some platforms refuse to delete an open file.
AmbienteTeste::~AmbienteTeste() {
    Banco::fechaPrincipal();
}

QString AmbienteTeste::raiz() const {
    return Pastas::DirExe();
}

QSqlDatabase AmbienteTeste::db() const {
    return Banco::principal();
}

void AmbienteTeste::insere(const QString& tabela, const QVariantMap& valores) const {
    insereLinhaTeste(db(), tabela, valores);
}

// The table name and condition become part of the SQL text, while valores travels separately for
// the placeholders. The condition comes without its keyword: "DTREF = ?" becomes WHERE DTREF = ?.
int AmbienteTeste::conta(const QString& tabela, const QString& where, const QVariantList& valores) const {
    QString sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(tabela);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return valorUnico(db(), sql, valores).toInt();
}

QStringList AmbienteTeste::retrato() const {
    QStringList tabelas;
    {
        QSqlQuery q = executa(db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                   "name NOT LIKE 'sqlite_%' ORDER BY name"));
        while (q.next())
            tabelas << q.value(0).toString();
    }
    QStringList linhas;
    for (const QString& tabela : tabelas) {
        QSqlQuery q = executa(db(), QStringLiteral("SELECT * FROM \"%1\"").arg(tabela));
        while (q.next()) {
            QString linha = tabela;
            for (int i = 0; i < q.record().count(); ++i)
                linha += QLatin1Char('|') +
                         (q.value(i).isNull() ? QStringLiteral("<nulo>") : q.value(i).toString());
            linhas << linha;
        }
    }
    // The SELECT has no ORDER BY, so row order is not guaranteed; sorting makes two pictures
    // comparable.
    linhas.sort();
    return linhas;
}

void AmbienteTeste::adicionaContribuinte(const QString& inscricao, const QString& razao,
                                         const QVariantMap& extra) const {
    QVariantMap v{{QStringLiteral("NRINSCEST"), inscricao}, {QStringLiteral("DSRAZAOSOC"), razao}};
    // Inserted last, so a column in extra replaces the default of the same name.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    insere(QStringLiteral("SITCONTR"), v);
}

void AmbienteTeste::adicionaDocumento(const QString& inscricao, const QString& referencia, int diatipo,
                                      int sttipo, const QVariantMap& extra) const {
    QVariantMap v{{QStringLiteral("CDINSCEST"), inscricao},
                  {QStringLiteral("DTREF"), referencia},
                  {QStringLiteral("DIATIPO"), diatipo},
                  {QStringLiteral("STTIPO"), sttipo}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    insere(QStringLiteral("SITDIA"), v);
}

void AmbienteTeste::adicionaLinha(const QString& inscricao, const QString& referencia, const QString& linha,
                                  double contabil) const {
    insere(QStringLiteral("SITDIA2"), {{QStringLiteral("CDINSCEST"), inscricao},
                                       {QStringLiteral("DTREF"), referencia},
                                       {QStringLiteral("NRLINHA"), linha},
                                       {QStringLiteral("VLCONTABIL"), contabil}});
}
