#pragma once

#include "ComandosGuardados.h"
#include "Erros.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3;

// A database failure. It keeps whether SQLite refused a duplicate key, so callers can
// replace it with the table's own message.
class ErroBanco : public ErroRegra {
public:
    ErroBanco(const QString& mensagem, const QSqlError& erro);
    // The failure as the user reads it: what could not be done (acao), why in
    // Portuguese (in use by another program, read-only, disk full...), and the
    // engine's own text below.
    static ErroBanco falha(const QString& acao, const QSqlError& erro);
    bool chaveDuplicada() const { return m_duplicada; }
    const QSqlError& erro() const { return m_erro; }

private:
    QSqlError m_erro;
    bool m_duplicada;
};

bool ehChaveDuplicada(const QSqlError& erro);
// The database is held by another program (SQLite's busy or locked codes).
bool ehBancoEmUso(const QSqlError& erro);
// Why a database operation failed, in Portuguese, from SQLite's result code.
QString motivoErroBanco(const QSqlError& erro);

// SQLite's own connection under a Qt connection, for work Qt's driver does not offer
// or does slowly; null when the connection is closed or not SQLite's. Statements run on
// it share the connection's transaction and savepoints.
sqlite3* conexaoSqlite(const QSqlDatabase& db);

// Every database folder holds one SQLite file, "kova.db".
class Banco {
public:
    static QString nomeArquivo() { return QStringLiteral("kova.db"); }
    static QString arquivo(const QString& pasta);
    // Opens the kova.db of a folder under a connection name, creating the file and
    // every table of the schema that is missing. Throws ErroBanco on failure.
    static QSqlDatabase abre(const QString& pasta, const QString& conexao);
    // The program's own database (the data folder's), opened at start-up.
    static QSqlDatabase abrePrincipal(const QString& pasta);
    static QSqlDatabase principal();
    static bool principalAberto();
    static void fecha(const QString& conexao);
    static void fechaPrincipal();
    // Creates the missing tables and indexes of the schema.
    static void criaTabelas(QSqlDatabase db, const QString& esquema = QString());
    static bool existeTabela(QSqlDatabase db, const QString& tabela, const QString& esquema = QString());
    static QString conexaoPrincipal() { return QStringLiteral("kova"); }
};

// The database of a folder for the duration of one routine: the program's own
// connection when it is that folder, otherwise a connection of its own, closed at
// the end.
class BancoDaPasta {
public:
    explicit BancoDaPasta(const QString& pasta);
    ~BancoDaPasta();
    BancoDaPasta(const BancoDaPasta&) = delete;
    BancoDaPasta& operator=(const BancoDaPasta&) = delete;
    QSqlDatabase db() const { return m_db; }
    bool principal() const { return m_conexao.isEmpty(); }

private:
    QSqlDatabase m_db;
    QString m_conexao;
};

// A connection of its own on one database file, for one routine (a file read once, a
// bulk copy between files): opened here under a name of its own, and closed through
// Banco::fecha when the object goes, with the statements kept for it. Every
// connection a routine opens and closes by hand goes through here. Opening may fail:
// aberta() tells, erro() says why, and the connection is still closed at the end.
class ConexaoPropria {
public:
    enum Modo { Leitura, Escrita };
    ConexaoPropria(const QString& arquivo, Modo modo);
    ~ConexaoPropria();
    ConexaoPropria(const ConexaoPropria&) = delete;
    ConexaoPropria& operator=(const ConexaoPropria&) = delete;
    bool aberta() const { return m_aberta; }
    const QSqlError& erro() const { return m_erro; }
    QSqlDatabase db() const;

private:
    QString m_nome;
    bool m_aberta = false;
    QSqlError m_erro;
};

// Prepares and runs one statement with bound values; throws ErroBanco on failure.
QSqlQuery executa(QSqlDatabase db, const QString& sql, const QVariantList& valores = {});
QSqlQuery executa(const QString& sql, const QVariantList& valores = {});
// The first column of the first row (invalid QVariant when there is none). A SELECT
// runs on a statement kept prepared on its connection (see ComandoPreparado).
QVariant valorUnico(QSqlDatabase db, const QString& sql, const QVariantList& valores = {});
QVariant valorUnico(const QString& sql, const QVariantList& valores = {});

