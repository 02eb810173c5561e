/*
 * Keeps prepared statements per connection, keyed by their SQL text, so that repeated text is not
 * parsed again. toma() and tomaNativo() lend an entry through a Uso, which marks it busy and
 * resets it when released; a second request for busy text gets a temporary statement. The helper
 * functions below run on this cache or, in the case of executa(), on a fresh query. A connection's
 * entries must be dropped before it closes, which Banco::fecha() does through esquecePreparados().
 */
#include "ComandosGuardados.h"

#include "Banco.h"
#include "detail/Conexao.h"

#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlResult>
#include <map>
#include <sqlite3.h>

// One prepared statement, either Qt's (query) or SQLite's own (nativo, finalized here). The cache
// and a Uso share ownership, so an entry dropped from the cache while being read lives until that
// use ends.
struct ComandosGuardados::Entrada {
    QString conexao;
    QString sql;
    std::unique_ptr<QSqlQuery> query;
    sqlite3_stmt* nativo = nullptr;
    // Set by usoDe() and cleared by solta(). mantida() does not set it.
    bool emUso = false;
    // In the cache (false: a statement of its own for one use, or one dropped).
    bool guardada = false;

    Entrada() = default;
    Entrada(const Entrada&) = delete;
    Entrada& operator=(const Entrada&) = delete;
    ~Entrada() { sqlite3_finalize(nativo); }
};

namespace {
using Entrada = ComandosGuardados::Entrada;
using Entradas = QHash<QString, std::shared_ptr<Entrada>>;

// The statements kept on one connection, by text and kind.
struct Guardados {
    // The driver they were prepared on: a connection removed and added again under the
    // same name starts afresh.
    QPointer<QSqlDriver> driver;
    // Two lists, so the same text can be kept once as a Qt statement and once as a native one.
    Entradas qt;
    Entradas nativos;

    qsizetype tamanho() const { return qt.size() + nativos.size(); }
    void limpa() {
        for (Entradas* e : {&qt, &nativos}) {
            // Entries still in use survive the clear; the flag tells a later retira() that there
            // is nothing to remove.
            for (const auto& entrada : std::as_const(*e))
                entrada->guardada = false;
            e->clear();
        }
    }
};

// Never destroyed: at exit the connections and their driver may already be gone,
// and the statements must not outlive them.
std::map<QString, Guardados>& todas() {
    static auto* m = new std::map<QString, Guardados>;
    return *m;
}

Guardados& daConexao(const QSqlDatabase& db) {
    // References into a std::map stay valid when other connections are added, so callers can hold
    // this one while preparing.
    Guardados& g = todas()[db.connectionName()];
    // The QPointer turns null when the old driver is destroyed, so a new driver at the same
    // address is still seen as different.
    if (g.driver != db.driver()) {
        g.limpa();
        g.driver = db.driver();
    }
    return g;
}

// A Qt statement still holds SQLite's: closing the connection finalizes every
// statement prepared on it, and one run then would fail without running.
bool viva(const QSqlQuery& q) {
    const QSqlResult* r = q.result();
    if (!r) return false;
    const QVariant h = r->handle();
    // A handle of another type cannot be checked this way and counts as live.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0) return true;
    return *static_cast<sqlite3_stmt* const*>(h.constData()) != nullptr;
}

void abreEspaco(Guardados& g) {
    // Only a full cache is touched, and then every idle statement goes at once. Busy ones stay:
    // with 3 in use, 3 remain, so the total can pass Maximo when nearly all are busy.
    if (g.tamanho() < ComandosGuardados::Maximo) return;
    for (Entradas* e : {&g.qt, &g.nativos})
        e->removeIf([](const auto& item) {
            if (item.value()->emUso) return false;
            item.value()->guardada = false;
            return true;
        });
}

std::shared_ptr<Entrada> novaEntrada(const QSqlDatabase& db, const QString& sql) {
    auto e = std::make_shared<Entrada>();
    e->conexao = db.connectionName();
    e->sql = sql;
    return e;
}

// A Qt statement of sql, prepared forward-only (a cached result would set up its row
// cache at every run); `ok` false when it could not be (the query's lastError()).
std::shared_ptr<Entrada> preparaQt(const QSqlDatabase& db, const QString& sql, bool& ok) {
    auto e = novaEntrada(db, sql);
    e->query = std::make_unique<QSqlQuery>(db);
    e->query->setForwardOnly(true);
    // The entry is returned even on failure, since the caller reads the error from its query.
    ok = e->query->prepare(sql);
    return e;
}

// The statement goes from the cache, if it is still the one kept for its text.
void retira(const std::shared_ptr<Entrada>& e) {
    if (!e->guardada) return;
    e->guardada = false;
    const auto it = todas().find(e->conexao);
    if (it == todas().end()) return;
    Entradas& lista = e->nativo ? it->second.nativos : it->second.qt;
    const auto achada = lista.constFind(e->sql);
    // The text may by now be kept under a newer entry, which must not be erased in place of this
    // one.
    if (achada != lista.cend() && achada->get() == e.get()) lista.erase(achada);
}
} // namespace

