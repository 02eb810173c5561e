// The ZIP compression component: archives it writes pass Debian unzip and
// python's zipfile and come back byte for byte through TUnZIP; updates keep
// the entries of archives made by other tools; sources and archives are
// never lost.

#include "ZipTestUtil.h"
#include "zarGbls.h"
#include "zarUnZIP.h"
#include "zarZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

namespace {

using ziptest::readFile;
using ziptest::run;

// QVERIFY needs a void function and returns only from this wrapper: a failed write marks the test
// as failed, but the calling test runs on to its next line.
void writeFile(const QString& path, const QByteArray& data) {
    QVERIFY(ziptest::writeFile(path, data));
}

// The script text only defines dump; each caller appends its own call. Entries are printed as one
// JSON array in infolist() order, which tests rely on when they use indexes. Raw bytes have no
// JSON form, so extra fields go out as hex and comments as Latin-1, which maps each byte to one
// character.
const QString kPyEntries = QStringLiteral(
    "import json,sys,zipfile\n"
    "def dump(p):\n"
    "  z=zipfile.ZipFile(p)\n"
    "  print(json.dumps([dict(name=i.filename,flags=i.flag_bits,method=i.compress_type,crc=i.CRC,"
    "packed=i.compress_size,size=i.file_size,offset=i.header_offset,extra=i.extra.hex(),"
    "comment=i.comment.decode('latin-1')) for i in z.infolist()]))\n");

// The entries of an archive as python's zipfile reads them.
QJsonArray pyEntries(const QString& archive) {
    QByteArray out;
    // The archive path travels as sys.argv[1] instead of inside the script, so spaces or quotes in
    // it need no escaping.
    if (run(QStringLiteral("python3"),
            {QStringLiteral("-c"), kPyEntries + QStringLiteral("dump(sys.argv[1])\n"), archive},
            QDir::tempPath(), {}, &out) != 0)
        return {};
    return QJsonDocument::fromJson(out).array();
}

// The first match wins. An unknown name gives an empty object, whose numbers then read as 0 and
// whose strings read as empty.
QJsonObject entryOf(const QJsonArray& entries, const QString& name) {
    for (const auto& v : entries)
        if (v.toObject().value(QStringLiteral("name")).toString() == name) return v.toObject();
    return {};
}

// unzip -t and python's zipfile (its "-t" test, or testzip with the password)
// both accept the archive and every CRC; returns python's list of the
// entries, empty when a tool refuses the archive.
QJsonArray checkedEntries(const QString& archive, const QString& password = {}) {
    QByteArray out;
    QStringList args{QStringLiteral("-t"), QStringLiteral("-qq")};
    // The password is given on the command line, as unzip would otherwise ask for it on the
    // terminal and hold up the run.
    if (!password.isEmpty()) args << QStringLiteral("-P") << password;
    args << archive;
    if (run(QStringLiteral("unzip"), args, QDir::tempPath(), {}, &out) != 0) {
        qWarning() << "unzip -t:" << out;
        return {};
    }
    // The dump must be alone on stdout to parse as JSON, so the messages of zipfile's own -t test
    // are redirected into a buffer. That command takes no password, hence the separate branch that
    // sets one and calls testzip(), which returns the first bad name or None.
    const QString script =
        kPyEntries +
        QStringLiteral("p,pw=sys.argv[1],sys.argv[2]\n"
                       "if pw:\n"
                       "  z=zipfile.ZipFile(p); z.setpassword(pw.encode())\n"
                       "  sys.exit(1) if z.testzip() is not None else None\n"
                       "else:\n"
                       "  import contextlib,io\n"
                       "  with contextlib.redirect_stdout(io.StringIO()): zipfile.main(['-t',p])\n"
                       "dump(p)\n");
    // The password is passed even when empty: the script always reads sys.argv[2], and an empty
    // string selects the branch without a password.
    if (run(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive, password}, QDir::tempPath(),
            {}, &out) != 0) {
        qWarning() << "zipfile -t:" << out;
        return {};
    }
    return QJsonDocument::fromJson(out).array();
}

// Every file below dir, by path relative to it.
QMap<QString, QByteArray> tree(const QString& dir) {
    // QMap sorts by key, so keys() comes out in path order, and comparing two trees checks names,
    // contents and the absence of surplus files in one step. Empty folders leave no trace here.
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, so an unexpected dot file makes a comparison fail instead of
    // going unnoticed.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), readFile(path));
    }
    return files;
}

// Extracts with TUnZIP and returns what then lies in dir. Files already there would be returned as
// well, so each caller passes a folder of its own. No error handler is attached: a failed
// extraction shows up as missing or different files in the returned map.
QMap<QString, QByteArray> extractWithOurs(const QString& archive, const QString& dir,
                                          const QString& password = {}) {
    QDir().mkpath(dir);
    TUnZIP unzip;
    unzip.SetArchiveFile(archive);
    unzip.SetExtractDir(dir);
    if (!password.isEmpty()) unzip.SetPasswords({password});
    // Clearing first makes "*.*" the only specification, whatever the list held before.
    unzip.FileSpec().clear();
    unzip.FileSpec().append(QStringLiteral("*.*"));
    unzip.Extract();
    return tree(dir);
}

// Collects the reported errors of a TZip; codes[i] and names[i] belong to the same report. Tests
// compare the whole list, so an extra error fails them just as a missing one does.
struct ErrorLog {
    QList<int> codes;
    QStringList names;
    void attach(TZip& zip) {
        // The handler captures this, so the log must stay in place and alive for as long as the
        // TZip can report errors.
        zip.OnError = [this](TZipCommon&, const QString& fn, const QString&, const QString&, int code) {
            codes << code;
            names << fn;
        };
    }
};

bool haveTools() {
    return ziptest::hasTool(QStringLiteral("unzip")) && ziptest::hasTool(QStringLiteral("zip")) &&
           ziptest::hasTool(QStringLiteral("python3"));
}

} // namespace

// Each test builds source files in its own subfolder of m_tmp, runs a TZip over them, and judges
// the result from outside: through unzip and python's zipfile, through extraction with TUnZIP, or
// by comparing the archive's raw bytes. Qt Test finds the private slots through the meta-object
// and runs them in the order declared; a slot ending in _data supplies the rows for the slot with
// the same name. The tests share only the temporary folder, so none depends on the files of
// another.
class TestZipTZip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void addWritesValidArchives_data();
    void addWritesValidArchives();
    void entryFlagsAndMethods();
    void storedNames_data();
    void storedNames();
    void passwordEncryptsEveryEntry();
    void updatesArchiveOfDebianZip();
    void keepsDataDescriptors();
    void updatesArchiveWithoutEndRecord();
    void replacesChangedFilesOnlyWhenAsked();
    void cancelKeepsOldEntries();
    void deletesEntries();
    void deletingEveryEntryRemovesArchive();
    void deleteOnMissingArchiveIsNothingToDo();
    void moveDeletesOnlyArchivedSources();
    void moveWithoutVerifyKeepsUnwrittenSources();
    void nonWriteableArchiveAnsweredFalseIsUntouched();
    void failedRunLeavesArchiveAndNoTemporaryFile();
    void failedReplaceKeepsTarget();
    void temporaryFileSitsBesideArchive();
    void onlyRegularFilesAreGathered();
    void linkedArchiveIsUpdatedInPlace();
    void hugeFileIsRefused();
    void onReadReportsNewEntries();
    void readListsEntries();
    void defaultExtension();