// Runs a statement kept prepared on its connection (see ComandosGuardados): the same
// text run again (say, once per printed document) is not parsed again. The query is
// reset when the object goes, which releases what it was reading. The same text run
// again while one is still being read gets a query of its own. Throws ErroBanco on
// failure, as executa() does, with the first error: a statement that fails is not
// run again.
class ComandoPreparado {
public:
    ComandoPreparado(QSqlDatabase db, const QString& sql, const QVariantList& valores = {});
    ~ComandoPreparado();
    ComandoPreparado(const ComandoPreparado&) = delete;
    ComandoPreparado& operator=(const ComandoPreparado&) = delete;
    QSqlQuery& query() { return m_uso.query(); }

private:
    ComandosGuardados::Uso m_uso;
};

// A read statement of the program's own database kept prepared, by its text, for a
// caller that runs the same statement over and over (a dataset read document after
// document): null for any other connection. The caller binds, runs, reads every row
// and finishes it before the same text is asked for again. It is one of the
// connection's kept statements (see ComandosGuardados).
QSqlQuery* consultaPreparada(QSqlDatabase db, const QString& sql);
// Drops a kept statement (one that failed).
void esqueceConsultaPreparada(const QString& sql);

// A run of reads that repeat themselves (the validation of a document reads its lines
// in one check after another): while one is alive, a dataset read of the program's
// own database that repeats the text and values of an earlier read of the run gets
// the earlier rows, as long as nothing was written since. A write of this connection
// (counted by SQLite even when later undone), a change of the schema or a commit of
// another connection ends every kept result; the last is seen from the run's start
// or this connection's next statement, so a read repeated before then may get rows
// read a moment earlier in the run. While a transaction is open nothing is kept or
// reused. Temporary tables are not followed (none of the program's shadows a table
// of the file). The results go when the last run object goes. Runs nest.
class LeiturasRepetidas {
public:
    LeiturasRepetidas();
    ~LeiturasRepetidas();
    LeiturasRepetidas(const LeiturasRepetidas&) = delete;
    LeiturasRepetidas& operator=(const LeiturasRepetidas&) = delete;
    static bool ativas();
};

// The rows of one read, as a dataset keeps them.
struct LeituraGuardada {
    QSqlRecord registro;
    std::vector<std::vector<QVariant>> linhas;
};
// What a read of sql with these values gave earlier in the run, or null (no run,
// another connection, a write since, or never read). `marca` receives the state of
// the database the answer is valid for; guardaLeitura takes it back.
std::shared_ptr<const LeituraGuardada> leituraGuardada(QSqlDatabase db, const QString& sql,
                                                       const QVariantList& valores, qint64& marca);
void guardaLeitura(QSqlDatabase db, const QString& sql, const QVariantList& valores, qint64 marca,
                   std::shared_ptr<const LeituraGuardada> leitura);

// One unit of work: everything inside completes or nothing stays. Nested units
// become savepoints of the outer one. Without confirma() the destructor rolls back.
//
// Units of one connection end last-in first-out: each depth has its savepoint name
// and its statements, prepared once per connection. Confirming a unit while a unit
// opened after it is still open is a programming error (ErroInterno); undoing it
// undoes the later ones too, which then can no longer be confirmed.
class Transacao {
public:
    explicit Transacao(QSqlDatabase db = Banco::principal());
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;
    void confirma();
    void desfaz();
    // 1 for the outermost unit of its connection.
    int nivel() const { return m_nivel; }
    QString nome() const;
    // Units open on a connection.
    static int abertas(QSqlDatabase db);

private:
    friend struct UnidadesConexao;
    QSqlDatabase m_db;
    QString m_conexao;
    int m_nivel = 0;
    bool m_aberta = true;
    bool m_desfeitaPorOutra = false;
};

// Runs fn inside a Transacao, confirming it when fn returns.
template <typename F> void emTransacao(F&& fn, QSqlDatabase db = Banco::principal()) {
    Transacao t(db);
    fn();
    t.confirma();
}
