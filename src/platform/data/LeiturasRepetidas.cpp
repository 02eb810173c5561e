#include "Banco.h"

#include "detail/Conexao.h"

#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <vector>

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
// (not the program's connection, a transaction that has written, another file
// attached).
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
    // Once a transaction has written, a unit may still be undone (a savepoint rolled
    // back is not counted anywhere): nothing is kept or reused then. A transaction
    // that has only read has nothing to undo, so a run that wraps its write-backs in
    // one unit of work still keeps its reads while it writes nothing.
    if (sqlite3_txn_state(s, nullptr) == SQLITE_TXN_WRITE || sqlite3_db_name(s, 2) != nullptr) return false;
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
