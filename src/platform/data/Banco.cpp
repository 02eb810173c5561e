#include "Banco.h"

#include "Pastas.h"
#include "Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QSqlDriver>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <sqlite3.h>

void esqueceUnidades(const QString& conexao);
void esquecePreparados(const QString& conexao);

namespace {
void configura(QSqlDatabase& db) {
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
}
} // namespace

sqlite3* conexaoSqlite(const QSqlDatabase& db) {
    if (!db.isOpen()) return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

ErroBanco::ErroBanco(const QString& mensagem, const QSqlError& erro)
    : ErroRegra(mensagem), m_erro(erro), m_duplicada(ehChaveDuplicada(erro)) {}

namespace {
// SQLite's primary result code (the low byte of the extended code the driver gives).
int codigoPrimario(const QSqlError& erro) {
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
    if (QSqlDatabase::contains(conexao)) {
        esqueceUnidades(conexao);
        esquecePreparados(conexao);
        QSqlDatabase::database(conexao, false).close();
        QSqlDatabase::removeDatabase(conexao);
    }
    if (!QDir(pasta).exists())
        throw ErroRegra(QStringLiteral("A pasta %1 não existe.").arg(QDir::toNativeSeparators(pasta)));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
    db.setDatabaseName(arquivo(pasta));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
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
        int persistente = 1;
        sqlite3_file_control(s, "main", SQLITE_FCNTL_PERSIST_WAL, &persistente);
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_size_limit = 67108864"));
    }
    return db;
}

QSqlDatabase Banco::principal() {
    return QSqlDatabase::database(conexaoPrincipal(), false);
}

bool Banco::principalAberto() {
    return QSqlDatabase::contains(conexaoPrincipal()) && principal().isOpen();
}

void Banco::fecha(const QString& conexao) {
    esqueceUnidades(conexao);
    esquecePreparados(conexao);
    if (!QSqlDatabase::contains(conexao)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(conexao, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(conexao);
}

void Banco::fechaPrincipal() {
    fecha(conexaoPrincipal());
}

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
        if (faltaIndice) (existe ? indicesPendentes : pendentes) << tabela.indexSql(esquema);
    }
    if (pendentes.isEmpty() && indicesPendentes.isEmpty()) return;
    Transacao t(db);
    for (const QString& sql : pendentes)
        executa(db, sql);
    // A table of an older layout may still lack a column that an index names: that
    // index waits for the schema upgrade that adds the column, and is made then.
    for (const QString& sql : indicesPendentes) {
        try {
            emTransacao([&] { executa(db, sql); }, db);
        } catch (const ErroBanco&) {
        }
    }
    t.confirma();
}

BancoDaPasta::BancoDaPasta(const QString& pasta) {
    const QString alvo = comBarra(QDir::cleanPath(pasta));
    if (Banco::principalAberto() && comBarra(QDir::cleanPath(Pastas::DirTabelas())) == alvo) {
        m_db = Banco::principal();
        return;
    }
    static int sequencia = 0;
    m_conexao = QStringLiteral("kova_pasta_%1").arg(++sequencia);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conexao);
        db.setDatabaseName(Banco::arquivo(alvo));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!QFileInfo::exists(Banco::arquivo(alvo)) || !db.open()) {
            const QSqlError e = db.lastError();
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
    m_db = QSqlDatabase();
    Banco::fecha(m_conexao);
}

QSqlQuery executa(QSqlDatabase db, const QString& sql, const QVariantList& valores) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ErroBanco::falha(QStringLiteral("Não foi possível concluir a operação no banco de dados."),
                               q.lastError());
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    if (!q.exec())
        throw ErroBanco::falha(QStringLiteral("Não foi possível concluir a operação no banco de dados."),
                               q.lastError());
    return q;
}

QSqlQuery executa(const QString& sql, const QVariantList& valores) {
    return executa(Banco::principal(), sql, valores);
}

QVariant valorUnico(QSqlDatabase db, const QString& sql, const QVariantList& valores) {
    if (sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
        ComandoPreparado c(db, sql, valores);
        if (c.query().next()) return c.query().value(0);
        return {};
    }
    QSqlQuery q = executa(db, sql, valores);
    if (q.next()) return q.value(0);
    return {};
}

struct ComandoPreparado::Mantido {
    QSqlQuery query;
    bool emUso = false;
};

