// libFuzzer target for the ZIP directory scan and extraction. Each input is
// written as an archive and extracted with FileSpec "*.*" into a folder nested
// deep in a sandbox; any outcome but a clean run or E_RAISE with one of the
// library's messages is a finding, and so is anything written outside that
// folder: anywhere else in the sandbox (an escape of up to ten levels), through
// the link to a folder outside that the extraction folder holds, or over the
// archive.
// Built for libFuzzer with -DKOVA_FUZZ=ON (clang, see fuzz/CMakeLists.txt); run with
// -max_len=8192 -len_control=0.
//
// Seeds: small archives made by zip (with -fd, -z, folders) and by python3 zipfile,
// and archives whose names climb out of the folder or go through the link.

#include "zarGbls.h"
#include "zarUnZIP.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// root/a.zip, the archive; root/caixa, the sandbox, holding an empty folder
// "fora" and the nested folders 1/2/.../8 with the extraction folder "destino"
// at the bottom; destino holds the link "elo" to fora.
struct Sandbox {
    QTemporaryDir root;
    QString archive = root.filePath(QStringLiteral("a.zip"));
    QString box = root.filePath(QStringLiteral("caixa"));
    QString outside = box + QStringLiteral("/fora");
    QString nesting = QStringLiteral("1/2/3/4/5/6/7/8");
    QString out = box + u'/' + nesting + QStringLiteral("/destino");
    QStringList skeleton; // the sandbox's own entries, relative to it

    Sandbox() {
        if (!root.isValid() || !QDir().mkpath(outside) || !QDir().mkpath(out)) std::abort();
        skeleton << QStringLiteral("fora");
        QString part;
        for (const QString& p : nesting.split(u'/')) {
            part += (part.isEmpty() ? QString() : QStringLiteral("/")) + p;
            skeleton << part;
        }
        skeleton << nesting + QStringLiteral("/destino");
    }

    // An empty extraction folder holding only the link.
    void Reset() {
        if (!QDir(out).removeRecursively() || !QDir().mkpath(out) ||
            !QFile::link(outside, out + QStringLiteral("/elo")))
            std::abort();
    }

    // Only the archive and the sandbox in the root, the archive as written, and
    // in the sandbox nothing but its own folders and what is inside the
    // extraction folder, where no link but "elo" is found.
    bool Intact(const QByteArray& written) const {
        const QStringList names =
            QDir(root.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString& n : names)
            if (n != QLatin1String("a.zip") && n != QLatin1String("caixa")) return false;
        QFile a(archive);
        if (!a.open(QIODevice::ReadOnly) || a.readAll() != written) return false;
        const QString inside = nesting + QStringLiteral("/destino/");
        const QString link = inside + QStringLiteral("elo");
        QDirIterator it(box, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        const QDir base(box);
        while (it.hasNext()) {
            const QFileInfo fi(it.next());
            const QString rel = base.relativeFilePath(fi.filePath());
            if (skeleton.contains(rel)) continue;
            if (!rel.startsWith(inside)) return false;
            if (fi.isSymLink() && (rel != link || fi.symLinkTarget() != outside)) return false;
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Sandbox sandbox;
    sandbox.Reset();
    const QByteArray written(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(sandbox.archive);
        if (!f.open(QIODevice::WriteOnly) || f.write(written) != written.size()) std::abort();
    }
    TUnZIP z;
    z.SetArchiveFile(sandbox.archive);
    z.SetExtractDir(sandbox.out);
    z.FileSpec() << "*.*";
    try {
        z.Extract();
    } catch (const E_RAISE& e) {
        if (ZarMessage(e.Code()).isEmpty()) std::abort();
    }
    if (!sandbox.Intact(written)) std::abort();
    return 0;
}
