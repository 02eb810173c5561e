/*
 * Checks that DescompactaArquivo restores a good archive byte for byte and answers false for bad
 * ones without harming the destination. Archives are built at run time in temporary folders by
 * external tools, so the routine reads files it had no part in writing. The failure cases are data
 * rows, each a Python script that runs after a line setting A to the archive path. One test body
 * then unpacks the result over a folder that already holds a file and looks for files that must
 * not appear.
 */
#include "UComandUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Archives are made by Debian's zip and by python3's zipfile, as an update download
// would arrive; the unpacking routine answers true or false and never throws.
class TestDescompacta : public QObject {
    Q_OBJECT

    static void grava(const QString& caminho, const QByteArray& dados) {
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }
    static QByteArray le(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // False covers an interpreter that cannot start, one still running after 30 seconds, and a
    // script ending with an error. Callers wrap it in QVERIFY, so a missing python3 fails the
    // test, whereas a missing zip skips it.
    static bool python(const QString& script) {
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }

private slots:
    void desempacotaAtualizacao() {
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty()) QSKIP("zip not installed");
        QTemporaryDir origem, destino;
        // About 190 KB of repetitive text, so the entry is compressed and its unpacked size is far
        // larger than its stored one.
        QByteArray grande;
        for (int i = 0; i < 5000; ++i)
            grande += "linha " + QByteArray::number(i) + " do arquivo de atualização\n";
        grava(origem.filePath(QStringLiteral("arquivos.ini")), "[Arquivos]\nkova=1\n");
        grava(origem.filePath(QStringLiteral("Help/KOVA2005.HLP")), grande);
        QProcess zip;
        // Running zip inside the source folder keeps the entry names relative, such as
        // Help/KOVA2005.HLP.
        zip.setWorkingDirectory(origem.path());
        zip.start(QStringLiteral("zip"), {QStringLiteral("-qr"), QStringLiteral("atualiza.zip"),
                                          QStringLiteral("arquivos.ini"), QStringLiteral("Help")});
        QVERIFY(zip.waitForFinished(30000) && zip.exitCode() == 0);
        QVERIFY(DescompactaArquivo(origem.filePath(QStringLiteral("atualiza.zip")),
                                   destino.path() + QStringLiteral("/")));
        QCOMPARE(le(destino.filePath(QStringLiteral("arquivos.ini"))), QByteArray("[Arquivos]\nkova=1\n"));
        // Help does not exist in the destination beforehand, so unpacking has to create it.
        QCOMPARE(le(destino.filePath(QStringLiteral("Help/KOVA2005.HLP"))), grande);
    }

