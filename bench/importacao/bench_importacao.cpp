// The import of a load file of 100,000 lines into a database holding the reference
// rows and the taxpayers, against bare prepared INSERTs of the same rows in one
// transaction on the same connection, in the same run. Two references: a loop of
// prepared INSERTs through SQLite's own C API (the work itself), and the same loop
// through QSqlQuery with bindValue per column. Three files: /0 Regime Normal documents
// of 2006 to 2018, each a "2", "3", "4" and the "5" lines of its era, taxpayer after
// taxpayer; /1 the same documents followed by special records (a raw-coffee
// declaration with six checked movement lines and their certificates, details per
// municipality, stock, accumulated credit and an item); /2 documents of 60 taxpayers
// spread over every month and every era of line groups, each with its header, quadro
// C, one payment slot and one line per code of its era, one in ten of kind 3. For
// each, the min/median/max over the repetitions of ours and of both references and
// the ratios of the medians are printed at the end; the goal is 3 or less against the
// C API. The fixed cost of an import (opening, preparing, reading what is read once
// per load) is the import of a file holding only its first line, printed apart.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "CargaTeste.h"
#include "DadosBancada.h"
#include "Medidas.h"
#include "Pastas.h"
#include "ReferenciaTeste.h"
#include "UDMImport.h"
#include "UEsquema.h"
#include "UImportacao.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
constexpr int kLinhasArquivo = 100000;

// The rows one import writes, read back once, for the bare inserts: as Qt gives them,
// and as SQLite's own values (storage class, number, UTF-8 text).
struct Tabela {
    QString nome;
    QStringList colunas;
    std::vector<QVariantList> linhas;
};
struct ValorC {
    int tipo = SQLITE_NULL;
    sqlite3_int64 inteiro = 0;
    double real = 0;
    std::string texto;
};
struct TabelaC {
    std::string insercao;
    std::vector<std::vector<ValorC>> linhas;
};
struct Cenario {
    QString arquivo;
    QStringList tabelas;
    std::vector<Tabela> linhas;
    std::vector<TabelaC> linhasC;
};
Cenario g_cenarios[3];
// The load file of the fixed cost: its first line alone.
QString g_arquivoVazio;

// The line groups of the benchmark's database: the 2004 numbering, issued again in
// 2009 and in 2014, so that the documents of 2006 to 2018 fall into three eras.
struct EraGrupos {
    const char* inicio;
    const char* fim; // empty: open
};
constexpr EraGrupos ErasGrupos[] = {
    {"2004-01-01", "2008-12-31"}, {"2009-01-01", "2013-12-31"}, {"2014-01-01", ""}};

// Documents of 2006 to 2018 for as many taxpayers as needed, each with every
// summary line of the era, until the file has its lines.
void escreveArquivo(const QStringList& codigos, const QString& caminho) {
    ArquivoCarga a;
    a.cabecalho();
    int documento = 0;
    int normais = 0;
    while (a.linhas() < kLinhasArquivo - 1) {
        const int mes = documento % 156;
        DocumentoCarga d;
        d.inscricao = bancada::inscricao081(documento / 156);
        d.referencia =
            QStringLiteral("%1/%2").arg(mes % 12 + 1, 2, 10, QLatin1Char('0')).arg(2006 + mes / 12);
        d.tipo = QStringLiteral("0");
        const double base = 1000 + documento;
        for (const char* c : {"VLDEBPER", "VLDEBOUT", "VLCREDPER", "VLSALDCRED", "VLICMSREC", "VLAGUA",
                              "VLENERG", "VLTELEF", "VLBRUFOLHA"})
            d.valores.insert(QString::fromLatin1(c), base * 1.5);
        d.textos.insert(QStringLiteral("DSOUTROS04"), QStringLiteral("Outros débitos"));
        d.vencimentos[0] = {QStringLiteral("1210"), QDate(2006 + mes / 12, mes % 12 + 1, 10), base / 10};
        const int restantes = kLinhasArquivo - 1 - a.linhas() - 3;
        for (int i = 0; i < codigos.size() && i < restantes; ++i)
            d.linhas << DocumentoCarga::Linha{codigos[i], {base + i, base, base * 0.17, 1.5, 2.25}};
        a.documento(d);
        ++documento;
        ++normais;
    }
    a.trailer(qMin(a.linhas() + 1, 99999), normais, 0, 0);
    if (!a.grava(caminho)) qFatal("load file not written");
    std::printf("Load file: %d lines, %d documents\n", a.linhas(), normais);
}

