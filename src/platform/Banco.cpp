/*
 * Opens SQLite files as named Qt connections, creates the tables and indexes they lack, and runs
 * SQL with failures raised as ErroBanco. The main connection comes from abrePrincipal and serves
 * the overloads that take no database; BancoDaPasta reaches another folder's file, or borrows the
 * main connection when the folder is the same. Transacao groups writes in a savepoint that is
 * undone unless confirma succeeds. Handles must be dropped before their connection is removed,
 * which sets the order of steps in fecha and BancoDaPasta.
 */
#include "Banco.h"

#include "Pastas.h"
#include "Schema.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>

namespace {
void configura(QSqlDatabase& db)
{
    QSqlQuery q(db);
    // WAL mode is stored in the file itself; the other two settings last only as long as this
    // connection, so they are set at each opening.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
}
} // namespace

ErroBanco::ErroBanco(const QString& mensagem, const QSqlError& erro)
    : ErroRegra(mensagem), m_erro(erro), m_duplicada(ehChaveDuplicada(erro))
{
}

bool ehChaveDuplicada(const QSqlError& erro)
{
    // SQLITE_CONSTRAINT_PRIMARYKEY (1555) and SQLITE_CONSTRAINT_UNIQUE (2067): the
    // driver reports SQLite's extended codes. The message text is never read.
    const QString codigo = erro.nativeErrorCode();
    return codigo == QLatin1String("1555") || codigo == QLatin1String("2067");
}

QString Banco::arquivo(const QString& pasta) { return comBarra(pasta) + nomeArquivo(); }

QSqlDatabase Banco::abre(const QString& pasta, const QString& conexao)
{
    if (QSqlDatabase::contains(conexao)) {
        QSqlDatabase::database(conexao, false).close();
        QSqlDatabase::removeDatabase(conexao);
    }
    // SQLite creates a missing file but not a missing folder, so the folder is tested first and
    // named in the message.
    if (!QDir(pasta).exists())
        throw ErroRegra(QStringLiteral("A pasta %1 não existe.").arg(QDir::toNativeSeparators(pasta)));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
    db.setDatabaseName(arquivo(pasta));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        throw ErroBanco(QStringLiteral("Não foi possível abrir o banco de dados: %1").arg(e.text()), e);
    }
    // Runs before criaTabelas so that new tables are already written under these settings.
    configura(db);
    criaTabelas(db);
    return db;
}

QSqlDatabase Banco::abrePrincipal(const QString& pasta) { return abre(pasta, conexaoPrincipal()); }

// The false argument keeps Qt from reopening a connection that was closed.
QSqlDatabase Banco::principal() { return QSqlDatabase::database(conexaoPrincipal(), false); }

bool Banco::principalAberto()
{
    return QSqlDatabase::contains(conexaoPrincipal()) && principal().isOpen();
}