    void falhasRespondemFalso_data() {
        QTest::addColumn<QString>("script");
        // Each script writes the archive to the path in sys.argv-less variable A.
        QTest::newRow("not an archive") << QStringLiteral("open(A,'wb').write(b'isto nao e um zip'*10)");
        QTest::newRow("truncated") << QStringLiteral(
            "import zipfile,io\nb=io.BytesIO()\nz=zipfile.ZipFile(b,'w',zipfile.ZIP_DEFLATED)\n"
            "z.writestr('a.txt','x'*100000)\nz.close()\nopen(A,'wb').write(b.getvalue()[:-300])");
        // The checksum is stored twice, in the local header at offset 14 and in the central
        // directory record at offset 16. Both copies get the same flip and still agree with each
        // other, so the mismatch shows only against the checksum of the unpacked data.
        QTest::newRow("flipped CRC") << QStringLiteral(
            "import zipfile,io\nb=io.BytesIO()\nz=zipfile.ZipFile(b,'w',zipfile.ZIP_DEFLATED)\n"
            "z.writestr('a.txt','conteudo '*1000)\nz.close()\nd=bytearray(b.getvalue())\n"
            "d[14]^=0xFF\ni=d.find(b'PK\\x01\\x02')\nd[i+16]^=0xFF\nopen(A,'wb').write(bytes(d))");
        QTest::newRow("path outside the folder") << QStringLiteral(
            "import zipfile\nz=zipfile.ZipFile(A,'w')\nz.writestr('../fora.txt','x')\nz.close()");
        // Every size and offset in zip64 records, as a writer does past 4 GiB.
        QTest::newRow("zip64") << QStringLiteral(
            "import zipfile\nzipfile.ZIP64_LIMIT=0\nzipfile.ZIP_FILECOUNT_LIMIT=0\n"
            "z=zipfile.ZipFile(A,'w',zipfile.ZIP_DEFLATED)\nz.writestr('a.txt','x'*1000)\n"
            "z.writestr('b.txt','y'*1000)\nz.close()");
        // A local header has 30 fixed bytes and then the name, so bytes 30 to 34 are "a.txt". The
        // replacement has the same length and shifts no offset; the central directory still says
        // a.txt.
        QTest::newRow("local name differs from the listing") << QStringLiteral(
            "import zipfile\nz=zipfile.ZipFile(A,'w')\nz.writestr('a.txt','x')\nz.close()\n"
            "d=bytearray(open(A,'rb').read())\nd[30:35]=b'b.txt'\nopen(A,'wb').write(bytes(d))");
        // existe.bin is stored uncompressed and its content is itself a complete local record for
        // m.txt. The last "m.txt" in the archive is the name in the central directory, 46 bytes
        // after its record starts, and the field at 42 holds the local header offset. It is set to
        // 30 + 10 = 40, where the data of existe.bin begins, so the two entries overlap.
        QTest::newRow("second entry inside the first, whose target exists") << QStringLiteral(
            "import zipfile,io,struct\nb=io.BytesIO()\nz=zipfile.ZipFile(b,'w')\n"
            "z.writestr('m.txt','m'*5000)\nz.close()\nrec=b.getvalue()\n"
            "rec=rec[:rec.find(b'PK\\x01\\x02')]\n"
            "z=zipfile.ZipFile(A,'w')\nz.writestr('existe.bin',rec)\nz.writestr('m.txt','m'*5000)\n"
            "z.close()\nd=bytearray(open(A,'rb').read())\nc=d.rfind(b'm.txt')-46\n"
            "d[c+42:c+46]=struct.pack('<I',30+len('existe.bin'))\nopen(A,'wb').write(bytes(d))");
        // Extraction stops at the second copy of a name: what follows it is missing.
        QTest::newRow("same name twice") << QStringLiteral(
            "import zipfile,warnings\nwarnings.simplefilter('ignore')\nz=zipfile.ZipFile(A,'w')\n"
            "z.writestr('a.txt','1')\nz.writestr('a.txt','2')\nz.writestr('b.txt','x')\nz.close()");
    }
    void falhasRespondemFalso() {
        QFETCH(QString, script);
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("ruim.zip"));
        const QString destino = dir.filePath(QStringLiteral("destino/"));
        QDir().mkpath(destino);
        // Gives the overlap case a file to overwrite; its old content must survive the refusal.
        grava(destino + QStringLiteral("existe.bin"), "antigo");
        // The path is filled into the first line before the script is appended, so a percent sign
        // in a script could not be taken for a placeholder.
        QVERIFY(
            python(QStringLiteral("A=%1\n").arg(QLatin1Char('\'') + arquivo + QLatin1Char('\'')) + script));
        QVERIFY(!DescompactaArquivo(arquivo, destino));
        // These checks run for every row, though each matters to certain ones: fora.txt would land
        // beside the destination, b.txt belongs to the zip64, renamed and duplicate cases, and
        // m.txt to the overlap. a.txt is not checked, since the duplicate case may leave its first
        // copy behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("fora.txt"))));
        QVERIFY(!QFile::exists(destino + QStringLiteral("b.txt")));
        QVERIFY(!QFile::exists(destino + QStringLiteral("m.txt")));
        QCOMPARE(le(destino + QStringLiteral("existe.bin")), QByteArray("antigo"));
    }

    // A colon is part of a name; only a leading drive letter is dropped.
    void nomesComDoisPontos() {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("nomes.zip"));
        const QString destino = dir.filePath(QStringLiteral("destino/"));
        QDir().mkpath(destino);
        QVERIFY(python(
            QStringLiteral("A='%1'\nimport zipfile\nz=zipfile.ZipFile(A,'w')\n"
                           "z.writestr('report 10:30.txt','a')\nz.writestr('C:/Help/x.txt','b')\nz.close()")
                .arg(arquivo)));
        QVERIFY(DescompactaArquivo(arquivo, destino));
        // The colon in the time stays, while "C:/Help/x.txt" loses its drive and slash and lands
        // under the destination.
        QCOMPARE(le(destino + QStringLiteral("report 10:30.txt")), QByteArray("a"));
        QCOMPARE(le(destino + QStringLiteral("Help/x.txt")), QByteArray("b"));
    }

    void arquivoInexistente() {
        QVERIFY(!DescompactaArquivo(QStringLiteral("/nao/existe.zip"), QDir::tempPath()));
    }
};

// No GUI is needed, but the QCoreApplication this macro creates is what QProcess relies on.
QTEST_GUILESS_MAIN(TestDescompacta)
#include "test_descompacta.moc"