private:
    // Shared by the tests and removed with its contents when the test object is destroyed. A new
    // test needs a subfolder name that no other test uses.
    QTemporaryDir m_tmp;
};

void TestZipTZip::initTestCase() {
    // A skip inside initTestCase skips the test functions of the whole class, so without the tools
    // nothing here is reported as passed.
    if (!haveTools()) QSKIP("zip, unzip and python3 are needed as oracles");
    QVERIFY(m_tmp.isValid());
}

// Column names and types must match the QFETCH lines of addWritesValidArchives. The deflate type
// travels as an int and is cast back there, which spares registering the enum as a metatype.
void TestZipTZip::addWritesValidArchives_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("store");
    QTest::addColumn<QString>("password");
    QTest::newRow("S") << int(dtDeflateS) << false << QString();
    QTest::newRow("X") << int(dtDeflateX) << false << QString();
    QTest::newRow("store") << int(dtDeflateN) << true << QString();
    QTest::newRow("N password") << int(dtDeflateN) << false << QStringLiteral("segredo");
    // A password outside ASCII tests how it is turned into key bytes: the python check uses
    // encode(), that is UTF-8, so the row passes only if the component arrives at the same bytes.
    QTest::newRow("store accented password") << int(dtDeflateN) << true << QStringLiteral("açúcar");
}

void TestZipTZip::addWritesValidArchives() {
    QFETCH(int, type);
    QFETCH(bool, store);
    QFETCH(QString, password);
    // The row's tag becomes part of the folder name, so rows never share files: "N password" works
    // in "add_N_password".
    const QString base =
        m_tmp.filePath(QStringLiteral("add_%1").arg(QTest::currentDataTag()).replace(u' ', u'_'));
    const QString src = base + QStringLiteral("/src");
    // The sources cover different paths through the compressor: text that shrinks, random bytes
    // that hardly do, an empty file, a single byte, extensions that can affect the method, a
    // nested folder and a name with accents and a space. The last number of each corpus call is a
    // seed, different for each file so that swapped contents would be noticed.
    writeFile(src + QStringLiteral("/texto.txt"), ziptest::textCorpus(300000, 1));
    writeFile(src + QStringLiteral("/aleatorio.bin"), ziptest::randomCorpus(100000, 2));
    writeFile(src + QStringLiteral("/vazio.dat"), {});
    writeFile(src + QStringLiteral("/um.txt"), QByteArrayLiteral("x"));
    writeFile(src + QStringLiteral("/pacote.zip"), ziptest::textCorpus(5000, 3));
    writeFile(src + QStringLiteral("/programa.exe"), ziptest::textCorpus(5000, 4));
    writeFile(src + QStringLiteral("/sub/dir/fundo.txt"), ziptest::textCorpus(70000, 5));
    writeFile(src + QStringLiteral("/sub/açúcar café.txt"), ziptest::textCorpus(1000, 6));

    const QString archive = base + QStringLiteral("/out.zip");
    TZip zip;
    ErrorLog errors;
    errors.attach(zip);
    zip.SetArchiveFile(archive);
    zip.SetDeflateType(static_cast<TDeflateType>(type));
    if (store) zip.SetCompressMethod(cmStore);
    zip.Password = password;
    zip.RecurseDirs = true;
    int recursed = 0;
    // Counts the folder events. The run enters sub and sub/dir, yet the count is expected to stay
    // 0: with RecurseDirs set, descending does not raise this event.
    zip.OnRecurseDir = [&](TZipCommon&, const QString&) { ++recursed; };
    // A file named by two specifications is compressed once.
    zip.FileSpec().append(src + QStringLiteral("/*.*"));
    zip.FileSpec().append(src + QStringLiteral("/texto.txt"));
    zip.ExecuteCompress();
    QCOMPARE(errors.codes, QList<int>());
    // Eight files were written above. The specifications match nine times in all, since texto.txt
    // is named by both, so a count of 9 would mean it was taken twice.
    QCOMPARE(zip.FilesCompressed(), 8);
    QCOMPARE(recursed, 0);
    QVERIFY(!checkedEntries(archive, password).isEmpty());
    const auto original = tree(src);
    // The maps are compared whole, so the accented name must survive the round trip as well as the
    // bytes.
    QCOMPARE(extractWithOurs(archive, base + QStringLiteral("/ours"), password), original);
    // Debian unzip agrees on every byte too.
    QDir().mkpath(base + QStringLiteral("/theirs"));
    // Names are stored in the DOS code page, which Debian unzip would turn into
    // Latin-1 file names: it extracts the ASCII-named entries here.
    QMap<QString, QByteArray> ascii;
    // The two encodings agree only for pure ASCII: "ç" is one byte in Latin-1 and two in UTF-8.
    // Here this drops "sub/açúcar café.txt" and leaves seven names.
    for (auto it = original.begin(); it != original.end(); ++it)
        if (it.key().toLatin1() == it.key().toUtf8()) ascii.insert(it.key(), it.value());
    QStringList args{QStringLiteral("-qq")};
    if (!password.isEmpty()) args << QStringLiteral("-P") << password;
    // Naming the members after the archive limits unzip to them; the file left out of the map must
    // not appear in "theirs", or the comparison below fails.
    args << archive << ascii.keys() << QStringLiteral("-d") << base + QStringLiteral("/theirs");
    QCOMPARE(run(QStringLiteral("unzip"), args, base), 0);
    QCOMPARE(tree(base + QStringLiteral("/theirs")), ascii);
}