// Documents with every summary line and the special records of most sections.
void escreveArquivoEspeciais(const QStringList& codigos, const QString& caminho) {
    ArquivoCarga a;
    a.cabecalho();
    int documento = 0;
    while (a.linhas() < kLinhasArquivo - 20) {
        const int mes = documento % 156;
        DocumentoCarga d;
        d.inscricao = bancada::inscricao081(documento / 156);
        d.referencia =
            QStringLiteral("%1/%2").arg(mes % 12 + 1, 2, 10, QLatin1Char('0')).arg(2006 + mes / 12);
        d.tipo = QStringLiteral("0");
        for (const QString& c : codigos)
            d.linhas << DocumentoCarga::Linha{c, {1000, 1000, 170, 0, 0}};
        a.documento(d);
        a.linha(RegistroCafeCarga(d.inscricao, d.referencia, 500));
        for (int k = 0; k < 6; ++k) {
            MovimentoCafeCarga m;
            m.nota = QString::number(k + 1).rightJustified(7, QLatin1Char('0'));
            m.data = QDate(2006 + mes / 12, mes % 12 + 1, 10);
            m.icms = 10.5 * k;
            if (k % 2 == 0) {
                a.linha(m.registro()).linha(CertificadoCafeCarga(m.nota, 100));
            } else {
                m.movimento = QStringLiteral("S");
                m.cfop = QStringLiteral("5101");
                a.linha(m.registro());
            }
        }
        a.linha(DetalheMunicipioCarga(QLatin1Char('H'), QStringLiteral("32001"), 10, 20))
            .linha(DetalheMunicipioCarga(QLatin1Char('I'), QStringLiteral("32001"), 30))
            .linha(DetalheMunicipioCarga(QLatin1Char('J'), QStringLiteral("32001"), 40, 50))
            .linha(EstoqueCarga(1, 2, 3, 4));
        CreditoAcumuladoCarga f;
        f.transferidoAnterior = 100;
        ItemCreditoCarga g;
        g.valor = 50;
        a.linha(f.registro()).linha(g.registro());
        ++documento;
    }
    a.trailer(qMin(a.linhas() + 1, 99999), documento, 0, 0);
    if (!a.grava(caminho)) qFatal("load file not written");
    std::printf("Load file with special records: %d lines, %d documents\n", a.linhas(), documento);
}

// The line codes of the era of a reference "MM/AAAA", read from the groups stored.
QStringList codigosDaEra(const QString& referencia) {
    const QString dia = referencia.mid(3, 4) + QLatin1Char('-') + referencia.left(2) + QStringLiteral("-01");
    QSqlQuery q =
        executa(QStringLiteral("SELECT CDCFOP_I FROM DEFSCFOP WHERE TPCFOP = '1' AND DTINICIAL <= ? "
                               "AND (DTFINAL >= ? OR DTFINAL IS NULL) ORDER BY CDCFOP_I"),
                {dia, dia});
    QStringList r;
    while (q.next())
        r << QStringLiteral("%1").arg(q.value(0).toInt(), 4, 10, QLatin1Char('0'));
    return r;
}

