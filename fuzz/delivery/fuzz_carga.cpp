// libFuzzer target for the load-file import. Each input is a load file: it is read
// through the whole import (reader, reading loop and every record handler) against a
// database that holds a few taxpayers and reference rows, inside a savepoint that is
// undone afterwards, so every input meets the same database. A failure that escapes
// as ErroRegra (a refused row) is fine; a crash, a sanitizer report or any other
// exception is a fault.
// Built for libFuzzer with -DKOVA_FUZZ=ON (clang, see fuzz/CMakeLists.txt); run with
// -max_len=8192 (room for two load files of the size of the seeds: libFuzzer joins
// inputs) and -len_control=0, without which the inputs stay as short as one seed.
//
// Seeds: fuzz/delivery/seeds_carga, load files as the tests' builder writes them.

#include "Banco.h"
#include "Pastas.h"
#include "UDMImport.h"
#include "UEsquema.h"
#include "UImportacao.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

// Kept for the whole process and never destroyed: Qt's own statics may be gone when
// the program's are.
QCoreApplication* g_app = nullptr;
std::unique_ptr<QTemporaryDir> g_pasta;

void insere(const QString& sql, const QVariantList& valores) {
    executa(sql, valores);
}

void preparaBanco() {
    g_pasta = std::make_unique<QTemporaryDir>();
    Pastas::InicializaPastas(g_pasta->path());
    RegistraEsquema();
    QSqlDatabase db = Banco::abrePrincipal(Pastas::DirTabelas());
    executa(db, QStringLiteral("PRAGMA synchronous=OFF"));
    Transacao t(db);
    // The registrations the seeds use, in both forms, with either kind of document.
    insere(QStringLiteral("INSERT INTO SITCONTR (NRINSCEST, DSRAZAOSOC, TPDOC) VALUES (?, 'A', 0)"),
           {QStringLiteral("081.234.56-7")});
    insere(QStringLiteral("INSERT INTO SITCONTR (NRINSCEST, DSRAZAOSOC, TPDOC) VALUES (?, 'B', 1)"),
           {QStringLiteral("082.000.00-1")});
    insere(QStringLiteral("INSERT INTO SITCONTR (NRINSCEST, DSRAZAOSOC, TPDOC) VALUES (?, 'C', 0)"),
           {QStringLiteral("0012345-67")});
    insere(QStringLiteral("INSERT INTO LOCAIS (SGLOCAL, STLOCAL, DSLOCAL) VALUES ('ES', 'E', 'ES')"), {});
    // What the raw-coffee, detail and fuel-map records look up.
    insere(QStringLiteral("INSERT INTO LOCAIS (SGLOCAL, STLOCAL, DSLOCAL) VALUES ('MUNIC', 'M', 'M')"), {});
    insere(QStringLiteral("INSERT INTO LOCAIS (SGLOCAL, STLOCAL, DSLOCAL) VALUES ('EUA', 'P', 'P')"), {});
    for (const char* uf : {"ES", "SP"})
        insere(QStringLiteral("INSERT INTO ESTADOS (SGLOCAL, DSLOCAL) VALUES (?, 'UF')"),
               {QString::fromLatin1(uf)});
    for (const char* codigo : {"01", "02", "06", "09", "10", "13"})
        insere(QStringLiteral("INSERT INTO CODIGOS (CDCONTROLE, DSCONTROLE) VALUES (?, 'OP')"),
               {QString::fromLatin1(codigo)});
    for (const char* mov : {"E", "S", "EX"})
        insere(QStringLiteral("INSERT INTO MOVIMENT (CDMOVIMENT, DSMOVIMENT) VALUES (?, 'M')"),
               {QString::fromLatin1(mov)});
    insere(QStringLiteral("INSERT INTO LIGAS (SGLIGA, DSLIGA) VALUES ('01', 'L')"), {});
    for (const char* cfop : {"1101", "5101", "7101"})
        insere(QStringLiteral("INSERT INTO CFOP (CDCFOP, VSCFOP, DSCFOP) VALUES (?, 1, 'C')"),
               {QString::fromLatin1(cfop)});
    insere(QStringLiteral("INSERT INTO MUNICIP (CDMUNICIP, NMMUNICIP, CDUF) VALUES ('32001', 'M', 'ES')"),
           {});
    insere(QStringLiteral("INSERT INTO TPCOMBUST (CDCOMBUST, DTINICOMB) VALUES ('01', '2009-01-01')"), {});
    for (const char* mes : {"200105", "201003", "201801"})
        insere(QStringLiteral("INSERT INTO UFIR (AAMMREF, VLUFIR) VALUES (?, 2.5)"),
               {QString::fromLatin1(mes)});
    for (int codigo : {1100, 1900, 5100, 5900, 6900, 7900})
        insere(QStringLiteral("INSERT INTO DEFSCFOP (DTINICIAL, CDCFOP_I, TPCFOP, IDSITDIA2) VALUES "
                              "('2004-01-01', ?, '1', ?)"),
               {codigo, QString::number(codigo)});
    t.confirma();
}

} // namespace

// Once per process, whether or not the driver calls LLVMFuzzerInitialize.
static void inicializa() {
    if (g_app) return;
    static int argc = 1;
    static char nome[] = "fuzz_carga";
    static char* argv[] = {nome, nullptr};
    g_app = new QCoreApplication(argc, argv);
    preparaBanco();
    std::atexit([] {
        Banco::fechaPrincipal();
        g_pasta.reset();
    });
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    inicializa();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    inicializa();
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer arquivo(&bytes);
    arquivo.open(QIODevice::ReadOnly);
    Transacao desfeita(Banco::principal()); // never confirmed: every input meets the same rows
    TDMImport dm;
    dm.AbreTabelas();
    TImportacao importacao(arquivo, dm, [](const QString& linha) {
        if (linha.isEmpty()) std::abort(); // every log line says something
    });
    try {
        importacao.Executa();
    } catch (const ErroRegra&) {
    }
    dm.FechaTabelas();
    return 0;
}
