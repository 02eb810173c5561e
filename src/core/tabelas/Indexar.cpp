#include "Indexar.h"

#include "Banco.h"
#include "Erros.h"
#include "Mensagens.h"
#include "Pastas.h"
#include "Schema.h"
#include "UComandDocumento.h"
#include "UProg.h"
#include "UTabelas.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSqlQuery>

TF_Prog* F_Prog = nullptr;

namespace {
// While the rebuild runs, another program holding the database gives up quickly
// instead of making each of the tables wait for the full busy timeout.
class EsperaCurta {
public:
    explicit EsperaCurta(QSqlDatabase db) : m_db(db) {
        m_anterior = valorUnico(m_db, QStringLiteral("PRAGMA busy_timeout")).toInt();
        executa(m_db, QStringLiteral("PRAGMA busy_timeout = 200"));
    }
    void semEspera() {
        try {
            executa(m_db, QStringLiteral("PRAGMA busy_timeout = 0"));
        } catch (...) {
        }
    }
    ~EsperaCurta() {
        try {
            executa(m_db, QStringLiteral("PRAGMA busy_timeout = %1").arg(m_anterior));
        } catch (...) {
        }
    }

private:
    QSqlDatabase m_db;
    int m_anterior = 0;
};

void avisaEmUso(const QString& tabela) {
    Mensagens::mostra(QStringLiteral("Tabela %1 está em uso.").arg(tabela), QStringLiteral("Erro!"),
                      Mensagens::Icone::Erro);
}
} // namespace

void ApagaIndices(const QString& Pasta) {
    BancoDaPasta banco(Pasta);
    // Indexes that cannot be dropped (another program holds the database) are
    // left: the rebuild that follows fails for their tables and says so by name.
    try {
        EsperaCurta espera(banco.db());
        QStringList nomes;
        QSqlQuery q = executa(
            banco.db(),
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
        while (q.next())
            nomes << q.value(0).toString();
        q = QSqlQuery();
        emTransacao(
            [&] {
                for (const QString& nome : nomes)
                    executa(banco.db(),
                            QStringLiteral("DROP INDEX IF EXISTS \"%1\"")
                                .arg(QString(nome).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
            },
            banco.db());
    } catch (const ErroBanco&) {
    }
}

bool ReorganizaTabelas(const QString& Pasta, bool RecriaIndices, bool Compacta, bool Avisa, int Modo,
                       const TPassoProgresso& Progresso, int Valor) {
    bool resultado = true;
    std::unique_ptr<BancoDaPasta> banco;
    try {
        banco = std::make_unique<BancoDaPasta>(Pasta);
    } catch (const std::exception&) {
        banco.reset();
    }
    std::unique_ptr<EsperaCurta> espera;
    if (banco) {
        try {
            espera = std::make_unique<EsperaCurta>(banco->db());
        } catch (const std::exception&) {
        }
    }
    for (const TInfoTable& linha : CatalogoTabelas()) {
        if (!NoModo(linha, Modo)) continue;
        try {
            if (!banco) throw ErroRegra(QStringLiteral("sem banco"));
            QSqlDatabase db = banco->db();
            const TableDef& def = Schema::require(linha.Nome);
            Transacao t(db);
            if (!Banco::existeTabela(db, def.name)) throw ErroRegra(QStringLiteral("tabela ausente"));
            // The table is taken for writing first (a statement that writes nothing
            // still takes the lock): a table without indexes, held by another
            // program, is told apart like the others.
            executa(db, QStringLiteral("DELETE FROM \"%1\" WHERE 0").arg(def.name));
            if (RecriaIndices) {
                for (const QString& nome : def.indexNames())
                    executa(db, QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(nome));
                for (const QString& sql : def.indexSql())
                    executa(db, sql);
                executa(db, QStringLiteral("REINDEX \"%1\"").arg(def.name));
            } else {
                executa(db, QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 0").arg(def.name));
            }
            t.confirma();
        } catch (const ErroBanco& e) {
            if (Avisa) avisaEmUso(linha.Nome);
            resultado = false;
            // The whole file is held: the remaining tables are told at once, without
            // each waiting again.
            if (espera && ehBancoEmUso(e.erro())) espera->semEspera();
        } catch (const std::exception&) {
            if (Avisa) avisaEmUso(linha.Nome);
            resultado = false;
        }
        if (Progresso) Progresso(Valor);
    }
    // The tables that were rebuilt are packed even when others were in use.
    if (Compacta && banco) {
        try {
            executa(banco->db(), QStringLiteral("VACUUM"));
        } catch (const std::exception&) {
            resultado = false;
        }
    }
    return resultado;
}

void ReindexaTabelas() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    try {
        ApagaIndices(Pastas::DirTabelas());
        ReorganizaTabelas(Pastas::DirTabelas(), true, true, true, 0, [](int v) {
            if (F_Prog) F_Prog->AvancaProgresso(v);
        });
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void ReorganizaIndices() {
    // The events run at every step: the command given again meanwhile starts nothing.
    static bool emAndamento = false;
    if (emAndamento) throw Abortar();
    emAndamento = true;
    struct Fim {
        ~Fim() { emAndamento = false; }
    } fimAndamento;
    if (ExisteDocumentoAberto()) {
        FechaDocumento();
        if (ExisteDocumentoAberto()) return;
    }
    if (!F_Prog) F_Prog = new TF_Prog;
    F_Prog->Gauge->setValue(0);
    F_Prog->show();
    F_Prog->Gauge->setMaximum(int(CatalogoTabelas().size()));
    F_Prog->lb_Evento->setText(QStringLiteral("Reindexando..."));
    F_Prog->repaint();
    auto fim = [] {
        F_Prog->hide();
        F_Prog->lb_Evento->setText(QStringLiteral("Progresso..."));
    };
    try {
        ReindexaTabelas();
    } catch (...) {
        fim();
        throw;
    }
    fim();
}
