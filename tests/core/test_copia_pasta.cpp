// Folder copies stopped at any moment: a copy killed part-way (a child process
// of this test) leaves the target folder all old, and the next copy clears what
// the killed one left and ends all new.

#include "Banco.h"
#include "UKOVAUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

// A failed QVERIFY here returns from this helper alone: the failure is recorded, but the calling
// test runs on.
void grava(const QString& caminho, const QByteArray& dados) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// A missing or unreadable file reads as empty bytes, so comparing it with the non-empty text a
// test expects fails without a separate existence check.
QByteArray le(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database file with `linhas` rows of one word.
void criaBanco(const QString& arquivo, const QString& palavra, int linhas) {
    // A fresh connection name keeps this from replacing another open connection. The inner block
    // matters too: the database handle and its query must be destroyed before removeDatabase, or
    // Qt warns that the connection is still in use.
    const QString nome = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(arquivo);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (V TEXT)")));
        // One transaction around the inserts spares SQLite a commit, and its disk sync, per row;
        // 2000 rows would otherwise be slow.
        QVERIFY(db.transaction());
        for (int i = 0; i < linhas; ++i) {
            q.prepare(QStringLiteral("INSERT INTO T VALUES (?)"));
            q.addBindValue(palavra);
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

// The words a database holds, with their counts ("velho 300").
QString conteudoBanco(const QString& arquivo) {
    const QString nome = QUuid::createUuid().toString();
    QString r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(arquivo);
        // Must be set before open(). Read-only, a missing database fails to open and gives an
        // empty string, where the default mode would create an empty file in the folder under
        // test.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT V, COUNT(*) FROM T GROUP BY V"));
            // Groups are joined without a separator, so a database holding both old and new rows
            // gives a longer text that equals neither "velho 300" nor "novo 2000".
            while (q.next())
                r += q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return r;
}

// Runs as the child: copies and stops for good after the second entry, waiting
// to be killed.
int filho(const QString& origem, const QString& destino) {
    int passos = 0;
    // The callback runs inside the copy, so blocking in it freezes the copy at that point.
    // std::endl flushes each line; text left in the buffer of a pipe would never reach the parent.
    CopiaArquivosPasta(origem, destino, [&](int) {
        std::cout << "passo " << ++passos << std::endl;
        if (passos == 2)
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    return 0;
}

} // namespace

class TestCopiaPasta : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both paths end in a slash, since file names are appended to them directly.
    QString m_origem, m_destino;

    // The temporary directory is shared by the tests and their data rows, so both folders are
    // rebuilt each time. Contents tell the sides apart: A.txt holds "novo A.txt" in the origin and
    // "velho A.txt" in the target, and the databases differ in word and row count.
    void preparaPastas() {
        m_origem = m_dir.filePath(QStringLiteral("segtmp/"));
        m_destino = m_dir.filePath(QStringLiteral("SEGURANC/"));
        QDir(m_origem).removeRecursively();
        QDir(m_destino).removeRecursively();
        for (const char* n : {"A.txt", "B.txt", "C.txt"}) {
            grava(m_origem + QLatin1String(n), QByteArray("novo ") + n);
            grava(m_destino + QLatin1String(n), QByteArray("velho ") + n);
        }
        // With no counterpart in the origin, this file shows that a copy keeps what the target
        // alone has.
        grava(m_destino + QStringLiteral("X.txt"), "só no destino");
        criaBanco(m_origem + QStringLiteral("kova.db"), QStringLiteral("novo"), 2000);
        criaBanco(m_destino + QStringLiteral("kova.db"), QStringLiteral("velho"), 300);
    }

    // Takes "velho" or "novo" and expects the whole folder in that one state; a mix of old and new
    // entries fails whichever is asked for. X.txt is the same in both states.
    void verificaTudo(const char* estado) {
        for (const char* n : {"A.txt", "B.txt", "C.txt"})
            QCOMPARE(le(m_destino + QLatin1String(n)), QByteArray(estado) + ' ' + n);
        QCOMPARE(le(m_destino + QStringLiteral("X.txt")), QByteArray("só no destino"));
        QCOMPARE(conteudoBanco(m_destino + QStringLiteral("kova.db")),
                 QString::fromLatin1(estado) +
                     (qstrcmp(estado, "novo") == 0 ? QStringLiteral(" 2000") : QStringLiteral(" 300")));
    }

    // Nothing of a copy stays beside or inside the target.
    void verificaSemSobras() {
        const QStringList vizinhos =
            QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // The expected order is QDir's default, by name ignoring case: "segtmp" comes before
        // "SEGURANC" because t precedes u.
        QCOMPARE(vizinhos, (QStringList{QStringLiteral("segtmp"), QStringLiteral("SEGURANC")}));
        QCOMPARE(QDir(m_destino).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{QStringLiteral("A.txt"), QStringLiteral("B.txt"), QStringLiteral("C.txt"),
                              QStringLiteral("kova.db"), QStringLiteral("X.txt")}));
    }

private slots:
    void copiaMortaNoMeioDeixaTudoVelhoEAProximaTudoNovo() {
        preparaPastas();
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--filho"), m_origem, m_destino});
        QVERIFY(p.waitForStarted(10000));
        QByteArray saida;
        // Output may arrive in pieces, so it is gathered until the marker shows up. The loop also
        // ends when the child exits or stays silent for 20 seconds, and the check below then fails
        // with the text received.
        while (!saida.contains("passo 2") && p.waitForReadyRead(20000))
            saida += p.readAllStandardOutput();
        QVERIFY2(saida.contains("passo 2"), saida.constData());
        // On Unix this is SIGKILL: no destructor or cleanup of the child runs, as in a real crash.
        p.kill();
        QVERIFY(p.waitForFinished(10000));

        verificaTudo("velho");
        // The work folder left beside the target shows that the kill landed part-way and gives the
        // next copy something to clear.
        QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("SEGURANC.kova-nova"))));

        int passos = 0;
        CopiaArquivosPasta(m_origem, m_destino, [&](int) { ++passos; });
        // One step for each origin entry: A.txt, B.txt, C.txt and kova.db. X.txt is not counted.
        QCOMPARE(passos, 4);
        verificaTudo("novo");
        verificaSemSobras();
    }

    // Leftovers of the earlier in-place copies, and a swap stopped between its two
    // renames, are cleared before the copy starts.
    void sobrasAntigasSaoLimpas_data() {
        QTest::addColumn<QString>("sobra");
        QTest::newRow("cópia de banco")
            << QStringLiteral("kova.db.copia-0f1e2d3c-4b5a-6978-8695-a4b3c2d1e0f9");
        QTest::newRow("cópia de arquivo") << QStringLiteral("A.txt.kova-tmp");
        QTest::newRow("troca pela metade") << QStringLiteral("-");
    }
    void sobrasAntigasSaoLimpas() {
        QFETCH(QString, sobra);
        preparaPastas();
        // "-" is no file name but selects the half-done swap: the old folder is already renamed
        // away, the new one is incomplete and the target is absent. X.txt then exists in
        // SEGURANC.kova-velha alone, so the final checks pass only if the old folder is brought
        // back before copying.
        if (sobra == QLatin1String("-")) {
            QVERIFY(QDir().rename(m_dir.filePath(QStringLiteral("SEGURANC")),
                                  m_dir.filePath(QStringLiteral("SEGURANC.kova-velha"))));
            grava(m_dir.filePath(QStringLiteral("SEGURANC.kova-nova/A.txt")), "metade");
        } else {
            grava(m_destino + sobra, QByteArray(100000, 'x'));
        }
        CopiaArquivosPasta(m_origem, m_destino);
        verificaTudo("novo");
        verificaSemSobras();
    }

    // A copy that fails leaves the target as it was: here a folder of the
    // target stands where a file of the origin must go.
    void falhaDeixaTudoVelho() {
        preparaPastas();
        grava(m_origem + QStringLiteral("D.txt"), "novo D");
        grava(m_destino + QStringLiteral("D.txt/dentro.txt"), "pasta");
        QVERIFY_THROWS_EXCEPTION(ErroRegra, CopiaArquivosPasta(m_origem, m_destino));
        verificaTudo("velho");
        QCOMPARE(le(m_destino + QStringLiteral("D.txt/dentro.txt")), QByteArray("pasta"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("SEGURANC.kova-nova"))));
    }
};

// Written out instead of using QTEST_MAIN because the same executable also serves as the child.
// The application object comes first, as applicationFilePath() depends on it. Exactly three
// arguments starting with --filho select the child; other command lines go to QTest.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--filho")
        return filho(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestCopiaPasta t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_copia_pasta.moc"