// Checks how the deflate type shows in an entry's flags, and which entries are stored (method 0)
// instead of deflated (method 8).
void TestZipTZip::entryFlagsAndMethods() {
    const QString base = m_tmp.filePath(QStringLiteral("flags"));
    // The files with archive extensions hold ordinary compressible text, so if they end up stored,
    // it is because of their names and not because deflating gained nothing.
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(20000, 7));
    writeFile(base + QStringLiteral("/vazio.txt"), {});
    writeFile(base + QStringLiteral("/b.ZIP"), ziptest::textCorpus(20000, 8));
    writeFile(base + QStringLiteral("/c.exe"), ziptest::textCorpus(20000, 9));
    writeFile(base + QStringLiteral("/d.gz"), ziptest::textCorpus(20000, 10));
    // Only the first element spells out std::pair; the braced ones take their type from it. The
    // second number is the expected value of flag bits 1 and 2, where the ZIP format records the
    // deflate level.
    for (const auto& [type, bits] :
         {std::pair{dtDeflateS, 6}, {dtDeflateF, 4}, {dtDeflateN, 0}, {dtDeflateX, 2}}) {
        const QString archive = base + QStringLiteral("/out%1.zip").arg(int(type));
        TZip zip;
        zip.SetArchiveFile(archive);
        zip.SetDeflateType(type);
        // The out%1.zip files of earlier rounds lie in this folder and match "*.*" too, so the
        // checks below look entries up by name and do not compare a total.
        zip.FileSpec().append(base + QStringLiteral("/*.*"));
        zip.ExecuteCompress();
        const QJsonArray entries = checkedEntries(archive);
        QVERIFY(!entries.isEmpty());
        const QJsonObject a = entryOf(entries, QStringLiteral("a.txt"));
        QCOMPARE(a.value(QStringLiteral("method")).toInt(), 8);
        // Mask 6 keeps bits 1 and 2 only. For dtDeflateS both are set, giving 6; for dtDeflateN
        // both are clear, giving 0.
        QCOMPARE(a.value(QStringLiteral("flags")).toInt() & 6, bits);
        // An empty file is stored in each round, and its flags stay 0 even where the level bits of
        // its neighbours are set, as with the 6 of dtDeflateS.
        const QJsonObject empty = entryOf(entries, QStringLiteral("vazio.txt"));
        QCOMPARE(empty.value(QStringLiteral("method")).toInt(), 0);
        QCOMPARE(empty.value(QStringLiteral("crc")).toInt(), 0);
        QCOMPARE(empty.value(QStringLiteral("packed")).toInt(), 0);
        QCOMPARE(empty.value(QStringLiteral("flags")).toInt(), 0);
        // The upper-case extension shows that the match against the known archive extensions
        // ignores case.
        QCOMPARE(entryOf(entries, QStringLiteral("b.ZIP")).value(QStringLiteral("method")).toInt(), 0);
        QCOMPARE(entryOf(entries, QStringLiteral("d.gz")).value(QStringLiteral("method")).toInt(), 0);
        QCOMPARE(entryOf(entries, QStringLiteral("c.exe")).value(QStringLiteral("method")).toInt(), 8);
    }
    // Without the switch an archive's extension is deflated like any file.
    const QString archive = base + QStringLiteral("/all.zip");
    TZip zip;
    zip.SetArchiveFile(archive);
    zip.StoreAlreadyCompressedFiles = false;
    zip.FileSpec().append(base + QStringLiteral("/b.ZIP"));
    zip.ExecuteCompress();
    QCOMPARE(entryOf(pyEntries(archive), QStringLiteral("b.ZIP")).value(QStringLiteral("method")).toInt(), 8);
}

void TestZipTZip::storedNames_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("names"); // "@" stands for the absolute folder, without its leading "/"
    QTest::newRow("none") << int(sdNone) << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    QTest::newRow("relative") << int(sdRelative)
                              << QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")};
    // This mode puts the name of the folder where the search starts in front, so "sub/b.txt"
    // becomes "raiz/sub/b.txt".
    QTest::newRow("relative with start")
        << int(sdRelativeStoreStart)
        << QStringList{QStringLiteral("raiz/a.txt"), QStringLiteral("raiz/sub/b.txt")};
    QTest::newRow("absolute") << int(sdAbsolute)
                              << QStringList{QStringLiteral("@/a.txt"), QStringLiteral("@/sub/b.txt")};
}

void TestZipTZip::storedNames() {
    QFETCH(int, mode);
    QFETCH(QStringList, names);
    // The mode number keeps the rows in separate folders, so no row updates the archive of
    // another.
    const QString base = m_tmp.filePath(QStringLiteral("names%1").arg(mode));
    const QString root = base + QStringLiteral("/raiz");
    writeFile(root + QStringLiteral("/a.txt"), ziptest::textCorpus(100, 51));
    writeFile(root + QStringLiteral("/sub/b.txt"), ziptest::textCorpus(100, 52));
    const QString archive = base + QStringLiteral("/arc.zip");
    TZip zip;
    zip.SetArchiveFile(archive);
    zip.StoredDirNames = static_cast<TStoredDirNames>(mode);
    zip.RecurseDirs = true;
    // The pattern applies in subfolders as well: with RecurseDirs set, "*.txt" also has to find
    // sub/b.txt.
    zip.FileSpec().append(root + QStringLiteral("/*.txt"));
    zip.ExecuteCompress();
    QStringList stored;
    for (const auto& v : pyEntries(archive))
        stored << v.toObject().value(QStringLiteral("name")).toString();
    // mid(1) drops the leading slash, since the stored name is not rooted: for a root of
    // "/tmp/t/raiz", "@/a.txt" becomes "tmp/t/raiz/a.txt".
    names.replaceInStrings(QStringLiteral("@"), root.mid(1));
    // The lists are compared in order, so the file of the starting folder has to come before that
    // of its subfolder.
    QCOMPARE(stored, names);
}