ComandosGuardados::Uso::Uso(Uso&& outro) noexcept
    : m_entrada(std::move(outro.m_entrada)), m_query(outro.m_query), m_nativo(outro.m_nativo) {
    outro.m_query = nullptr;
    outro.m_nativo = nullptr;
}

ComandosGuardados::Uso& ComandosGuardados::Uso::operator=(Uso&& outro) noexcept {
    if (this != &outro) {
        // What this object held is released first, or its statement would stay marked as busy.
        solta();
        m_entrada = std::move(outro.m_entrada);
        m_query = outro.m_query;
        m_nativo = outro.m_nativo;
        outro.m_query = nullptr;
        outro.m_nativo = nullptr;
    }
    return *this;
}

ComandosGuardados::Uso::~Uso() {
    solta();
}

// The order matters: the statement is reset while m_entrada still keeps it alive, because dropping
// the last owner destroys what m_query or m_nativo points at. Calling it again does nothing.
void ComandosGuardados::Uso::solta() {
    if (!m_entrada) return;
    if (m_query) m_query->finish();
    if (m_nativo) sqlite3_reset(m_nativo);
    m_entrada->emUso = false;
    m_entrada.reset();
    m_query = nullptr;
    m_nativo = nullptr;
}

// For uses that come from toma() only: a native use has no m_query. Values are bound by position,
// starting at 0.
bool ComandosGuardados::Uso::roda(const QVariantList& valores) {
    for (int i = 0; i < valores.size(); ++i)
        m_query->bindValue(i, valores[i]);
    return roda();
}

// A failed statement leaves the cache, so the next request prepares it afresh. This use still owns
// it, which lets the caller read lastError().
bool ComandosGuardados::Uso::roda() {
    if (m_query->exec()) return true;
    // Reported as it is: a write that failed is not tried again.
    retira(m_entrada);
    return false;
}

void ComandosGuardados::Uso::descarta() {
    if (m_entrada) retira(m_entrada);
    solta();
}

ComandosGuardados::Uso ComandosGuardados::usoDe(std::shared_ptr<Entrada> entrada) {
    entrada->emUso = true;
    Uso u;
    u.m_query = entrada->query.get();
    u.m_nativo = entrada->nativo;
    // Moved last, since the two lines above still read from it.
    u.m_entrada = std::move(entrada);
    return u;
}

ComandosGuardados::Uso ComandosGuardados::toma(QSqlDatabase db, const QString& sql) {
    Guardados& g = daConexao(db);
    std::shared_ptr<Entrada> e = g.qt.value(sql);
    // Liveness is checked only on an idle entry; a busy one is left to its reader and a new
    // statement is made below.
    if (e && !e->emUso && !viva(*e->query)) {
        retira(e);
        e.reset();
    }
    // The same text being read further up: this use gets a statement of its own.
    if (!e || e->emUso) {
        // True when the text has no entry. When the kept one is busy, the new statement stays out
        // of the cache and is freed with its Uso.
        const bool guarda = !e;
        if (guarda) abreEspaco(g);
        bool ok = false;
        auto nova = preparaQt(db, sql, ok);
        if (!ok)
            throw ErroBanco::falha(QStringLiteral("Não foi possível concluir a operação no banco de dados."),
                                   nova->query->lastError());
        if (guarda) {
            nova->guardada = true;
            g.qt.insert(sql, nova);
        }
        e = std::move(nova);
    }
    return usoDe(std::move(e));
}

