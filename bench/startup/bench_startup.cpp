// Start-up time: from process start to the main window shown, for the program on a
// data folder with 1,000 taxpayers x 12 documents, against a bare Qt program that
// shows an empty main window. Both run as child processes of this benchmark.
#include "Banco.h"
#include "Inicio.h"
#include "KovaApplication.h"
#include "Pastas.h"
#include "UEsquema.h"
#include "UPrincip.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {
QString programa;
QString raiz;

int modoKova(int argc, char** argv)
{
    KovaApplication app(argc, argv);
    Inicio inicio;
    if (inicio.executa() != Inicio::Resultado::Normal) return 1;
    inicio.principal()->show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}

int modoVazio(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow janela;
    janela.resize(900, 640);
    janela.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}

void preparaDados()
{
    Pastas::InicializaPastas(raiz);
    RegistraEsquema();
    QSqlDatabase db = Banco::abrePrincipal(Pastas::DirTabelas());
    Transacao t(db);
    QSqlQuery contr(db);
    contr.prepare(QStringLiteral("INSERT INTO SITCONTR (NRINSCEST, DSRAZAOSOC, CNPJ) VALUES (?, ?, ?)"));
    QSqlQuery doc(db);
    doc.prepare(QStringLiteral("INSERT INTO SITDIA (CDINSCEST, DTREF, STTIPO, DIATIPO, VLDEBPER) VALUES (?, ?, 0, 0, ?)"));
    QSqlQuery linha(db);
    linha.prepare(QStringLiteral("INSERT INTO SITDIA2 (CDINSCEST, DTREF, NRLINHA, VLCONTABIL) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < 1000; ++i) {
        const QString insc = QStringLiteral("%1.%2.%3-%4")
                                 .arg(81 + i / 100000, 3, 10, QLatin1Char('0'))
                                 .arg(i % 1000, 3, 10, QLatin1Char('0'))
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

void executaFilho(benchmark::State& estado, const QString& modo)
{
    for (auto _ : estado) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOVA_HOME"), raiz);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(programa, {modo});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            estado.SkipWithError("child failed");
            return;
        }
    }
}

double mediaMs(const QString& modo, int vezes)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < vezes; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOVA_HOME"), raiz);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(programa, {modo});
        p.waitForFinished(60000);
    }
    return double(t.elapsed()) / vezes;
}

void BM_InicioKova(benchmark::State& s) { executaFilho(s, QStringLiteral("--kova")); }
void BM_JanelaVazia(benchmark::State& s) { executaFilho(s, QStringLiteral("--vazio")); }
BENCHMARK(BM_InicioKova)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_JanelaVazia)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--kova") return modoKova(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--vazio") return modoVazio(argc, argv);

    QCoreApplication app(argc, argv);
    programa = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    raiz = dir.path();
    preparaDados();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const double kova = mediaMs(QStringLiteral("--kova"), 10);
    const double vazio = mediaMs(QStringLiteral("--vazio"), 10);
    std::printf("start-up: KOVA %.1f ms, empty window %.1f ms, ratio %.2fx (goal <= 1.5x)\n", kova, vazio,
                kova / vazio);
    benchmark::Shutdown();
    return 0;
}