namespace {
// The statements kept on one connection, by text.
struct Preparados {
    // The driver they were prepared on: a connection opened again under the same
    // name starts afresh.
    QPointer<QSqlDriver> driver;
    QHash<QString, std::shared_ptr<ComandoPreparado::Mantido>> comandos;
};

// Never destroyed: at exit the connections and their driver may already be gone,
// and the statements must not outlive them. Connections are used by one thread.
std::map<QString, Preparados>& preparados() {
    static auto* m = new std::map<QString, Preparados>;
    return *m;
}

// Far more texts than any routine runs again and again: the ones not being read are
// dropped.
constexpr qsizetype MaximoPreparados = 256;

bool rodaComValores(QSqlQuery& q, const QVariantList& valores) {
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    return q.exec();
}
} // namespace

void esquecePreparados(const QString& conexao) {
    preparados().erase(conexao);
}

ComandoPreparado::ComandoPreparado(QSqlDatabase db, const QString& sql, const QVariantList& valores) {
    Preparados& p = preparados()[db.connectionName()];
    if (p.driver != db.driver()) {
        p.comandos.clear();
        p.driver = db.driver();
    }
    std::shared_ptr<Mantido> mantido = p.comandos.value(sql);
    if (mantido && mantido->emUso) {
        // The same text is being read further up: this run gets a query of its own.
        m_propria = executa(db, sql, valores);
        return;
    }
    // A kept statement fails to run once its connection was closed (its statements
    // are finalised then): it is prepared again.
    if (mantido && !rodaComValores(mantido->query, valores)) mantido.reset();
    if (!mantido) {
        if (p.comandos.size() >= MaximoPreparados)
            p.comandos.removeIf([](const auto& item) { return !item.value()->emUso; });
        mantido = std::make_shared<Mantido>(Mantido{QSqlQuery(db), false});
        QSqlQuery& q = mantido->query;
        q.setForwardOnly(true);
        if (!q.prepare(sql) || !rodaComValores(q, valores))
            throw ErroBanco::falha(QStringLiteral("Não foi possível concluir a operação no banco de dados."),
                                   q.lastError());
        p.comandos.insert(sql, mantido);
    }
    mantido->emUso = true;
    m_mantido = std::move(mantido);
    m_query = &m_mantido->query;
}

ComandoPreparado::~ComandoPreparado() {
    if (!m_mantido) return;
    m_mantido->query.finish();
    m_mantido->emUso = false;
}

QVariant valorUnico(const QString& sql, const QVariantList& valores) {
    return valorUnico(Banco::principal(), sql, valores);
}

// The open units of one connection, and per depth the statements of its
// savepoint, prepared on first use and kept while the connection lives.
struct UnidadesConexao {
    struct Comandos {
        QSqlQuery inicia, confirma, volta, libera;
    };
    std::vector<Transacao*> abertas;
    std::vector<std::unique_ptr<Comandos>> niveis;
    // The driver the statements were prepared on: a connection closed and opened
    // again under the same name prepares them anew.
    QPointer<QSqlDriver> driver;

    Comandos& comandos(QSqlDatabase db, int nivel) {
        while (int(niveis.size()) < nivel)
            niveis.push_back(nullptr);
        auto& c = niveis[size_t(nivel - 1)];
        if (!c) {
            auto novo = std::make_unique<Comandos>(
                Comandos{QSqlQuery(db), QSqlQuery(db), QSqlQuery(db), QSqlQuery(db)});
            const QString nome = QStringLiteral("kova_sp%1").arg(nivel);
            auto prepara = [](QSqlQuery& q, const QString& sql) {
                if (!q.prepare(sql))
                    throw ErroBanco::falha(
                        QStringLiteral("Não foi possível concluir a operação no banco de dados."),
                        q.lastError());
            };
            prepara(novo->inicia, QStringLiteral("SAVEPOINT ") + nome);
            prepara(novo->confirma, QStringLiteral("RELEASE ") + nome);
            prepara(novo->volta, QStringLiteral("ROLLBACK TO ") + nome);
            prepara(novo->libera, QStringLiteral("RELEASE ") + nome);
            c = std::move(novo);
        }
        return *c;
    }
};