void Banco::fecha(const QString& conexao)
{
    if (!QSqlDatabase::contains(conexao)) return;
    {
        // The local handle must die with this block: removing a connection that a handle still
        // refers to makes Qt warn and leaves that handle unusable.
        QSqlDatabase db = QSqlDatabase::database(conexao, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(conexao);
}

void Banco::fechaPrincipal() { fecha(conexaoPrincipal()); }

bool Banco::existeTabela(QSqlDatabase db, const QString& tabela, const QString& esquema)
{
    // An attached database has its own catalogue: esquema "copia" reads "copia.sqlite_master".
    const QString mestre = esquema.isEmpty() ? QStringLiteral("sqlite_master") : esquema + QStringLiteral(".sqlite_master");
    return valorUnico(db, QStringLiteral("SELECT 1 FROM %1 WHERE type = 'table' AND name = ? COLLATE NOCASE").arg(mestre),
                      {tabela})
        .isValid();
}

void Banco::criaTabelas(QSqlDatabase db, const QString& esquema)
{
    // What the file already holds is read once: at every start nothing is missing,
    // and nothing is written.
    const QString mestre = esquema.isEmpty() ? QStringLiteral("sqlite_master") : esquema + QStringLiteral(".sqlite_master");
    QSet<QString> tabelas;
    QSet<QString> indices;
    {
        QSqlQuery q = executa(db, QStringLiteral("SELECT type, upper(name) FROM %1 WHERE type IN ('table', 'index')").arg(mestre));
        while (q.next()) (q.value(0).toString() == QLatin1String("table") ? tabelas : indices) << q.value(1).toString();
    }
    QStringList pendentes;
    for (const TableDef& tabela : Schema::tables()) {
        if (!tabelas.contains(tabela.name.toUpper())) pendentes << tabela.createSql(esquema);
        // Index IX of table T is looked up as "T_IX", in upper case because SQLite ignores case in
        // names. One missing index queues what indexSql gives for the table.
        const bool faltaIndice = std::any_of(tabela.indexes.cbegin(), tabela.indexes.cend(), [&](const IndexDef& ix) {
            return !indices.contains(QStringLiteral("%1_%2").arg(tabela.name, ix.name).toUpper());
        });
        if (faltaIndice) pendentes << tabela.indexSql(esquema);
    }
    if (pendentes.isEmpty()) return;
    // If one statement fails, those before it are rolled back too, so the next start finds the
    // same items missing and tries again.
    Transacao t(db);
    for (const QString& sql : pendentes) executa(db, sql);
    t.confirma();
}

BancoDaPasta::BancoDaPasta(const QString& pasta)
{
    // Both folders are cleaned the same way, so that "/a/x/../b" and "/a/b" compare equal as text.
    const QString alvo = comBarra(QDir::cleanPath(pasta));
    if (Banco::principalAberto() && comBarra(QDir::cleanPath(Pastas::DirTabelas())) == alvo) {
        m_db = Banco::principal();
        return;
    }
    // The counter gives each object its own connection name, so closing one never closes another
    // open on the same folder.
    static int sequencia = 0;
    m_conexao = QStringLiteral("kova_pasta_%1").arg(++sequencia);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conexao);
        db.setDatabaseName(Banco::arquivo(alvo));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        // The file is tested before open(), which would otherwise create an empty database there.
        if (!QFileInfo::exists(Banco::arquivo(alvo)) || !db.open()) {
            const QSqlError e = db.lastError();
            // A constructor that throws gets no destructor call, so the connection is removed
            // here, after its handle is emptied.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_conexao);
            m_conexao.clear();
            throw ErroBanco(QStringLiteral("Não foi possível abrir o banco de dados de %1.").arg(alvo), e);
        }
    }
    m_db = QSqlDatabase::database(m_conexao, false);
}

BancoDaPasta::~BancoDaPasta()
{
    // An empty name means the main connection was borrowed; it stays open.
    if (m_conexao.isEmpty()) return;
    m_db = QSqlDatabase();
    Banco::fecha(m_conexao);
}

QSqlQuery executa(QSqlDatabase db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        const QSqlError e = q.lastError();
        throw ErroBanco(e.text(), e);
    }
    // Values go to the "?" marks by position, the first value to the first mark.
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        throw ErroBanco(e.text(), e);
    }
    return q;
}

QSqlQuery executa(const QString& sql, const QVariantList& valores) { return executa(Banco::principal(), sql, valores); }

QVariant valorUnico(QSqlDatabase db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = executa(db, sql, valores);
    // No row gives an invalid QVariant, which existeTabela relies on.
    if (q.next()) return q.value(0);
    return {};
}

QVariant valorUnico(const QString& sql, const QVariantList& valores) { return valorUnico(Banco::principal(), sql, valores); }

Transacao::Transacao(QSqlDatabase db) : m_db(db)
{
    // Every unit gets a name of its own: a unit ended out of order must not roll back
    // or release a later one that a depth-based name would have shared.
    static quint64 sequencia = 0;
    m_nome = QStringLiteral("kova_sp%1").arg(++sequencia);
    // Outside a transaction, SAVEPOINT starts one and its RELEASE commits; inside another unit,
    // RELEASE only merges the writes into the outer one, which can still undo them.
    executa(m_db, QStringLiteral("SAVEPOINT %1").arg(m_nome));
}

Transacao::~Transacao()
{
    if (m_aberta) {
        // An exception leaving a destructor would end the program, so it is dropped here.
        try {
            desfaz();
        } catch (...) {
        }
    }
}

void Transacao::confirma()
{
    if (!m_aberta) return;
    // A refused release (a commit that fails) leaves the unit open, so that the
    // destructor or desfaz() rolls it back instead of leaving the connection inside a
    // transaction that would swallow every later write.
    executa(m_db, QStringLiteral("RELEASE %1").arg(m_nome));
    m_aberta = false;
}

void Transacao::desfaz()
{
    if (!m_aberta) return;
    m_aberta = false;
    QSqlQuery q(m_db);
    // ROLLBACK TO undoes the writes but keeps the savepoint open; the RELEASE after it is what
    // ends the unit.
    q.exec(QStringLiteral("ROLLBACK TO %1").arg(m_nome));
    q.exec(QStringLiteral("RELEASE %1").arg(m_nome));
}