// Covers both methods under a password: a.txt is deflated, while b.zip is stored because of its
// extension.
void TestZipTZip::passwordEncryptsEveryEntry() {
    const QString base = m_tmp.filePath(QStringLiteral("pw"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(20000, 11));
    writeFile(base + QStringLiteral("/b.zip"), ziptest::textCorpus(3000, 12));
    const QString archive = base + QStringLiteral("/out.zip");
    TZip zip;
    zip.SetArchiveFile(archive);
    zip.Password = QStringLiteral("abc");
    zip.FileSpec().append(base + QStringLiteral("/*.*"));
    zip.ExecuteCompress();
    const QJsonArray entries = checkedEntries(archive, QStringLiteral("abc"));
    // out.zip itself lies in the folder that "*.*" matches, so a count of 2 also shows that the
    // run does not take in its own archive.
    QCOMPARE(entries.size(), 2);
    // Bit 0 of the flags marks an encrypted entry.
    for (const auto& v : entries)
        QCOMPARE(v.toObject().value(QStringLiteral("flags")).toInt() & 1, 1);
    // A stored entry shows the 12 bytes of the encryption header.
    const QJsonObject stored = entryOf(entries, QStringLiteral("b.zip"));
    // Storing leaves the data length alone, so the packed size is exact: 3000 bytes of content
    // plus the 12-byte header give 3012. A deflated entry would have no size that could be
    // predicted here.
    QCOMPARE(stored.value(QStringLiteral("packed")).toInt(), 3000 + 12);
}

void TestZipTZip::updatesArchiveOfDebianZip() {
    // Debian zip writes extra fields in both directories; entry and archive comments are added too.
    const QString base = m_tmp.filePath(QStringLiteral("debian"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(30000, 13));
    writeFile(base + QStringLiteral("/b.bin"), ziptest::randomCorpus(5000, 14));
    writeFile(base + QStringLiteral("/sub/c.txt"), ziptest::textCorpus(8000, 15));
    const QString archive = base + QStringLiteral("/arc.zip");
    // zip runs inside base, so it stores names relative to that folder. With -r it also writes an
    // entry for the folder "sub" itself, which is why the count is later compared with
    // before.size() and not with a fixed number.
    QCOMPARE(run(QStringLiteral("zip"),
                 {QStringLiteral("-qr"), archive, QStringLiteral("a.txt"), QStringLiteral("b.bin"),
                  QStringLiteral("sub")},
                 base),
             0);
    // -c reads a one-line comment for each named entry from standard input.
    QCOMPARE(run(QStringLiteral("zip"), {QStringLiteral("-qc"), archive, QStringLiteral("a.txt")}, base,
                 QByteArrayLiteral("comentario de a\n")),
             0);
    // -z reads the archive comment from standard input up to a line holding a single dot.
    QCOMPARE(run(QStringLiteral("zip"), {QStringLiteral("-qz"), archive}, base,
                 QByteArrayLiteral("comentario do arquivo\n.\n")),
             0);
    const QJsonArray before = pyEntries(archive);
    QVERIFY(!before.isEmpty());
    // This guards the later comparison: if the extra fields were empty from the start, finding
    // them unchanged would prove nothing.
    QVERIFY(!before[0].toObject().value(QStringLiteral("extra")).toString().isEmpty());
    QByteArray comment;
    QCOMPARE(run(QStringLiteral("unzip"), {QStringLiteral("-z"), QStringLiteral("-qq"), archive}, base, {},
                 &comment),
             0);
    QVERIFY(comment.contains("comentario do arquivo"));

    writeFile(base + QStringLiteral("/novo/d.txt"), ziptest::textCorpus(12000, 16));
    TZip zip;
    ErrorLog errors;
    errors.attach(zip);
    zip.SetArchiveFile(archive);
    zip.FileSpec().append(base + QStringLiteral("/novo/d.txt"));
    zip.ExecuteCompress();
    QCOMPARE(errors.codes, QList<int>());
    const QJsonArray after = checkedEntries(archive);
    QCOMPARE(after.size(), before.size() + 1);
    QByteArray commentAfter;
    QCOMPARE(run(QStringLiteral("unzip"), {QStringLiteral("-z"), QStringLiteral("-qq"), archive}, base, {},
                 &commentAfter),
             0);
    // The output of unzip -z is compared as a whole, so a comment that was cut short or extended
    // fails as well.
    QCOMPARE(commentAfter, comment);
    // Entries are paired by index, so the old ones must keep their order and the new one must come
    // after them. The offset is not among the compared keys; how the archive is laid out is left
    // open here.
    for (int i = 0; i < before.size(); ++i) {
        const QJsonObject b = before[i].toObject(), a = after[i].toObject();
        for (const char* key : {"name", "crc", "size", "packed", "extra", "comment", "flags", "method"})
            QCOMPARE(a.value(QLatin1String(key)), b.value(QLatin1String(key)));
    }
    auto files = extractWithOurs(archive, base + QStringLiteral("/out"));
    QCOMPARE(files.value(QStringLiteral("a.txt")), readFile(base + QStringLiteral("/a.txt")));
    QCOMPARE(files.value(QStringLiteral("sub/c.txt")), readFile(base + QStringLiteral("/sub/c.txt")));
    // The source was named by its full path, yet the entry is called just "d.txt": by default the
    // folder of a directly named file is not stored.
    QCOMPARE(files.value(QStringLiteral("d.txt")), readFile(base + QStringLiteral("/novo/d.txt")));
}

// Data descriptors stand behind an entry's data and carry the CRC and sizes that its local header
// leaves open. An update that copied only the packed bytes would lose them and damage the entry.
void TestZipTZip::keepsDataDescriptors() {
    const QString base = m_tmp.filePath(QStringLiteral("descriptor"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(40000, 17));
    writeFile(base + QStringLiteral("/b.txt"), ziptest::textCorpus(100, 18));
    const QString archive = base + QStringLiteral("/arc.zip");
    // -fd makes zip write descriptors even though its output is a seekable file, where it would
    // otherwise fill in the local header afterwards.
    QCOMPARE(run(QStringLiteral("zip"),
                 {QStringLiteral("-q"), QStringLiteral("-fd"), archive, QStringLiteral("a.txt"),
                  QStringLiteral("b.txt")},
                 base),
             0);
    // Bit 3, value 8, announces a descriptor. Without this check the test could pass on an archive
    // that has none.
    QCOMPARE(entryOf(pyEntries(archive), QStringLiteral("a.txt")).value(QStringLiteral("flags")).toInt() & 8,
             8);
    writeFile(base + QStringLiteral("/add/c.txt"), ziptest::textCorpus(3000, 19));
    TZip zip;
    zip.SetArchiveFile(archive);
    zip.FileSpec().append(base + QStringLiteral("/add/c.txt"));
    zip.ExecuteCompress();
    QCOMPARE(checkedEntries(archive).size(), 3);
    const auto files = extractWithOurs(archive, base + QStringLiteral("/out"));
    QCOMPARE(files.value(QStringLiteral("a.txt")), readFile(base + QStringLiteral("/a.txt")));
    QCOMPARE(files.value(QStringLiteral("b.txt")), readFile(base + QStringLiteral("/b.txt")));
    QCOMPARE(files.value(QStringLiteral("c.txt")), readFile(base + QStringLiteral("/add/c.txt")));
}

void TestZipTZip::updatesArchiveWithoutEndRecord() {
    // An archive cut off before its central directory: its entries are found
    // through their local headers and kept.
    const QString base = m_tmp.filePath(QStringLiteral("noend"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(9000, 48));
    writeFile(base + QStringLiteral("/b.bin"), ziptest::randomCorpus(3000, 49));
    const QString archive = base + QStringLiteral("/arc.zip");
    // -X leaves out the optional extra fields, so the local headers hold little beyond the name.
    QCOMPARE(run(QStringLiteral("zip"),
                 {QStringLiteral("-q"), QStringLiteral("-X"), archive, QStringLiteral("a.txt"),
                  QStringLiteral("b.bin")},
                 base),
             0);
    // This is the offset of the local header of b.bin, the last entry. It serves as the starting
    // point for the search, which thereby skips the data of a.txt.
    const int64_t cdOffset =
        entryOf(pyEntries(archive), QStringLiteral("b.bin")).value(QStringLiteral("offset")).toInt();
    {
        // The inner block closes the file before the component opens the same archive.
        QFile f(archive);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray all = f.readAll();
        // This is the signature that opens a central directory record. Its first occurrence after
        // the last entry marks the start of the directory, so cutting there removes the directory
        // and the end record and leaves both entries complete.
        const qsizetype cd = all.indexOf(QByteArrayLiteral("PK\x01\x02"), cdOffset);
        QVERIFY(cd > 0);
        QVERIFY(f.resize(cd));
    }
    writeFile(base + QStringLiteral("/add/c.txt"), ziptest::textCorpus(2000, 50));
    TZip zip;
    ErrorLog errors;
    errors.attach(zip);
    zip.SetArchiveFile(archive);
    zip.FileSpec().append(base + QStringLiteral("/add/c.txt"));
    zip.ExecuteCompress();
    QCOMPARE(errors.codes, QList<int>());
    QCOMPARE(checkedEntries(archive).size(), 3);
    const auto files = extractWithOurs(archive, base + QStringLiteral("/out"));
    // The expected bytes are generated again: the same size and seed must give the same corpus,
    // which the later tests also rely on.
    QCOMPARE(files.value(QStringLiteral("a.txt")), ziptest::textCorpus(9000, 48));
    QCOMPARE(files.value(QStringLiteral("b.bin")), ziptest::randomCorpus(3000, 49));
    QCOMPARE(files.value(QStringLiteral("c.txt")), ziptest::textCorpus(2000, 50));
}

// Goes through the cases in order on one archive: created, unchanged sources, a changed source
// without a handler, then with a refusing and with an accepting handler. Up to the last step the
// archive must stay identical byte for byte.
void TestZipTZip::replacesChangedFilesOnlyWhenAsked() {
    const QString base = m_tmp.filePath(QStringLiteral("replace"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(5000, 20));
    writeFile(base + QStringLiteral("/b.txt"), ziptest::textCorpus(5000, 21));
    const QString archive = base + QStringLiteral("/arc.zip");
    // Each call uses a new TZip, so no handler or setting carries over to the next step. The
    // counter is passed as a pointer because the handler captures by copy and still has to count
    // in the test's variable.
    auto runZip = [&](bool handler, bool answer, int* asked) {
        TZip zip;
        zip.SetArchiveFile(archive);
        zip.FileSpec().append(base + QStringLiteral("/*.txt"));
        if (handler)
            zip.OnReplaceFile = [=](TZipCommon&, const QString& oldFN, const QString& fn, const QDateTime&,
                                    const QDateTime&, int64_t, int64_t newSize, int, int, bool& replace) {
                ++*asked;
                // Checks inside the handler end only the handler. b.txt is unchanged throughout,
                // so any question about it would fail here.
                QCOMPARE(oldFN, QStringLiteral("a.txt"));
                QCOMPARE(fn, base + QStringLiteral("/a.txt"));
                QCOMPARE(newSize, int64_t(6000));
                replace = answer;
            };
        zip.ExecuteCompress();
    };
    int asked = 0;
    runZip(false, false, &asked);
    const QByteArray first = readFile(archive);
    // Unchanged files: the handler is not asked and the archive stays as it was.
    runZip(true, true, &asked);
    // The handler would have agreed to a replacement, so the 0 shows that equal files are sorted
    // out before it is consulted.
    QCOMPARE(asked, 0);
    QCOMPARE(readFile(archive), first);
    // The new content differs in length, 6000 bytes instead of 5000, as the handler's newSize
    // confirms.
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(6000, 22));
    runZip(false, false, &asked); // no handler: the old entry stays
    QCOMPARE(readFile(archive), first);
    runZip(true, false, &asked);
    QCOMPARE(asked, 1);
    QCOMPARE(readFile(archive), first);
    runZip(true, true, &asked);
    // The count runs on from the refused round: one question there and one here. The unchanged
    // b.txt adds none.
    QCOMPARE(asked, 2);
    QCOMPARE(checkedEntries(archive).size(), 2);
    const auto files = extractWithOurs(archive, base + QStringLiteral("/out"));
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.value(QStringLiteral("a.txt")), ziptest::textCorpus(6000, 22));
    QCOMPARE(files.value(QStringLiteral("b.txt")), ziptest::textCorpus(5000, 21));
}

void TestZipTZip::cancelKeepsOldEntries() {
    // A run cancelled after its first file still copies the old entries that
    // follow: the archive loses nothing it had.
    const QString base = m_tmp.filePath(QStringLiteral("cancel"));
    writeFile(base + QStringLiteral("/src/a.txt"), ziptest::textCorpus(3000, 53));
    writeFile(base + QStringLiteral("/src/b.txt"), ziptest::textCorpus(3000, 54));
    const QString archive = base + QStringLiteral("/arc.zip");
    {
        TZip zip;
        zip.SetArchiveFile(archive);
        zip.FileSpec().append(base + QStringLiteral("/src/*.txt"));
        zip.ExecuteCompress();
    }
    // For the second run a.txt has changed, b.txt is the same and c.txt is new, which gives one
    // entry to replace, one to carry over and one to add.
    writeFile(base + QStringLiteral("/src/a.txt"), ziptest::textCorpus(3300, 55));
    writeFile(base + QStringLiteral("/src/c.txt"), ziptest::textCorpus(3000, 56));
    TZip zip;
    zip.SetArchiveFile(archive);
    zip.FileSpec().append(base + QStringLiteral("/src/*.txt"));
    zip.OnReplaceFile = [](TZipCommon&, const QString&, const QString&, const QDateTime&, const QDateTime&,
                           int64_t, int64_t, int, int, bool& replace) { replace = true; };
    // OnEnd comes after each compressed file, so cancelling here stops the run right behind a.txt.
    zip.OnEnd = [](TZipCommon& sender, const QString&, bool) { TZipCommon::SetCancel(&sender, true); };
    zip.ExecuteCompress();
    // Two entries remain: the new a.txt, already finished when the cancel came, and the old b.txt.
    // c.txt was never reached, so the result is a complete archive of the work done so far.
    QCOMPARE(checkedEntries(archive).size(), 2);
    const auto files = extractWithOurs(archive, base + QStringLiteral("/out"));
    QCOMPARE(files.value(QStringLiteral("a.txt")), ziptest::textCorpus(3300, 55));
    QCOMPARE(files.value(QStringLiteral("b.txt")), ziptest::textCorpus(3000, 54));
    QVERIFY(!files.contains(QStringLiteral("c.txt")));
}

void TestZipTZip::deletesEntries() {
    const QString base = m_tmp.filePath(QStringLiteral("delete"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(9000, 23));
    writeFile(base + QStringLiteral("/b.txt"), ziptest::textCorpus(7000, 24));
    writeFile(base + QStringLiteral("/c.txt"), ziptest::textCorpus(5000, 25));
    const QString archive = base + QStringLiteral("/arc.zip");
    QCOMPARE(run(QStringLiteral("zip"),
                 {QStringLiteral("-q"), archive, QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                  QStringLiteral("c.txt")},
                 base),
             0);
    const QJsonArray before = pyEntries(archive);
    TZip zip;
    zip.SetArchiveFile(archive);
    // With swDelete the specifications select entries of the archive, not files on disk; b.txt
    // stays in the source folder.
    zip.Switch = swDelete;
    zip.FileSpec().append(QStringLiteral("b.txt"));
    // Applied as an exclusion, "*.*" would shield b.txt from deletion. The checks below require
    // that the entry goes all the same and that the run has emptied the list.
    zip.ExcludeSpec().append(QStringLiteral("*.*"));
    zip.ExecuteCompress();
    QVERIFY(zip.ExcludeSpec().isEmpty());
    const QJsonArray after = checkedEntries(archive);
    QCOMPARE(after.size(), 2);
    // The later entry moved down by exactly the bytes of the removed one.
    const int removed = before[2].toObject().value(QStringLiteral("offset")).toInt() -
                        before[1].toObject().value(QStringLiteral("offset")).toInt();
    QCOMPARE(after[1].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("c.txt"));
    QCOMPARE(after[1].toObject().value(QStringLiteral("offset")).toInt(),
             before[2].toObject().value(QStringLiteral("offset")).toInt() - removed);
    const auto files = extractWithOurs(archive, base + QStringLiteral("/out"));
    QCOMPARE(files.keys(), QStringList({QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
    QCOMPARE(files.value(QStringLiteral("c.txt")), ziptest::textCorpus(5000, 25));
}

void TestZipTZip::deletingEveryEntryRemovesArchive() {
    const QString base = m_tmp.filePath(QStringLiteral("deleteall"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(900, 26));
    const QString archive = base + QStringLiteral("/arc.zip");
    QCOMPARE(run(QStringLiteral("zip"), {QStringLiteral("-q"), archive, QStringLiteral("a.txt")}, base), 0);
    TZip zip;
    zip.SetArchiveFile(archive);
    zip.Switch = swDelete;
    zip.FileSpec().append(QStringLiteral("*.*"));
    zip.ExecuteCompress();
    // When no entry is left the file itself goes; no empty archive stays behind.
    QVERIFY(!QFileInfo::exists(archive));
}

void TestZipTZip::deleteOnMissingArchiveIsNothingToDo() {
    // The folder "missing" is never created, so the archive's parent does not exist either.
    const QString archive = m_tmp.filePath(QStringLiteral("missing/none.zip"));
    TZip zip;
    ErrorLog errors;
    errors.attach(zip);
    // One counter serves both events, so 0 means that neither was raised: the run ends before it
    // becomes active.
    int events = 0;
    zip.OnActivate = [&](TZipCommon&) { ++events; };
    zip.OnDeactivate = [&](TZipCommon&) { ++events; };
    zip.SetArchiveFile(archive);
    zip.Switch = swDelete;
    zip.FileSpec().append(QStringLiteral("*.*"));
    zip.ExecuteCompress();
    QCOMPARE(errors.codes, QList<int>({ZE_NOTHING_TO_DO}));
    QCOMPARE(events, 0);
    // The check is on the parent folder: a run with nothing to do must not create the path to its
    // archive.
    QVERIFY(!QFileInfo::exists(QFileInfo(archive).absolutePath()));
}

// Moving deletes sources, so each file here stands for one case: an equal copy already archived, a
// changed file whose entry is kept, a new file, and one that the handler refuses.
void TestZipTZip::moveDeletesOnlyArchivedSources() {
    const QString base = m_tmp.filePath(QStringLiteral("move"));
    const QString src = base + QStringLiteral("/src");
    writeFile(src + QStringLiteral("/same.txt"), ziptest::textCorpus(3000, 27));
    writeFile(src + QStringLiteral("/changed.txt"), ziptest::textCorpus(3000, 28));
    const QString archive = base + QStringLiteral("/arc.zip");
    {
        TZip zip;
        zip.SetArchiveFile(archive);
        zip.FileSpec().append(src + QStringLiteral("/*.txt"));
        zip.ExecuteCompress();
    }
    writeFile(src + QStringLiteral("/changed.txt"),
              ziptest::textCorpus(3500, 29)); // newer, no replace handler
    writeFile(src + QStringLiteral("/new.txt"), ziptest::textCorpus(4000, 30));
    writeFile(src + QStringLiteral("/refused.txt"), ziptest::textCorpus(4000, 31));
    TZip zip;
    zip.SetArchiveFile(archive);
    zip.Switch = swMove;
    zip.FileSpec().append(src + QStringLiteral("/*.txt"));
    // Setting go to false leaves the file out of the archive, so its source must not be deleted.
    zip.OnBegin = [](TZipCommon&, const QString& fn, int, bool& go) {
        go = !fn.endsWith(QLatin1String("refused.txt"));
    };
    zip.ExecuteCompress();
    // The three entries are same.txt, changed.txt with its old content, and new.txt.
    QCOMPARE(checkedEntries(archive).size(), 3);
    QVERIFY(!QFileInfo::exists(src + QStringLiteral("/new.txt")));  // in the archive now
    QVERIFY(!QFileInfo::exists(src + QStringLiteral("/same.txt"))); // its equal copy is archived
    // Not in the archive: the refused file, and the changed one whose old entry was kept.
    QCOMPARE(readFile(src + QStringLiteral("/refused.txt")), ziptest::textCorpus(4000, 31));
    QCOMPARE(readFile(src + QStringLiteral("/changed.txt")), ziptest::textCorpus(3500, 29));
    const auto files = extractWithOurs(archive, base + QStringLiteral("/out"));
    QCOMPARE(files.value(QStringLiteral("new.txt")), ziptest::textCorpus(4000, 30));
    QCOMPARE(files.value(QStringLiteral("same.txt")), ziptest::textCorpus(3000, 27));
    // The archive still holds the old 3000 bytes, so the 3500 bytes on disk are the only copy of
    // the new content. Deleting by entry name alone would lose them.
    QCOMPARE(files.value(QStringLiteral("changed.txt")), ziptest::textCorpus(3000, 28));
    QVERIFY(!files.contains(QStringLiteral("refused.txt")));
}

void TestZipTZip::moveWithoutVerifyKeepsUnwrittenSources() {
    const QString base = m_tmp.filePath(QStringLiteral("moveNoVerify"));
    writeFile(base + QStringLiteral("/src/a.txt"), ziptest::textCorpus(3000, 32));
    writeFile(base + QStringLiteral("/src/b.txt"), ziptest::textCorpus(3000, 33));
    const QString archive = base + QStringLiteral("/arc.zip");
    TZip zip;
    zip.SetArchiveFile(archive);
    zip.Switch = swMove;
    // Without verification the finished archive is not consulted before deleting, so the run must
    // know from its own work which sources it wrote. b.txt was refused and has to stay.
    zip.VerifyBeforeDelete = false;
    zip.FileSpec().append(base + QStringLiteral("/src/*.txt"));
    zip.OnBegin = [](TZipCommon&, const QString& fn, int, bool& go) {
        go = fn.endsWith(QLatin1String("a.txt"));
    };
    zip.ExecuteCompress();
    QVERIFY(!QFileInfo::exists(base + QStringLiteral("/src/a.txt")));
    QVERIFY(QFileInfo::exists(base + QStringLiteral("/src/b.txt")));
    QCOMPARE(extractWithOurs(archive, base + QStringLiteral("/out")).keys(),
             QStringList({QStringLiteral("a.txt")}));
}

void TestZipTZip::nonWriteableArchiveAnsweredFalseIsUntouched() {
    // A hidden archive is not a plain file; the handler decides.
    const QString base = m_tmp.filePath(QStringLiteral("nonwriteable"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(3000, 34));
    const QString archive = base + QStringLiteral("/.arc.zip");
    QCOMPARE(run(QStringLiteral("zip"), {QStringLiteral("-q"), archive, QStringLiteral("a.txt")}, base), 0);
    // The archive is read-only as well as hidden, so the permissions can be compared after the
    // refused run.
    QVERIFY(QFile::setPermissions(archive, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray before = readFile(archive);
    writeFile(base + QStringLiteral("/add/b.txt"), ziptest::textCorpus(2000, 35));
    // The refusal comes first because it must leave the archive unchanged; the second round then
    // starts from the same state and adds b.txt.
    for (bool answer : {false, true}) {
        TZip zip;
        ErrorLog errors;
        errors.attach(zip);
        int asked = 0;
        zip.OnNonWriteableArchive = [&](TZipCommon&, const QString& fn, bool& write) {
            ++asked;
            QCOMPARE(fn, archive);
            write = answer;
        };
        zip.SetArchiveFile(archive);
        zip.FileSpec().append(base + QStringLiteral("/add/b.txt"));
        zip.ExecuteCompress();
        QCOMPARE(asked, 1);
        if (!answer) {
            QCOMPARE(errors.codes, QList<int>({ZE_BAD_WRITE}));
            // Qt reports the rights of the current user as a separate group of bits beside those
            // of the owner. The mask removes that group, leaving the owner, group and other bits
            // to compare.
            QCOMPARE(QFile::permissions(archive) & ~QFileDevice::Permissions(0x0F00),
                     QFileDevice::ReadOwner | QFileDevice::ReadGroup);
            QCOMPARE(readFile(archive), before);
        } else {
            QCOMPARE(errors.codes, QList<int>());
            QCOMPARE(checkedEntries(archive).size(), 2);
        }
    }
}

// The failure comes late on purpose: b.txt has been handled by the time c.txt disappears, so there
// is partial work to discard.
void TestZipTZip::failedRunLeavesArchiveAndNoTemporaryFile() {
    const QString base = m_tmp.filePath(QStringLiteral("failed"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(3000, 36));
    const QString archive = base + QStringLiteral("/arc.zip");
    QCOMPARE(run(QStringLiteral("zip"), {QStringLiteral("-q"), archive, QStringLiteral("a.txt")}, base), 0);
    const QByteArray before = readFile(archive);
    writeFile(base + QStringLiteral("/add/b.txt"), ziptest::textCorpus(2000, 37));
    writeFile(base + QStringLiteral("/add/c.txt"), ziptest::textCorpus(2000, 38));
    TZip zip;
    ErrorLog errors;
    errors.attach(zip);
    zip.SetArchiveFile(archive);
    zip.FileSpec().append(base + QStringLiteral("/add/*.txt"));
    // The second source vanishes before it is read: the run fails.
    zip.OnBegin = [&](TZipCommon&, const QString& fn, int, bool&) {
        if (fn.endsWith(QLatin1String("c.txt"))) QFile::remove(fn);
    };
    zip.ExecuteCompress();
    QCOMPARE(errors.codes, QList<int>({ZE_OPEN_FILE}));
    // Even b.txt, which was compressed without trouble, must not appear: a failed run is dropped
    // as a whole.
    QCOMPARE(readFile(archive), before);
    // Only files are listed, so the folder "add" does not show. A leftover temporary file would be
    // a third name here; the system's temporary folder is checked next.
    QCOMPARE(QDir(base).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("a.txt"), QStringLiteral("arc.zip")}));
    QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("arc.zip.*")}, QDir::Files), QStringList());
}

void TestZipTZip::failedReplaceKeepsTarget() {
    // The archive's name is taken by a folder with content while the run works:
    // the new archive cannot be put in place, and what stands there stays.
    const QString base = m_tmp.filePath(QStringLiteral("replacefail"));
    writeFile(base + QStringLiteral("/add/b.txt"), ziptest::textCorpus(2000, 39));
    const QString archive = base + QStringLiteral("/arc.zip");
    TZip zip;
    ErrorLog errors;
    errors.attach(zip);
    zip.SetArchiveFile(archive);
    zip.FileSpec().append(base + QStringLiteral("/add/b.txt"));
    zip.OnEnd = [&](TZipCommon&, const QString&, bool) {
        // A rename cannot replace a folder that has content, and keep.txt provides that content.
        // OnEnd comes once the entry is done but before the new archive is put in place.
        QDir().mkpath(archive);
        writeFile(archive + QStringLiteral("/keep.txt"), QByteArrayLiteral("keep"));
    };
    zip.ExecuteCompress();
    QCOMPARE(errors.codes, QList<int>({ZE_BAD_WRITE}));
    QCOMPARE(readFile(archive + QStringLiteral("/keep.txt")), QByteArrayLiteral("keep"));
    // arc.zip is a folder now and so not listed; an empty list means that the temporary file was
    // cleaned up after the failure.
    QCOMPARE(QDir(base).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestZipTZip::temporaryFileSitsBesideArchive() {
    const QString base = m_tmp.filePath(QStringLiteral("tempbeside"));
    writeFile(base + QStringLiteral("/add/b.txt"), ziptest::textCorpus(2000, 40));
    const QString archive = base + QStringLiteral("/arc.zip");
    QStringList seen;
    TZip zip;
    zip.SetArchiveFile(archive);
    zip.FileSpec().append(base + QStringLiteral("/add/*.*"));
    zip.OnBegin = [&](TZipCommon&, const QString&, int, bool&) {
        // OnBegin gives a look at the folder in mid-run: the temporary file must exist before the
        // first source is compressed. Hidden files are included so that a dot name would be seen.
        seen = QDir(base).entryList(QDir::Files | QDir::Hidden);
    };
    zip.ExecuteCompress();
    QCOMPARE(seen.size(), 1);
    // The temporary name is the archive's name plus a dot and a suffix, in the same folder and so
    // on the same file system, where it can take the archive's place by a rename.
    QVERIFY(seen.first().startsWith(QLatin1String("arc.zip.")));
    QCOMPARE(QDir(base).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("arc.zip")}));
    QCOMPARE(checkedEntries(archive).size(), 1);
}

// The three names all match "*.txt", so only the kind of file can tell them apart.
void TestZipTZip::onlyRegularFilesAreGathered() {
    const QString base = m_tmp.filePath(QStringLiteral("special"));
    writeFile(base + QStringLiteral("/src/a.txt"), ziptest::textCorpus(1000, 57));
    // The link target "none" is never created, so the link leads nowhere.
    QVERIFY(QFile::link(base + QStringLiteral("/src/none"), base + QStringLiteral("/src/dangling.txt")));
    // Opening a pipe for reading waits for a writer. If it were gathered, the run would hang here
    // instead of failing.
    if (run(QStringLiteral("mkfifo"), {base + QStringLiteral("/src/pipe.txt")}, base) != 0)
        QSKIP("mkfifo is not available");
    const QString archive = base + QStringLiteral("/arc.zip");
    TZip zip;
    ErrorLog errors;
    errors.attach(zip);
    zip.SetArchiveFile(archive);
    zip.FileSpec().append(base + QStringLiteral("/src/*.txt"));
    zip.ExecuteCompress();
    // Such files are passed over silently; an attempt to open them would have been reported.
    QCOMPARE(errors.codes, QList<int>());
    QCOMPARE(extractWithOurs(archive, base + QStringLiteral("/out")).keys(),
             QStringList({QStringLiteral("a.txt")}));
}

void TestZipTZip::linkedArchiveIsUpdatedInPlace() {
    const QString base = m_tmp.filePath(QStringLiteral("linked"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(1000, 58));
    const QString real = base + QStringLiteral("/store/real.zip");
    QDir().mkpath(base + QStringLiteral("/store"));
    QCOMPARE(run(QStringLiteral("zip"), {QStringLiteral("-q"), real, QStringLiteral("a.txt")}, base), 0);
    const QString link = base + QStringLiteral("/link.zip");
    QVERIFY(QFile::link(real, link));
    writeFile(base + QStringLiteral("/add/b.txt"), ziptest::textCorpus(1000, 59));
    TZip zip;
    zip.SetArchiveFile(link);
    zip.FileSpec().append(base + QStringLiteral("/add/b.txt"));
    zip.ExecuteCompress();
    // Putting the new file at the path that was given would turn the link into a regular file and
    // leave real.zip with its single entry. The update has to go to the link's target.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(checkedEntries(real).size(), 2);
}

void TestZipTZip::hugeFileIsRefused() {
    const QString base = m_tmp.filePath(QStringLiteral("huge"));
    writeFile(base + QStringLiteral("/src/small.txt"), ziptest::textCorpus(2000, 41));
    {
        QFile big(base + QStringLiteral("/src/big.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // resize sets the length without writing data, so the file takes little room where sparse
        // files are supported. 1 << 31 is 2147483648, one more than a signed 32-bit number can
        // hold.
        if (!big.resize(qint64(1) << 31)) QSKIP("no room for a sparse 2 GiB file here");
    }
    const QString archive = base + QStringLiteral("/arc.zip");
    TZip zip;
    ErrorLog errors;
    errors.attach(zip);
    zip.SetArchiveFile(archive);
    // Moving raises the stakes: the refused file must also keep its source, which the size check
    // below confirms.
    zip.Switch = swMove;
    zip.FileSpec().append(base + QStringLiteral("/src/*.*"));
    zip.ExecuteCompress();
    QCOMPARE(errors.codes, QList<int>({ZE_BAD_WRITE}));
    // The error names the file without its folder. The run continues after it, and small.txt is
    // still archived.
    QCOMPARE(errors.names, QStringList({QStringLiteral("big.bin")}));
    QCOMPARE(checkedEntries(archive).size(), 1);
    QCOMPARE(extractWithOurs(archive, base + QStringLiteral("/out")).keys(),
             QStringList({QStringLiteral("small.txt")}));
    QCOMPARE(QFileInfo(base + QStringLiteral("/src/big.bin")).size(), qint64(1) << 31);
    QFile::remove(base + QStringLiteral("/src/big.bin"));
}

void TestZipTZip::onReadReportsNewEntries() {
    const QString base = m_tmp.filePath(QStringLiteral("onread"));
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        writeFile(base + QStringLiteral("/old/") + QLatin1String(n), ziptest::textCorpus(3000, 42));
    const QString archive = base + QStringLiteral("/arc.zip");
    {
        TZip zip;
        zip.SetArchiveFile(archive);
        zip.FileSpec().append(base + QStringLiteral("/old/*.txt"));
        zip.ExecuteCompress();
    }
    writeFile(base + QStringLiteral("/old/a.txt"),
              ziptest::textCorpus(3100, 43)); // replaces an entry: not reported
    writeFile(base + QStringLiteral("/old/d.txt"), ziptest::textCorpus(3000, 44));
    writeFile(base + QStringLiteral("/old/e.txt"), ziptest::textCorpus(3000, 45));
    QList<QPair<int64_t, int>> reads;
    TZip zip;
    zip.SetArchiveFile(archive);
    zip.FileSpec().append(base + QStringLiteral("/old/*.txt"));
    zip.OnReplaceFile = [](TZipCommon&, const QString&, const QString&, const QDateTime&, const QDateTime&,
                           int64_t, int64_t, int, int, bool& replace) { replace = true; };
    // In a compressing run the event passes the position of a new entry's local header and its
    // index in the archive, counted from 0.
    zip.OnRead = [&](TZipCommon&, int64_t offset, int number) { reads.append({offset, number}); };
    zip.ExecuteCompress();
    const QJsonArray entries = checkedEntries(archive);
    QCOMPARE(entries.size(), 5);
    QCOMPARE(reads.size(), 2);
    // a.txt, b.txt and c.txt hold the indexes 0 to 2, so the two new entries get 3 and 4. The
    // replaced a.txt keeps its place and is not announced.
    QCOMPARE(reads[0].second, 3);
    QCOMPARE(reads[1].second, 4);
    QCOMPARE(reads[0].first,
             int64_t(entryOf(entries, QStringLiteral("d.txt")).value(QStringLiteral("offset")).toInt()));
    QCOMPARE(reads[1].first,
             int64_t(entryOf(entries, QStringLiteral("e.txt")).value(QStringLiteral("offset")).toInt()));
    // The total covers the whole archive, with kept entries included: 3100 for the new a.txt plus
    // 3000 each for b, c, d and e make 15100.
    QCOMPARE(zip.UnpackedTotal(), int64_t(3100 + 3000 * 4));
}

void TestZipTZip::readListsEntries() {
    const QString base = m_tmp.filePath(QStringLiteral("list"));
    writeFile(base + QStringLiteral("/a.txt"), ziptest::textCorpus(3000, 46));
    writeFile(base + QStringLiteral("/bb.txt"), ziptest::textCorpus(3000, 47));
    const QString archive = base + QStringLiteral("/arc.zip");
    QCOMPARE(run(QStringLiteral("zip"),
                 {QStringLiteral("-q"), archive, QStringLiteral("a.txt"), QStringLiteral("bb.txt")}, base),
             0);
    const QByteArray before = readFile(archive);
    QList<QPair<int64_t, int>> reads;
    int activated = 0;
    TZip zip;
    zip.SetArchiveFile(archive);
    // swRead only lists: each entry raises OnRead, no activation event comes, and the archive's
    // bytes stay the same.
    zip.Switch = swRead;
    zip.OnActivate = [&](TZipCommon&) { ++activated; };
    zip.OnRead = [&](TZipCommon&, int64_t offset, int number) { reads.append({offset, number}); };
    zip.ExecuteCompress();
    QCOMPARE(activated, 0);
    QCOMPARE(readFile(archive), before);
    QCOMPARE(reads.size(), 2);
    // When listing, the offset points behind the fixed 30 bytes of the local header and the name,
    // and numbering starts at 1. "a.txt" has 5 characters, so the first entry gives 35. This
    // differs from a compressing run, which reports the header itself and counts from 0.
    QCOMPARE(reads[0], qMakePair(int64_t(30 + 5), 1));
    QCOMPARE(
        reads[1].first,
        int64_t(
            entryOf(pyEntries(archive), QStringLiteral("bb.txt")).value(QStringLiteral("offset")).toInt() +
            30 + 6));
    QCOMPARE(reads[1].second, 2);
}

void TestZipTZip::defaultExtension() {
    TZip zip;
    const QString base = m_tmp.filePath(QStringLiteral("ext"));
    // The name has no extension, so the default one is added as soon as it is set.
    zip.SetArchiveFile(base + QStringLiteral("/pacote"));
    QCOMPARE(zip.ArchiveFile(), base + QStringLiteral("/pacote.ZIP"));
    // The extension gets a leading dot and is cut to three characters, so "abcdef" becomes ".abc".
    // The archive name set earlier follows the change, so the order of the two setters does not
    // matter here.
    zip.SetDefaultExt(QStringLiteral("abcdef"));
    QCOMPARE(zip.DefaultExt(), QStringLiteral(".abc"));
    QCOMPARE(zip.ArchiveFile(), base + QStringLiteral("/pacote.abc"));
    // An empty extension brings back ".ZIP", in the archive name as well.
    zip.SetDefaultExt(QString());
    QCOMPARE(zip.DefaultExt(), QStringLiteral(".ZIP"));
    QCOMPARE(zip.ArchiveFile(), base + QStringLiteral("/pacote.ZIP"));
    // The type determines both the level and the flag bits; the 2 is the value that
    // entryFlagsAndMethods finds in the entries written with dtDeflateX.
    zip.SetDeflateType(dtDeflateX);
    QCOMPARE(zip.CompressionLevel(), uint8_t(9));
    QCOMPARE(zip.DeflateFlagBits(), uint16_t(2));
    zip.SetCompressMethod(cmLzx); // not a method of this component: ignored
    QCOMPARE(zip.CompressMethod(), cmDeflate);
}

// The guiless variant starts a QCoreApplication, so no display is needed. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestZipTZip)
#include "test_zip_tzip.moc"