namespace {
std::map<QString, UnidadesConexao>& unidades() {
    static std::map<QString, UnidadesConexao> m;
    return m;
}

// Savepoint statements fail as any statement of executa() does.
void roda(QSqlQuery& q) {
    if (!q.exec())
        throw ErroBanco::falha(QStringLiteral("Não foi possível concluir a operação no banco de dados."),
                               q.lastError());
}
} // namespace

namespace {
// The kept read statements of the program's connection, for the driver they were
// prepared on (a connection opened again has another driver).
struct ConsultasGuardadas {
    QSqlDriver* driver = nullptr;
    std::map<QString, std::unique_ptr<QSqlQuery>> consultas;
};
ConsultasGuardadas& consultasGuardadas() {
    static ConsultasGuardadas c;
    return c;
}
} // namespace

QSqlQuery* consultaPreparada(QSqlDatabase db, const QString& sql) {
    if (db.connectionName() != Banco::conexaoPrincipal() || !db.isOpen()) return nullptr;
    ConsultasGuardadas& c = consultasGuardadas();
    if (c.driver != db.driver()) {
        c.consultas.clear();
        c.driver = db.driver();
    }
    std::unique_ptr<QSqlQuery>& q = c.consultas[sql];
    if (!q) {
        // A bounded set: statements built from changing filters do not pile up.
        if (c.consultas.size() > 400) {
            c.consultas.clear();
            return consultaPreparada(db, sql);
        }
        auto nova = std::make_unique<QSqlQuery>(db);
        nova->setForwardOnly(true);
        if (!nova->prepare(sql)) {
            c.consultas.erase(sql);
            return nullptr;
        }
        q = std::move(nova);
    }
    return q.get();
}

void esqueceConsultaPreparada(const QString& sql) {
    consultasGuardadas().consultas.erase(sql);
}

void esqueceRepetidas();

// Statements prepared on a connection go before the connection does.
void esqueceUnidades(const QString& conexao) {
    unidades().erase(conexao);
    if (conexao == Banco::conexaoPrincipal()) {
        esqueceRepetidas();
        consultasGuardadas().consultas.clear();
        consultasGuardadas().driver = nullptr;
    }
}

Transacao::Transacao(QSqlDatabase db) : m_db(db), m_conexao(db.connectionName()) {
    UnidadesConexao& u = unidades()[m_conexao];
    if (u.driver != m_db.driver()) {
        u.abertas.clear();
        u.niveis.clear();
        u.driver = m_db.driver();
    }
    m_nivel = int(u.abertas.size()) + 1;
    roda(u.comandos(m_db, m_nivel).inicia);
    u.abertas.push_back(this);
}

Transacao::~Transacao() {
    if (m_aberta) {
        try {
            desfaz();
        } catch (...) {
        }
    }
}

QString Transacao::nome() const {
    return QStringLiteral("kova_sp%1").arg(m_nivel);
}

int Transacao::abertas(QSqlDatabase db) {
    const auto it = unidades().find(db.connectionName());
    return it == unidades().end() ? 0 : int(it->second.abertas.size());
}

void Transacao::confirma() {
    if (m_desfeitaPorOutra)
        throw ErroInterno(
            QStringLiteral("Unidade de trabalho %1 já desfeita por uma unidade que a contém.").arg(nome()));
    if (!m_aberta) return;
    UnidadesConexao& u = unidades()[m_conexao];
    if (u.abertas.empty() || u.abertas.back() != this)
        throw ErroInterno(
            QStringLiteral("Unidade de trabalho %1 confirmada antes de outra aberta depois dela.")
                .arg(nome()));
    // A refused release (a commit that fails) leaves the unit open, so that the
    // destructor or desfaz() rolls it back instead of leaving the connection inside a
    // transaction that would swallow every later write.
    roda(u.comandos(m_db, m_nivel).confirma);
    m_aberta = false;
    u.abertas.pop_back();
}

void Transacao::desfaz() {
    if (!m_aberta) return;
    m_aberta = false;
    UnidadesConexao& u = unidades()[m_conexao];
    // Undoing a unit undoes every unit opened after it.
    while (!u.abertas.empty() && u.abertas.back() != this) {
        Transacao* interna = u.abertas.back();
        interna->m_aberta = false;
        interna->m_desfeitaPorOutra = true;
        u.abertas.pop_back();
    }
    if (!u.abertas.empty()) u.abertas.pop_back();
    if (!m_db.isOpen()) return;
    UnidadesConexao::Comandos& c = u.comandos(m_db, m_nivel);
    c.volta.exec();
    c.libera.exec();
}

