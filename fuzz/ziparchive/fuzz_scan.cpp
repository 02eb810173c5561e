// libFuzzer target for the ZIP directory scan and extraction. Each input is
// written as an archive and extracted with FileSpec "*.*" into a fresh folder;
// any outcome but a clean run or E_RAISE with one of the library's messages is
// a finding, and so is a file written outside that folder.
// Built for libFuzzer with -DKOVA_FUZZ=ON (clang, see fuzz/CMakeLists.txt); run with -max_len=8192.
//
// Seeds: small archives made by zip (with -fd, -z, folders) and by python3 zipfile.

#include "zarGbls.h"
#include "zarUnZIP.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static QTemporaryDir root;
    const QString arc = root.filePath("a.zip");
    const QString out = root.filePath("out");
    QDir(out).removeRecursively();
    {
        QFile f(arc);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TUnZIP z;
    z.SetArchiveFile(arc);
    z.SetExtractDir(out);
    z.FileSpec() << "*.*";
    try {
        z.Extract();
    } catch (const E_RAISE& e) {
        if (ZarMessage(e.Code()).isEmpty()) std::abort();
    }
    // Only the archive and the output folder may exist in the root.
    const QStringList names =
        QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& n : names)
        if (n != QLatin1String("a.zip") && n != QLatin1String("out")) std::abort();
    return 0;
}
