// libFuzzer target for the load-file import. Each input is a load file: it is read
// through the whole import (reader, reading loop and every record handler) against a
// database that holds a few taxpayers and reference rows, inside a savepoint that is
// undone afterwards, so every input meets the same database. A failure that escapes
// as ErroRegra (a refused row) is fine; a crash, a sanitizer report or any other
// exception is a fault. The import's own sources are compiled into the target so
// that libFuzzer sees their coverage. Run by hand from the checkout under ASan/UBSan:
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//         -DCMAKE_CXX_FLAGS=-fconstexpr-steps=200000000 -DCMAKE_BUILD_TYPE=RelWithDebInfo
//         -DKOVA_SANITIZE=ON -DKOVA_BUILD_TESTS=OFF -DKOVA_BUILD_BENCH=OFF
//   cmake --build build-fuzz --target kova_core
//   B=build-fuzz/src
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC
//         -Isrc/delivery -Isrc/core -Isrc/platform $(pkg-config --cflags Qt6Widgets Qt6Sql)
//         fuzz/delivery/fuzz_carga.cpp src/delivery/ULeitorCarga.cpp src/delivery/UDMImport.cpp
//         src/delivery/UImportacao.cpp src/delivery/UImportacaoCafe.cpp
//         src/delivery/UImportacaoEspeciais.cpp $B/core/libkova_core.a $B/hash/libkova_hash.a
//         $B/ziparchive/libkova_zip.a $B/inccombo/libkova_inccombo.a $B/platform/libkova_platform.a
//         $(pkg-config --libs Qt6Widgets Qt6Sql Qt6PrintSupport) -o /tmp/fuzz_carga
//   (each indented line continues the command above it)
//   /tmp/fuzz_carga -max_len=4096 -max_total_time=300 CORPUS_DIR fuzz/delivery/seeds_carga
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