namespace {
// The kept results of the running LeiturasRepetidas. A result is valid for one state
// of the database: this connection's count of changed rows, the other connections'
// commits and the schema's version (see estadoAtual). Whenever any of them differs
// from the state the results were read in, they are all dropped.
struct Repetidas {
    int runs = 0;
    QPointer<QSqlDriver> driver;
    sqlite3* handle = nullptr;
    qint64 mudancas = -1;
    unsigned versao = 0; // the file's data version (SQLITE_FCNTL_DATA_VERSION)
    qint64 outras = -1;  // PRAGMA data_version: commits of other connections
    qint64 esquema = -1; // PRAGMA schema_version
    bool confereNoInicio = false;
    std::unique_ptr<QSqlQuery> versoes;
    qint64 geracao = 0;
    struct Entrada {
        QVariantList valores;
        std::shared_ptr<const LeituraGuardada> leitura;
        quint64 uso = 0;
    };
    QHash<QString, std::vector<Entrada>> porTexto;
    qsizetype quantas = 0;
    quint64 relogio = 0;

    void esvazia() {
        porTexto.clear();
        quantas = 0;
    }
};
Repetidas& repetidas() {
    static Repetidas r;
    return r;
}

// A run keeps a modest number of results, the least recently used going first: what
// repeats within a document stays, what one document read is gone a few documents on.
constexpr qsizetype MaximoRepetidas = 256;
// A read of more rows than this is not kept.
constexpr size_t MaximoLinhasRepetidas = 5000;

bool mesmosValores(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].metaType() != b[i].metaType() || a[i].isNull() != b[i].isNull() || a[i] != b[i])
            return false;
    return true;
}

// Other connections' commits (PRAGMA data_version, which this connection's own do
// not move) and the schema's version (which moves with any table created, altered
// or dropped, by this connection too). Running it starts a read, so the answer is
// current. False when it cannot be read.
bool versoes(QSqlDatabase db, Repetidas& r, qint64& outras, qint64& esquema) {
    if (!r.versoes) {
        r.versoes = std::make_unique<QSqlQuery>(db);
        r.versoes->setForwardOnly(true);
        if (!r.versoes->prepare(QStringLiteral("SELECT (SELECT data_version FROM pragma_data_version), "
                                               "(SELECT schema_version FROM pragma_schema_version)"))) {
            r.versoes.reset();
            return false;
        }
    }
    QSqlQuery& q = *r.versoes;
    const bool ok = q.exec() && q.next();
    if (ok) {
        outras = q.value(0).toLongLong();
        esquema = q.value(1).toLongLong();
    }
    q.finish();
    if (!ok) r.versoes.reset();
    return ok;
}

// The state the program's database is in now, or false when reads cannot be kept
// (not the program's connection, a transaction open, another file attached).
//
// This connection's writes are counted by SQLite at once. A commit of any connection
// moves the file's data version, which SQLite brings up to date whenever this
// connection starts a statement; when it moved while this connection changed no row,
// PRAGMA data_version (other connections' commits) and the schema's version tell
// whether the kept rows are old. A run asks SQLite itself when it starts, so another
// program's commit is seen from the run's start or this connection's next statement.
// With `confere` false (storing what was just read) only this connection's writes are
// looked at; anything else is noticed by the next lookup.
bool estadoAtual(QSqlDatabase db, Repetidas& r, bool confere) {
    if (r.runs == 0 || db.connectionName() != Banco::conexaoPrincipal() || !db.isOpen()) return false;
    // The handle is asked for every time: a connection closed and opened again keeps
    // its driver but not its handle.
    sqlite3* handle = nullptr;
    const QVariant h = db.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        handle = *static_cast<sqlite3* const*>(h.constData());
    if (!handle) return false;
    if (r.driver != db.driver() || r.handle != handle) {
        r.esvazia();
        r.versoes.reset();
        r.driver = db.driver();
        r.handle = handle;
        r.mudancas = -1;
    }
    sqlite3* s = r.handle;
    // Inside a transaction a unit may still be undone (a savepoint rolled back is not
    // counted anywhere): nothing is kept or reused then.
    if (!sqlite3_get_autocommit(s) || sqlite3_db_name(s, 2) != nullptr) return false;
    const qint64 mudancas = sqlite3_total_changes64(s);
    if (!confere) return mudancas == r.mudancas;
    unsigned versao = 0;
    if (sqlite3_file_control(s, "main", SQLITE_FCNTL_DATA_VERSION, &versao) != SQLITE_OK) return false;
    if (mudancas == r.mudancas && versao == r.versao && !r.confereNoInicio) return true;
    qint64 outras = -1, esquema = -1;
    if (!versoes(db, r, outras, esquema)) {
        r.esvazia();
        r.mudancas = -1;
        return false;
    }
    r.confereNoInicio = false;
    // Reading the versions ran a statement: the file's version is read after it.
    sqlite3_file_control(s, "main", SQLITE_FCNTL_DATA_VERSION, &versao);
    r.versao = versao;
    if (mudancas != r.mudancas || outras != r.outras || esquema != r.esquema) {
        r.esvazia();
        r.mudancas = mudancas;
        r.outras = outras;
        r.esquema = esquema;
        ++r.geracao;
    }
    return true;
}
} // namespace