// Documents of 60 taxpayers over every month of 01/2006 to 12/2018: document d is of
// month d % 156 and of taxpayer (d + d / 156) % 60, so that each month has documents
// of several taxpayers and no taxpayer has two of one month. Each has its header,
// quadro C, one payment slot and one line per code of its era; one in ten is of kind
// 3.
void escreveArquivoEras(const QString& caminho) {
    ArquivoCarga a;
    a.cabecalho();
    QHash<QString, QStringList> codigos;
    int documento = 0;
    int kind3 = 0;
    while (a.linhas() < kLinhasArquivo - 1) {
        const int mes = documento % 156;
        DocumentoCarga d;
        d.inscricao = bancada::inscricao081((documento + documento / 156) % 60);
        d.referencia =
            QStringLiteral("%1/%2").arg(mes % 12 + 1, 2, 10, QLatin1Char('0')).arg(2006 + mes / 12);
        d.tipo = documento % 10 == 9 ? QStringLiteral("3") : QStringLiteral("0");
        if (d.tipo == QLatin1String("3")) ++kind3;
        const double base = 500 + documento;
        for (const char* c : {"VLDEBPER", "VLCREDPER", "VLSALDCRED", "VLICMSREC", "VLOUTROS10", "VLICMSSUB",
                              "VLAGUA", "VLENERG", "VLTELEF", "VLALUG", "VLBRUFOLHA"})
            d.valores.insert(QString::fromLatin1(c), base * 1.25);
        d.textos.insert(QStringLiteral("DSOUTROS10"), QStringLiteral("Outros créditos"));
        d.vencimentos[0] = {QStringLiteral("1210"), QDate(2006 + mes / 12, mes % 12 + 1, 10), base / 10};
        auto era = codigos.find(d.referencia);
        if (era == codigos.end()) era = codigos.insert(d.referencia, codigosDaEra(d.referencia));
        const int restantes = kLinhasArquivo - 1 - a.linhas() - 3;
        for (int i = 0; i < era->size() && i < restantes; ++i)
            d.linhas << DocumentoCarga::Linha{era->at(i), {base + i, base, base * 0.12, 0, 3.5}};
        a.documento(d);
        ++documento;
    }
    a.trailer(qMin(a.linhas() + 1, 99999), documento, 0, 0);
    if (!a.grava(caminho)) qFatal("load file not written");
    std::printf("Load file over every era: %d lines, %d documents (%d of kind 3)\n", a.linhas(), documento,
                kind3);
}

void insereReferenciasEspeciais() {
    QSqlDatabase db = Banco::principal();
    emTransacao([&] {
        insereLinhaTeste(db, QStringLiteral("CODIGOS"), {{"CDCONTROLE", "01"}, {"DSCONTROLE", "OP"}});
        for (const char* m : {"E", "S", "EX"})
            insereLinhaTeste(db, QStringLiteral("MOVIMENT"), {{"CDMOVIMENT", m}, {"DSMOVIMENT", m}});
        insereLinhaTeste(db, QStringLiteral("LIGAS"), {{"SGLIGA", "01"}, {"DSLIGA", "LIGA"}});
        for (const char* c : {"1101", "5101"})
            insereLinhaTeste(db, QStringLiteral("CFOP"), {{"CDCFOP", c}, {"VSCFOP", 1}, {"DSCFOP", "CFOP"}});
        insereLinhaTeste(db, QStringLiteral("LOCAIS"),
                         {{"SGLOCAL", "MUNIC"}, {"STLOCAL", "M"}, {"DSLOCAL", "M"}});
        insereLinhaTeste(db, QStringLiteral("MUNICIP"),
                         {{"CDMUNICIP", "32001"}, {"NMMUNICIP", "M"}, {"CDUF", "ES"}});
    });
}

void limpaDocumentos(const Cenario& c) {
    emTransacao([&] {
        for (const QString& t : c.tabelas)
            executa(QStringLiteral("DELETE FROM %1").arg(t));
    });
}

// Not inlined: the instruction counts of one import are taken on this function.
[[gnu::noinline]] void importa(const QString& arquivo, int linhasLog = 5) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) qFatal("load file not opened");
    TDMImport dm;
    dm.AbreTabelas();
    int mensagens = 0;
    QStringList primeiras; // shown when the log is not the trailer's alone
    TImportacao imp(f, dm, [&](const QString& m) {
        if (++mensagens <= 8) primeiras << m;
    });
    imp.Executa();
    dm.FechaTabelas();
    if (mensagens != linhasLog) // the trailer's five
        qFatal("unexpected log lines: %d\n%s", mensagens, qPrintable(primeiras.join(QLatin1Char('\n'))));
}