ComandosGuardados::Uso ComandosGuardados::tomaNativo(QSqlDatabase db, const QString& sql,
                                                     const PreparaNativo& prepara) {
    Guardados& g = daConexao(db);
    std::shared_ptr<Entrada> e = g.nativos.value(sql);
    sqlite3* handle = conexaoSqlite(db);
    // A statement of a connection closed and opened again belongs to the old handle.
    if (e && !e->emUso && sqlite3_db_handle(e->nativo) != handle) {
        retira(e);
        e.reset();
    }
    if (!e || e->emUso) {
        const bool guarda = !e;
        if (guarda) abreEspaco(g);
        auto nova = novaEntrada(db, sql);
        // The entry takes ownership of what prepara returns and finalizes it. If prepara throws,
        // nothing has been inserted yet.
        nova->nativo = prepara(sql);
        if (guarda) {
            nova->guardada = true;
            g.nativos.insert(sql, nova);
        }
        e = std::move(nova);
    }
    return usoDe(std::move(e));
}

// Lends a bare pointer with no Uso behind it. The cache still owns the query and may free it when
// it makes room or forgets the text, so callers ask again for each run instead of storing it. Null
// means that the text is busy or could not be prepared.
QSqlQuery* ComandosGuardados::mantida(QSqlDatabase db, const QString& sql) {
    Guardados& g = daConexao(db);
    std::shared_ptr<Entrada> e = g.qt.value(sql);
    if (e && e->emUso) return nullptr;
    if (e && !viva(*e->query)) {
        retira(e);
        e.reset();
    }
    if (!e) {
        abreEspaco(g);
        bool ok = false;
        e = preparaQt(db, sql, ok);
        if (!ok) return nullptr;
        e->guardada = true;
        g.qt.insert(sql, e);
    }
    return e->query.get();
}

void ComandosGuardados::esquece(QSqlDatabase db, const QString& sql) {
    const auto it = todas().find(db.connectionName());
    if (it == todas().end()) return;
    // The text is dropped from both lists. A Uso still holding the entry keeps it alive until
    // released.
    for (Entradas* lista : {&it->second.qt, &it->second.nativos})
        if (const auto achada = lista->constFind(sql); achada != lista->cend()) {
            (*achada)->guardada = false;
            lista->erase(achada);
        }
}

void ComandosGuardados::esquece(const QString& conexao) {
    const auto it = todas().find(conexao);
    if (it == todas().end()) return;
    it->second.limpa();
    todas().erase(it);
}

qsizetype ComandosGuardados::quantos(QSqlDatabase db) {
    // find() is used because operator[] would add an empty slot for the connection just by
    // counting.
    const auto it = todas().find(db.connectionName());
    return it == todas().end() ? 0 : it->second.tamanho();
}

qsizetype ComandosGuardados::conexoes() {
    return qsizetype(todas().size());
}

// ---------------------------------------------------------------------------
// The routines that run statements

QSqlQuery executa(QSqlDatabase db, const QString& sql, const QVariantList& valores) {
    // Prepared anew at each call and owned by the caller, who reads forward only and starts with
    // next().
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
        // The value is copied out before c is destroyed, which resets the statement and ends its
        // read.
        if (c.query().next()) return c.query().value(0);
        return {};
    }
    QSqlQuery q = executa(db, sql, valores);
    if (q.next()) return q.value(0);
    return {};
}

QVariant valorUnico(const QString& sql, const QVariantList& valores) {
    return valorUnico(Banco::principal(), sql, valores);
}

ComandoPreparado::ComandoPreparado(QSqlDatabase db, const QString& sql, const QVariantList& valores)
    : m_uso(ComandosGuardados::toma(db, sql)) {
    // m_uso is already built when this throws, so its destructor still releases the statement.
    if (!m_uso.roda(valores))
        throw ErroBanco::falha(QStringLiteral("Não foi possível concluir a operação no banco de dados."),
                               m_uso.query().lastError());
}

ComandoPreparado::~ComandoPreparado() = default;

QSqlQuery* consultaPreparada(QSqlDatabase db, const QString& sql) {
    // Other connections get null, as does a closed one, on which nothing could be prepared.
    if (db.connectionName() != Banco::conexaoPrincipal() || !db.isOpen()) return nullptr;
    return ComandosGuardados::mantida(db, sql);
}

void esqueceConsultaPreparada(const QString& sql) {
    ComandosGuardados::esquece(Banco::principal(), sql);
}

void esquecePreparados(const QString& conexao) {
    ComandosGuardados::esquece(conexao);
}