// The connection closes: what it read goes with it.
void esqueceRepetidas() {
    Repetidas& r = repetidas();
    r.esvazia();
    r.versoes.reset();
    r.driver = nullptr;
    r.handle = nullptr;
}

LeiturasRepetidas::LeiturasRepetidas() {
    Repetidas& r = repetidas();
    ++r.runs;
    r.confereNoInicio = true;
}

LeiturasRepetidas::~LeiturasRepetidas() {
    Repetidas& r = repetidas();
    if (--r.runs == 0) esqueceRepetidas();
}

bool LeiturasRepetidas::ativas() {
    return repetidas().runs > 0;
}

std::shared_ptr<const LeituraGuardada> leituraGuardada(QSqlDatabase db, const QString& sql,
                                                       const QVariantList& valores, qint64& marca) {
    marca = -1;
    Repetidas& r = repetidas();
    if (!estadoAtual(db, r, true)) return nullptr;
    marca = r.geracao;
    const auto it = r.porTexto.find(sql);
    if (it == r.porTexto.end()) return nullptr;
    for (Repetidas::Entrada& e : *it)
        if (mesmosValores(e.valores, valores)) {
            e.uso = ++r.relogio;
            return e.leitura;
        }
    return nullptr;
}

void guardaLeitura(QSqlDatabase db, const QString& sql, const QVariantList& valores, qint64 marca,
                   std::shared_ptr<const LeituraGuardada> leitura) {
    Repetidas& r = repetidas();
    // The read itself must have left the database as it found it.
    if (marca < 0 || !leitura || leitura->linhas.size() > MaximoLinhasRepetidas ||
        !estadoAtual(db, r, false) || r.geracao != marca)
        return;
    if (r.quantas >= MaximoRepetidas) {
        // The least recently used half goes at once, so a run that reads new rows
        // for every document does not scan the whole set at every read.
        std::vector<quint64> usos;
        usos.reserve(size_t(r.quantas));
        for (const auto& lista : std::as_const(r.porTexto))
            for (const Repetidas::Entrada& e : lista)
                usos.push_back(e.uso);
        auto meio = usos.begin() + qsizetype(usos.size() / 2);
        std::nth_element(usos.begin(), meio, usos.end());
        const quint64 limite = *meio;
        for (auto it = r.porTexto.begin(); it != r.porTexto.end();) {
            auto& lista = it.value();
            const auto fim = std::remove_if(lista.begin(), lista.end(),
                                            [&](const Repetidas::Entrada& e) { return e.uso <= limite; });
            r.quantas -= qsizetype(lista.end() - fim);
            lista.erase(fim, lista.end());
            it = lista.empty() ? r.porTexto.erase(it) : std::next(it);
        }
    }
    auto& lista = r.porTexto[sql];
    for (Repetidas::Entrada& e : lista)
        if (mesmosValores(e.valores, valores)) {
            e.leitura = std::move(leitura);
            e.uso = ++r.relogio;
            return;
        }
    lista.push_back({valores, std::move(leitura), ++r.relogio});
    ++r.quantas;
}