void leLinhasGravadas(Cenario& c) {
    for (const QString& t : c.tabelas) {
        Tabela tab;
        tab.nome = t;
        QSqlQuery q = executa(QStringLiteral("SELECT * FROM %1").arg(tab.nome));
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            tab.colunas << r.fieldName(i);
        while (q.next()) {
            QVariantList l;
            for (int i = 0; i < r.count(); ++i)
                l << q.value(i);
            tab.linhas.push_back(l);
        }
        std::printf("%s: %zu rows\n", qPrintable(tab.nome), tab.linhas.size());
        c.linhas.push_back(std::move(tab));
    }
    sqlite3* h = conexaoSqlite(Banco::principal());
    for (const Tabela& t : c.linhas) {
        TabelaC tab;
        QStringList marcas;
        for (int i = 0; i < t.colunas.size(); ++i)
            marcas << QStringLiteral("?");
        tab.insercao = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(t.nome, t.colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')))
                           .toStdString();
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT * FROM %1").arg(t.nome).toUtf8();
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK) qFatal("rows not read");
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<ValorC> linha(size_t(sqlite3_column_count(st)));
            for (int i = 0; i < int(linha.size()); ++i) {
                ValorC& v = linha[size_t(i)];
                v.tipo = sqlite3_column_type(st, i);
                if (v.tipo == SQLITE_INTEGER) v.inteiro = sqlite3_column_int64(st, i);
                if (v.tipo == SQLITE_FLOAT) v.real = sqlite3_column_double(st, i);
                if (v.tipo == SQLITE_TEXT)
                    v.texto.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                   size_t(sqlite3_column_bytes(st, i)));
            }
            tab.linhas.push_back(std::move(linha));
        }
        sqlite3_finalize(st);
        c.linhasC.push_back(std::move(tab));
    }
}

void BM_Importacao(benchmark::State& state) {
    const Cenario& c = g_cenarios[state.range(0)];
    for (auto _ : state) {
        state.PauseTiming();
        limpaDocumentos(c);
        state.ResumeTiming();
        importa(c.arquivo);
    }
}

// The fixed cost: the import of a file holding its first line alone.
void BM_ImportacaoVazia(benchmark::State& state) {
    for (auto _ : state)
        importa(g_arquivoVazio, 0);
}

// The reference through Qt: QSqlQuery with bindValue per column.
void BM_InsertQt(benchmark::State& state) {
    QSqlDatabase db = Banco::principal();
    const Cenario& c = g_cenarios[state.range(0)];
    for (auto _ : state) {
        state.PauseTiming();
        limpaDocumentos(c);
        state.ResumeTiming();
        QSqlQuery(db).exec(QStringLiteral("BEGIN"));
        for (const Tabela& t : c.linhas) {
            QStringList marcas;
            for (int i = 0; i < t.colunas.size(); ++i)
                marcas << QStringLiteral("?");
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(t.nome, t.colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
            for (const QVariantList& l : t.linhas) {
                for (int i = 0; i < l.size(); ++i)
                    q.bindValue(i, l[i]);
                if (!q.exec()) qFatal("bare insert failed");
            }
        }
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
    }
}

// The reference through SQLite's own API, on the same connection (WAL,
// synchronous=FULL): one transaction, one prepared INSERT per table, each row bound
// and stepped.
void BM_InsertSQLite(benchmark::State& state) {
    sqlite3* h = conexaoSqlite(Banco::principal());
    const Cenario& c = g_cenarios[state.range(0)];
    for (auto _ : state) {
        state.PauseTiming();
        limpaDocumentos(c);
        state.ResumeTiming();
        if (sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) qFatal("BEGIN failed");
        for (const TabelaC& t : c.linhasC) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(h, t.insercao.c_str(), -1, &st, nullptr) != SQLITE_OK)
                qFatal("bare insert not prepared");
            for (const std::vector<ValorC>& l : t.linhas) {
                for (int i = 0; i < int(l.size()); ++i) {
                    const ValorC& v = l[size_t(i)];
                    switch (v.tipo) {
                    case SQLITE_INTEGER:
                        sqlite3_bind_int64(st, i + 1, v.inteiro);
                        break;
                    case SQLITE_FLOAT:
                        sqlite3_bind_double(st, i + 1, v.real);
                        break;
                    case SQLITE_TEXT:
                        sqlite3_bind_text(st, i + 1, v.texto.data(), int(v.texto.size()), SQLITE_STATIC);
                        break;
                    default:
                        sqlite3_bind_null(st, i + 1);
                        break;
                    }
                }
                if (sqlite3_step(st) != SQLITE_DONE) qFatal("bare insert failed");
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) qFatal("COMMIT failed");
    }
}

