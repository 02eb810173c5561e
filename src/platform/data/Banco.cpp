/*
 * Opens and closes the SQLite connections, creates what the schema lacks and turns SQLite's result
 * codes into messages for the user. Banco::abre() sets up a named connection and brings its tables
 * up to date, while BancoDaPasta and ConexaoPropria open a file as it stands for one routine. They
 * all close through Banco::fecha(), which first drops the statements and results kept for the
 * connection. Copies of a QSqlDatabase must be gone before its name is removed.
 */
#include "Banco.h"

#include "Pastas.h"
#include "Schema.h"
#include "detail/Conexao.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QUuid>
#include <sqlite3.h>

namespace {
// WAL mode is recorded in the file, but the other two settings belong to the connection and must
// be made at each opening. They run before criaTabelas() because SQLite cannot change them inside
// a transaction.
void configura(QSqlDatabase& db) {
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
}

// What was kept for a connection goes before it closes or is opened again.
void esqueceConexao(const QString& conexao) {
    esqueceUnidades(conexao);
    // Repeated reads are kept for the program's own database alone, so closing another connection
    // leaves them in place.
    if (conexao == Banco::conexaoPrincipal()) esqueceRepetidas();
    esquecePreparados(conexao);
}
} // namespace

sqlite3* conexaoSqlite(const QSqlDatabase& db) {
    if (!db.isOpen()) return nullptr;
    const QVariant h = db.driver()->handle();
    // The driver hands over its pointer inside a QVariant, and the type name is checked before the
    // cast because another driver would store another type. constData() points at the stored
    // pointer, hence the extra dereference.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

ErroBanco::ErroBanco(const QString& mensagem, const QSqlError& erro)
    : ErroRegra(mensagem), m_erro(erro), m_duplicada(ehChaveDuplicada(erro)) {}

namespace {
// SQLite's primary result code (the low byte of the extended code the driver gives).
int codigoPrimario(const QSqlError& erro) {
    // The driver gives the code as text. 261 & 0xFF is 5, so an extended busy code counts as busy;
    // text that is no number gives -1, which matches no case and ends in the general message.
    bool ok = false;
    const int codigo = erro.nativeErrorCode().toInt(&ok);
    return ok ? (codigo & 0xFF) : -1;
}
} // namespace

bool ehBancoEmUso(const QSqlError& erro) {
    const int c = codigoPrimario(erro);
    return c == 5 || c == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

QString motivoErroBanco(const QSqlError& erro) {
    switch (codigoPrimario(erro)) {
    case 5:
    case 6:
        return QStringLiteral(
            "O banco de dados está em uso por outro programa. Feche o outro programa e tente novamente.");
    case 8:
        return QStringLiteral(
            "O banco de dados não pode ser alterado: o arquivo ou a pasta estão protegidos contra gravação.");
    case 10:
        return QStringLiteral("Ocorreu um erro de leitura ou gravação no disco onde está o banco de dados.");
    case 11:
    case 26:
        return QStringLiteral("O arquivo do banco de dados está danificado.");
    case 13:
        return QStringLiteral("Não há espaço livre no disco para gravar no banco de dados.");
    case 14:
        return QStringLiteral("O arquivo do banco de dados não pôde ser aberto.");
    // 1555 and 2067 both reduce to 19, as other constraint failures do, so the full code is looked
    // at again to tell a duplicate key from the rest.
    case 19:
        return ehChaveDuplicada(erro)
                   ? QStringLiteral("Já existe um registro com esta chave.")
                   : QStringLiteral("Os dados foram recusados por uma regra do banco de dados.");
    default:
        return QStringLiteral("Ocorreu um erro no banco de dados.");
    }
}

ErroBanco ErroBanco::falha(const QString& acao, const QSqlError& erro) {
    QString texto = acao + QLatin1Char('\n') + motivoErroBanco(erro);
    const QString motor = erro.text().trimmed();
    // The engine's text is left out when blank, so that its label never stands alone.
    if (!motor.isEmpty()) texto += QStringLiteral("\n\nMensagem do banco de dados: ") + motor;
    return ErroBanco(texto, erro);
}

bool ehChaveDuplicada(const QSqlError& erro) {
    // SQLITE_CONSTRAINT_PRIMARYKEY (1555) and SQLITE_CONSTRAINT_UNIQUE (2067): the
    // driver reports SQLite's extended codes. The message text is never read.
    const QString codigo = erro.nativeErrorCode();
    return codigo == QLatin1String("1555") || codigo == QLatin1String("2067");
}

QString Banco::arquivo(const QString& pasta) {
    return comBarra(pasta) + nomeArquivo();
}

QSqlDatabase Banco::abre(const QString& pasta, const QString& conexao) {
    // A name already in use is released first, so abre() also serves to reopen. This happens
    // before the folder is checked: if that check throws, the earlier connection is already
    // closed.
    if (QSqlDatabase::contains(conexao)) {
        esqueceConexao(conexao);
        QSqlDatabase::database(conexao, false).close();
        QSqlDatabase::removeDatabase(conexao);
    }
    // SQLite can create the file but not the folder that holds it.
    if (!QDir(pasta).exists())
        throw ErroRegra(QStringLiteral("A pasta %1 não existe.").arg(QDir::toNativeSeparators(pasta)));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
    db.setDatabaseName(arquivo(pasta));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // After a failed open the name stays registered but closed. That is why principalAberto()
    // tests both, and the next abre() under the name removes it.
    if (!db.open()) {
        const QSqlError e = db.lastError();
        throw ErroBanco::falha(QStringLiteral("Não foi possível abrir o banco de dados."), e);
    }
    configura(db);
    criaTabelas(db);
    return db;
}

QSqlDatabase Banco::abrePrincipal(const QString& pasta) {
    QSqlDatabase db = abre(pasta, conexaoPrincipal());
    // The program's own file keeps its write-ahead log and shared-memory index between
    // runs: a run that writes nothing then creates, grows and deletes no file (each
    // deletion may wait for the disk). The log is emptied when the connection closes,
    // so nothing but two small files stays beside kova.db.
    if (sqlite3* s = conexaoSqlite(db)) {
        // The call takes a pointer to an int, where 1 turns the persistent log on.
        int persistente = 1;
        sqlite3_file_control(s, "main", SQLITE_FCNTL_PERSIST_WAL, &persistente);
        QSqlQuery q(db);
        // 64 × 1024 × 1024 bytes. Having a limit set is also what lets SQLite cut a persistent log
        // to zero when the last connection closes.
        q.exec(QStringLiteral("PRAGMA journal_size_limit = 67108864"));
    }
    return db;
}

QSqlDatabase Banco::principal() {
    // The false keeps Qt from opening a closed connection on its own, which would skip configura()
    // and criaTabelas().
    return QSqlDatabase::database(conexaoPrincipal(), false);
}

bool Banco::principalAberto() {
    return QSqlDatabase::contains(conexaoPrincipal()) && principal().isOpen();
}

void Banco::fecha(const QString& conexao) {
    // Done even when the name is no longer registered, so nothing kept outlives its connection.
    esqueceConexao(conexao);
    if (!QSqlDatabase::contains(conexao)) return;
    {
        // The inner block ends this handle's life before removeDatabase(), which warns and leaves
        // remaining handles unusable if one is still held.
        QSqlDatabase db = QSqlDatabase::database(conexao, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(conexao);
}

void Banco::fechaPrincipal() {
    fecha(conexaoPrincipal());
}

// The table name is bound as a value, but the schema name has to be spliced into the text because
// SQL cannot bind an identifier: "aux" reads aux.sqlite_master.
bool Banco::existeTabela(QSqlDatabase db, const QString& tabela, const QString& esquema) {
    const QString mestre =
        esquema.isEmpty() ? QStringLiteral("sqlite_master") : esquema + QStringLiteral(".sqlite_master");
    return valorUnico(db,
                      QStringLiteral("SELECT 1 FROM %1 WHERE type = 'table' AND name = ? COLLATE NOCASE")
                          .arg(mestre),
                      {tabela})
        .isValid();
}

void Banco::criaTabelas(QSqlDatabase db, const QString& esquema) {
    // What the file already holds is read once: at every start nothing is missing,
    // and nothing is written.
    const QString mestre =
        esquema.isEmpty() ? QStringLiteral("sqlite_master") : esquema + QStringLiteral(".sqlite_master");
    // Names are compared in upper case on both sides, as SQLite ignores case in them.
    QSet<QString> tabelas;
    QSet<QString> indices;
    {
        QSqlQuery q = executa(
            db,
            QStringLiteral("SELECT type, upper(name) FROM %1 WHERE type IN ('table', 'index')").arg(mestre));
        while (q.next())
            (q.value(0).toString() == QLatin1String("table") ? tabelas : indices) << q.value(1).toString();
    }
    QStringList pendentes;
    QStringList indicesPendentes; // of tables the file already holds
    for (const TableDef& tabela : Schema::tables()) {
        const bool existe = tabelas.contains(tabela.name.toUpper());
        if (!existe) pendentes << tabela.createSql(esquema);
        const QStringList nomes = tabela.indexNames();
        const bool faltaIndice = std::any_of(nomes.cbegin(), nomes.cend(), [&](const QString& nome) {
            return !indices.contains(nome.toUpper());
        });
        // For a new table the index statements join the same list right after its CREATE, so the
        // table exists when they run. Those of an existing table go apart because they are allowed
        // to fail.
        if (faltaIndice) (existe ? indicesPendentes : pendentes) << tabela.indexSql(esquema);
    }
    if (pendentes.isEmpty() && indicesPendentes.isEmpty()) return;
    // If a statement in pendentes throws, confirma() is not reached and the destructor undoes the
    // whole batch.
    Transacao t(db);
    for (const QString& sql : pendentes)
        executa(db, sql);
    // A table of an older layout may still lack a column that an index names: that
    // index waits for the schema upgrade that adds the column, and is made then.
    for (const QString& sql : indicesPendentes) {
        try {
            // The inner unit is a savepoint: an index that fails is undone alone, and the tables
            // created above stay.
            emTransacao([&] { executa(db, sql); }, db);
        } catch (const ErroBanco&) {
        }
    }
    t.confirma();
}

BancoDaPasta::BancoDaPasta(const QString& pasta) {
    // Both sides are cleaned and given a final "/", so "/d/x/../TABELAS" matches "/d/TABELAS/".
    // The comparison is on the text of the paths.
    const QString alvo = comBarra(QDir::cleanPath(pasta));
    if (Banco::principalAberto() && comBarra(QDir::cleanPath(Pastas::DirTabelas())) == alvo) {
        // m_conexao stays empty here, which is how principal() and the destructor know that the
        // connection is shared and must not be closed.
        m_db = Banco::principal();
        return;
    }
    static int sequencia = 0;
    // The counter gives each object its own name (kova_pasta_1, kova_pasta_2), so two can be open
    // on one folder.
    m_conexao = QStringLiteral("kova_pasta_%1").arg(++sequencia);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conexao);
        db.setDatabaseName(Banco::arquivo(alvo));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        // The file is looked for first because open() would create an empty one.
        if (!QFileInfo::exists(Banco::arquivo(alvo)) || !db.open()) {
            const QSqlError e = db.lastError();
            // The destructor does not run when a constructor throws, so the connection is removed
            // here, after its error is copied and the local handle let go.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_conexao);
            m_conexao.clear();
            throw ErroBanco::falha(QStringLiteral("Não foi possível abrir o banco de dados de %1.")
                                       .arg(QDir::toNativeSeparators(alvo)),
                                   e);
        }
    }
    m_db = QSqlDatabase::database(m_conexao, false);
}

BancoDaPasta::~BancoDaPasta() {
    if (m_conexao.isEmpty()) return;
    // As a member, m_db would outlive this body, so it is emptied before fecha() removes the name.
    m_db = QSqlDatabase();
    Banco::fecha(m_conexao);
}

ConexaoPropria::ConexaoPropria(const QString& arquivo, Modo modo)
    : m_nome(QStringLiteral("kova_avulsa_") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nome);
    db.setDatabaseName(arquivo);
    // Read-only mode also keeps SQLite from creating a missing file; Escrita creates it.
    db.setConnectOptions(modo == Leitura ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                         : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    m_aberta = db.open();
    if (!m_aberta) m_erro = db.lastError();
}

ConexaoPropria::~ConexaoPropria() {
    Banco::fecha(m_nome);
}

QSqlDatabase ConexaoPropria::db() const {
    // Looked up by name at each call, as the object holds no handle that would get in the way of
    // its own fecha(). Callers must let their copies go before it ends.
    return QSqlDatabase::database(m_nome, false);
}
