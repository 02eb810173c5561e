#include "Banco.h"

#include "detail/Conexao.h"

#include <QPointer>
#include <QSqlDriver>
#include <map>
#include <memory>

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

void esqueceUnidades(const QString& conexao) {
    unidades().erase(conexao);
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