BENCHMARK(BM_InsertSQLite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InsertQt)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Importacao)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ImportacaoVazia)->Unit(benchmark::kMillisecond)->MinTime(0.2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    Pastas::InicializaPastas(pasta.path());
    RegistraEsquema();
    QSqlDatabase db = Banco::abrePrincipal(Pastas::DirTabelas());
    for (const EraGrupos& e : ErasGrupos)
        insereGruposCFOP2004(db, QString::fromLatin1(e.inicio), QString::fromLatin1(e.fim));
    const QStringList codigos = LinhasResumoOperacoes2004();
    emTransacao([] {
        for (int i = 0; i < 64; ++i)
            contribuinteCarga(Banco::principal(), bancada::inscricao081(i), 0);
    });
    insereReferenciasEspeciais();
    g_cenarios[0].arquivo = pasta.filePath(QStringLiteral("carga.txt"));
    g_cenarios[0].tabelas = QStringList{"SITDIA", "SITDIA2", "INFESP"};
    escreveArquivo(codigos, g_cenarios[0].arquivo);
    g_cenarios[1].arquivo = pasta.filePath(QStringLiteral("carga_especiais.txt"));
    g_cenarios[1].tabelas =
        QStringList{"SITDIA",     "SITDIA2",   "INFESP",     "DECCAFE", "MOVCAFE", "CERTIFIC",
                    "DETENERGIA", "DETTRANSP", "DETCOMUNIC", "ESTOQUE", "DMCAS",   "DMCASTRN"};
    escreveArquivoEspeciais(codigos, g_cenarios[1].arquivo);
    g_cenarios[2].arquivo = pasta.filePath(QStringLiteral("carga_eras.txt"));
    g_cenarios[2].tabelas = QStringList{"SITDIA", "SITDIA2", "INFESP"};
    escreveArquivoEras(g_cenarios[2].arquivo);
    g_arquivoVazio = pasta.filePath(QStringLiteral("carga_vazia.txt"));
    {
        ArquivoCarga a;
        a.cabecalho();
        if (!a.grava(g_arquivoVazio)) qFatal("load file not written");
    }
    for (Cenario& c : g_cenarios) {
        limpaDocumentos(c);
        importa(c.arquivo);
        leLinhasGravadas(c);
    }

    // Five repetitions, the three benchmarks taking turns, unless the command line
    // says otherwise.
    bancada::inicializa(argc, argv, 5, true);
    bancada::ReporterRepeticoes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : {"0", "1", "2"}) {
        const bancada::Resumo nosso =
            bancada::resume(reporter.tempos(std::string("BM_Importacao/") + n + "/"));
        const bancada::Resumo c = bancada::resume(reporter.tempos(std::string("BM_InsertSQLite/") + n + "/"));
        const bancada::Resumo qt = bancada::resume(reporter.tempos(std::string("BM_InsertQt/") + n + "/"));
        if (nosso.n == 0) continue;
        std::printf("\n/%s %s, ms per import, min / median / max over the repetitions:\n", n,
                    *n == '0'   ? "Regime Normal only"
                    : *n == '1' ? "with special records"
                                : "every month and era, 60 taxpayers, one in ten of kind 3");
        std::printf("  %-26s %8.1f %8.1f %8.1f  (%zu)\n", "import", nosso.min, nosso.mediana, nosso.max,
                    nosso.n);
        for (const auto& [nome, r] :
             {std::pair<const char*, bancada::Resumo>{"bare INSERT, SQLite C API", c},
              std::pair<const char*, bancada::Resumo>{"bare INSERT, QSqlQuery", qt}}) {
            if (r.n == 0) continue;
            std::printf("  %-26s %8.1f %8.1f %8.1f  (%zu)  ratio of medians %.2fx\n", nome, r.min, r.mediana,
                        r.max, r.n, nosso.mediana / r.mediana);
        }
    }
    const bancada::Resumo fixo = bancada::resume(reporter.tempos("BM_ImportacaoVazia/"));
    if (fixo.n > 0)
        std::printf("\nFixed cost of an import (a file of its first line alone), ms: %.2f %.2f %.2f  (%zu)\n",
                    fixo.min, fixo.mediana, fixo.max, fixo.n);
    std::printf("\nGoal: import / bare INSERT through the C API, 3 or less.\n");
    benchmark::Shutdown();
    db = QSqlDatabase();
    Banco::fechaPrincipal();
    return 0;
}
