#include "Banco.h"

#include "detail/Conexao.h"

#include <QPointer>
#include <QSqlDriver>
#include <map>
#include <memory>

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

// Statements prepared on a connection go before the connection does.
void esquecePreparados(const QString& conexao) {
    preparados().erase(conexao);
    if (conexao == Banco::conexaoPrincipal()) {
        consultasGuardadas().consultas.clear();
        consultasGuardadas().driver = nullptr;
    }
}
