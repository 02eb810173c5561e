// Start-up time: from process start to the main window shown, for the program on
// data folders of 1,000 and 10,000 taxpayers x 12 documents, against a plain Qt main
// window with three menus of eight actions and a status bar of four labels. Both are
// child processes of this same binary, with the same environment, run alternately
// (program, reference, program, reference...), so that a slow moment of the machine
// falls on both. It prints, per size, the times and the ratio to the reference, and
// how much the program's start grows from 1,000 to 10,000 taxpayers.
// Runs per size: KOVA_BENCH_RODADAS (default 15).
#include "Banco.h"
#include "Inicio.h"
#include "KovaApplication.h"
#include "Medidas.h"
#include "Pastas.h"
#include "UEsquema.h"
#include "UPrincip.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
QString programa;

int modoKova(int argc, char** argv) {
    KovaApplication app(argc, argv);
    Inicio inicio;
    if (inicio.executa() != Inicio::Resultado::Normal) return 1;
    inicio.principal()->show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}

int modoReferencia(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow janela;
    for (int m = 1; m <= 3; ++m) {
        QMenu* menu = janela.menuBar()->addMenu(QStringLiteral("&Menu %1").arg(m));
        for (int a = 1; a <= 8; ++a)
            menu->addAction(QStringLiteral("Ação %1.%2...").arg(m).arg(a));
    }
    for (int p = 1; p <= 4; ++p)
        janela.statusBar()->addWidget(new QLabel(QStringLiteral("Painel %1").arg(p)));
    janela.resize(900, 640);
    janela.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}

// A data folder of n taxpayers, each with 12 Regime Normal documents of 3 lines.
void preparaDados(const QString& raiz, int contribuintes) {
    Pastas::InicializaPastas(raiz);
    RegistraEsquema();
    QSqlDatabase db = Banco::abrePrincipal(Pastas::DirTabelas());
    Transacao t(db);
    QSqlQuery contr(db);
    contr.prepare(
        QStringLiteral("INSERT INTO SITCONTR (NRINSCEST, DSRAZAOSOC, CNPJ, TPMRESC) VALUES (?, ?, ?, 'N')"));
    QSqlQuery doc(db);
    doc.prepare(QStringLiteral(
        "INSERT INTO SITDIA (CDINSCEST, DTREF, STTIPO, DIATIPO, VLDEBPER) VALUES (?, ?, 0, 0, ?)"));
    QSqlQuery linha(db);
    linha.prepare(
        QStringLiteral("INSERT INTO SITDIA2 (CDINSCEST, DTREF, NRLINHA, VLCONTABIL) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < contribuintes; ++i) {
        const QString insc = QStringLiteral("%1.%2.%3-%4")
                                 .arg(81 + i / 100000, 3, 10, QLatin1Char('0'))
                                 .arg(i / 100 % 1000, 3, 10, QLatin1Char('0'))
                                 .arg(i % 100, 2, 10, QLatin1Char('0'))
                                 .arg(i % 10);
        contr.addBindValue(insc);
        contr.addBindValue(QStringLiteral("EMPRESA %1 LTDA").arg(i));
        contr.addBindValue(QStringLiteral("00.000.000/0001-91"));
        contr.exec();
        for (int m = 1; m <= 12; ++m) {
            const QString ref = QStringLiteral("%1/2010").arg(m, 2, 10, QLatin1Char('0'));
            doc.addBindValue(insc);
            doc.addBindValue(ref);
            doc.addBindValue(1000.0 + m);
            doc.exec();
            for (const char* nr : {"1100", "5100", "5900"}) {
                linha.addBindValue(insc);
                linha.addBindValue(ref);
                linha.addBindValue(QString::fromLatin1(nr));
                linha.addBindValue(10.0 * m);
                linha.exec();
            }
        }
    }
    t.confirma();
    Banco::fechaPrincipal();
    QFile ini(raiz + QStringLiteral("/kova.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Novidades]\nAbertura=0\n");
}

// Milliseconds from the start of the child to its end; negative when it failed.
double executaFilho(const QString& raiz, const QString& modo) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOVA_HOME"), raiz);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(programa, {modo});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

struct Tamanho {
    int contribuintes = 0;
    std::unique_ptr<QTemporaryDir> dir;
    std::vector<double> kova;
    std::vector<double> referencia;
};
std::map<int, Tamanho> tamanhos;

Tamanho& tamanho(int contribuintes) {
    Tamanho& t = tamanhos[contribuintes];
    if (!t.dir) {
        t.contribuintes = contribuintes;
        t.dir = std::make_unique<QTemporaryDir>();
        preparaDados(t.dir->path(), contribuintes);
        // One start of each outside the measure: the first start of a folder writes
        // what a new folder lacks, and the files reach the page cache.
        executaFilho(t.dir->path(), QStringLiteral("--kova"));
        executaFilho(t.dir->path(), QStringLiteral("--referencia"));
    }
    return t;
}

// Each iteration starts the program and then the reference; the time measured is the
// program's, the reference's is kept beside it.
void BM_Inicio(benchmark::State& estado) {
    Tamanho& t = tamanho(int(estado.range(0)));
    for (auto _ : estado) {
        const double k = executaFilho(t.dir->path(), QStringLiteral("--kova"));
        const double r = executaFilho(t.dir->path(), QStringLiteral("--referencia"));
        if (k < 0 || r < 0) {
            estado.SkipWithError("child failed");
            return;
        }
        estado.SetIterationTime(k / 1000.0);
        t.kova.push_back(k);
        t.referencia.push_back(r);
    }
    estado.SetLabel(std::to_string(t.contribuintes) + " taxpayers x 12 documents");
}

int rodadas() {
    const int n = qEnvironmentVariableIntValue("KOVA_BENCH_RODADAS");
    return n > 0 ? n : 15;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--kova") return modoKova(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--referencia") return modoReferencia(argc, argv);

    QCoreApplication app(argc, argv);
    programa = QCoreApplication::applicationFilePath();

    benchmark::Initialize(&argc, argv);
    for (int n : {1000, 10000})
        benchmark::RegisterBenchmark("BM_Inicio", BM_Inicio)
            ->Arg(n)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rodadas());
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nstart-up, ms (program and reference alternated run by run)\n");
    std::map<int, double> medianas;
    for (auto& [n, t] : tamanhos) {
        if (t.kova.empty()) continue;
        std::vector<double> razoes;
        for (size_t i = 0; i < t.kova.size(); ++i)
            razoes.push_back(t.kova[i] / t.referencia[i]);
        const bancada::Resumo r = bancada::resume(razoes);
        bancada::imprimeComparacao(std::to_string(n) + " taxpayers x 12 documents, KOVA / reference window",
                                   t.kova, t.referencia, "ms", "goal <= 1.3x");
        std::printf("    ratio of each pair: min %.2fx  median %.2fx  max %.2fx\n", r.min, r.mediana, r.max);
        medianas[n] = bancada::mediana(t.kova);
    }
    if (medianas.count(1000) && medianas.count(10000))
        std::printf("10k/1k: KOVA's median at 10,000 taxpayers / at 1,000 = %.2fx (goal <= 1.1x)\n",
                    medianas[10000] / medianas[1000]);
    benchmark::Shutdown();
    return 0;
}
