// Stand-in for the delivery generator library. It checks the staged tables and the
// receipt, then writes the delivery file atomically: a ZIP archive (made with the
// program's own ZIP library) holding a copy of the staged kova.db taken through
// SQLite, the receipt, and "manifesto.txt" with the 14 text arguments, one per line.
//
// Entry (C ABI): 14 zero-terminated texts, then a writable buffer of 255 bytes. The
// first three (the table list, the delivery file, the receipt) are paths in the file
// system's encoding, the others UTF-8. Answers 1 with a message of at most 254 bytes
// in the buffer on failure, 0 on success.
//
// Test variants, chosen when building: GERARMIDIA_FALHA always fails with a message;
// GERARMIDIA_SEM_ENTRADA exports no GerarMidiaVorEx; GERARMIDIA_NADA answers 0 and
// writes nothing.

#include "zarGbls.h"
#include "zarZip.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#define GERARMIDIA_EXPORTA extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kTamanhoMensagem = 255;
constexpr int kTabelas = 26;

// A failure with its message, already in Portuguese.
struct Falha {
    QString mensagem;
};

// Writes at most 254 bytes of the message, cut at a character boundary, and a NUL.
[[maybe_unused]] void escreveMensagem(char* buffer, const QString& mensagem) {
    if (!buffer) return;
    QByteArray bytes = mensagem.toUtf8();
    if (bytes.size() > kTamanhoMensagem - 1) {
        qsizetype n = kTamanhoMensagem - 1;
        // Step back over continuation bytes so a character is never cut in half.
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
            --n;
        bytes.truncate(n);
    }
    std::memcpy(buffer, bytes.constData(), std::size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
}

QString texto(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}
QString caminho(const char* s) {
    return s ? QFile::decodeName(s) : QString();
}

// A connection of its own on one SQLite file, removed on exit.
class Conexao {
public:
    explicit Conexao(const QString& arquivo)
        : m_nome(QStringLiteral("gerarmidia_") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1("QSQLITE"), m_nome);
        db.setDatabaseName(arquivo);
        db.setConnectOptions(QString::fromLatin1("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) m_erro = db.lastError().text();
    }
    ~Conexao() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_nome, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(m_nome);
    }
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;
    QSqlDatabase db() const { return QSqlDatabase::database(m_nome, false); }
    const QString& erro() const { return m_erro; }

private:
    QString m_nome;
    QString m_erro;
};

// The staging folder and the table names of the list "path,type,0;...". Every
// "NAME.DB" item names table NAME of its folder's kova.db; other items (the memo)
// name no file.
void leLista(const QString& lista, QString& pasta, QStringList& tabelas) {
    for (const QString& item : lista.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList partes = item.split(QLatin1Char(','));
        if (partes.size() != 3)
            throw Falha{QStringLiteral("Item inválido na lista de tabelas: %1").arg(item)};
        if (partes[1].compare(QLatin1String("DB"), Qt::CaseInsensitive) != 0) continue;
        const QFileInfo info(partes[0]);
        if (pasta.isEmpty())
            pasta = info.path();
        else if (QDir::cleanPath(info.path()) != QDir::cleanPath(pasta))
            throw Falha{QStringLiteral("As tabelas da lista não estão todas na mesma pasta.")};
        tabelas << info.completeBaseName();
    }
    if (tabelas.size() != kTabelas)
        throw Falha{
            QStringLiteral("A lista deve conter %1 tabelas; contém %2.").arg(kTabelas).arg(tabelas.size())};
}

void verificaTabelas(const QString& banco, const QStringList& tabelas) {
    if (!QFileInfo(banco).isFile())
        throw Falha{QStringLiteral("Banco de dados não encontrado: %1").arg(QDir::toNativeSeparators(banco))};
    Conexao c(banco);
    if (!c.erro().isEmpty())
        throw Falha{QStringLiteral("Não foi possível abrir as tabelas: %1").arg(c.erro())};
    QSet<QString> existentes;
    QSqlQuery q(c.db());
    if (!q.exec(QString::fromLatin1("SELECT name FROM sqlite_master WHERE type = 'table'")))
        throw Falha{QStringLiteral("Não foi possível ler as tabelas: %1").arg(q.lastError().text())};
    while (q.next())
        existentes.insert(q.value(0).toString().toUpper());
    for (const QString& t : tabelas)
        if (!existentes.contains(t.toUpper()))
            throw Falha{QStringLiteral("Tabela não encontrada: %1").arg(t)};
}

// A copy of the staged database taken through SQLite, never as bytes.
void copiaBanco(const QString& banco, const QString& destino) {
    Conexao c(banco);
    if (!c.erro().isEmpty())
        throw Falha{QStringLiteral("Não foi possível abrir as tabelas: %1").arg(c.erro())};
    QSqlQuery q(c.db());
    q.prepare(QString::fromLatin1("VACUUM INTO ?"));
    q.addBindValue(destino);
    if (!q.exec())
        throw Falha{QStringLiteral("Não foi possível copiar as tabelas: %1").arg(q.lastError().text())};
}

// A folder of one generation's work copies beside the delivery file, removed with
// everything in it when the generation ends.
class PastaTrabalho {
public:
    explicit PastaTrabalho(const QString& saida) : m_caminho(TempSiblingName(saida)) {
        m_valida = QDir().mkdir(m_caminho);
    }
    ~PastaTrabalho() {
        if (m_valida) QDir(m_caminho).removeRecursively();
    }
    PastaTrabalho(const PastaTrabalho&) = delete;
    PastaTrabalho& operator=(const PastaTrabalho&) = delete;
    bool valida() const { return m_valida; }
    QString filePath(const QString& nome) const { return QDir(m_caminho).filePath(nome); }

private:
    QString m_caminho;
    bool m_valida = false;
};

void gravaArquivo(const QString& nome, const QByteArray& bytes) {
    QFile f(nome);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        throw Falha{QStringLiteral("Não foi possível gravar %1: %2")
                        .arg(QFileInfo(nome).fileName(), f.errorString())};
}

[[maybe_unused]] void gera(const char* const argumentos[14]) {
    const QString lista = caminho(argumentos[0]);
    const QString saida = caminho(argumentos[1]);
    const QString recibo = caminho(argumentos[2]);

    QString pasta;
    QStringList tabelas;
    leLista(lista, pasta, tabelas);
    const QString banco = QDir(pasta).filePath(QString::fromLatin1("kova.db"));
    verificaTabelas(banco, tabelas);
    if (!QFileInfo(recibo).isFile())
        throw Falha{QStringLiteral("Recibo não encontrado: %1").arg(QDir::toNativeSeparators(recibo))};
    if (saida.isEmpty()) throw Falha{QStringLiteral("O nome do arquivo de entrega não foi informado.")};
    const QFileInfo alvo(saida);
    if (!alvo.dir().exists())
        throw Falha{QStringLiteral("A pasta do arquivo de entrega não existe: %1")
                        .arg(QDir::toNativeSeparators(alvo.path()))};

    // The work copies stand in a folder beside the delivery file, under the program's
    // temporary name: a generation killed here leaves nothing in the system's
    // temporary folder, and the program's next delivery clears what is left.
    PastaTrabalho trabalho(saida);
    if (!trabalho.valida()) throw Falha{QStringLiteral("Não foi possível criar uma pasta temporária.")};
    copiaBanco(banco, trabalho.filePath(QString::fromLatin1("kova.db")));
    QFile f(recibo);
    if (!f.open(QIODevice::ReadOnly))
        throw Falha{QStringLiteral("Não foi possível ler o recibo: %1").arg(f.errorString())};
    gravaArquivo(trabalho.filePath(QString::fromLatin1("RECIBO.RCB")), f.readAll());
    QByteArray manifesto;
    for (int i = 0; i < 14; ++i)
        manifesto += (i < 3 ? caminho(argumentos[i]) : texto(argumentos[i])).toUtf8() + '\n';
    gravaArquivo(trabalho.filePath(QString::fromLatin1("manifesto.txt")), manifesto);

    // The archive is written beside the target under a temporary name and renamed over
    // it, so a failure never leaves a half-written delivery file.
    const QString temporario = TempSiblingName(saida);
    QString erro;
    {
        TZip zip;
        zip.OnError = [&](TZipCommon&, const QString& arquivo, const QString& mensagem, const QString&,
                          int codigo) {
            if (erro.isEmpty())
                erro = QStringLiteral("Erro %1 ao compactar %2: %3")
                           .arg(codigo)
                           .arg(QFileInfo(arquivo).fileName(), mensagem);
        };
        // Test hook: the process killed while the ZIP library writes its own
        // temporary file, before its rename.
        if (qEnvironmentVariableIsSet("KOVA_GERARMIDIA_MATA_AO_COMPACTAR"))
            zip.OnProgress = [](TZipCommon&, uint8_t, uint8_t) { std::raise(SIGKILL); };
        zip.SetArchiveFile(temporario);
        zip.StoredDirNames = sdNone;
        zip.FileSpec().append(trabalho.filePath(QString::fromLatin1("*.*")));
        zip.ExecuteCompress();
        if (erro.isEmpty() && zip.FilesCompressed() != 3)
            erro = QStringLiteral("O arquivo de entrega ficou incompleto.");
    }
    if (erro.isEmpty() && !QFileInfo(temporario).isFile())
        erro = QStringLiteral("O arquivo de entrega não foi criado.");
    if (!erro.isEmpty()) {
        QFile::remove(temporario);
        throw Falha{erro};
    }
    // Test hook: the process killed with the archive written but not yet renamed,
    // as a crash or a power cut would stop it there.
    if (qEnvironmentVariableIsSet("KOVA_GERARMIDIA_MATA_ANTES_DE_RENOMEAR")) std::raise(SIGKILL);
    std::error_code e;
    bool renomeado = false;
    if (!ReplaceFileSynced(temporario, saida, e, renomeado)) {
        // Renamed but not synced: the file is in place, its temporary name gone.
        if (!renomeado) QFile::remove(temporario);
        throw Falha{QStringLiteral("Não foi possível gravar o arquivo de entrega: %1")
                        .arg(QString::fromLocal8Bit(e.message().c_str()))};
    }
}

int executa(const char* const argumentos[14], char* mensagem) {
#if defined(GERARMIDIA_FALHA)
    (void)argumentos;
    escreveMensagem(mensagem, QStringLiteral("Falha simulada na geração do arquivo de entrega."));
    return 1;
#elif defined(GERARMIDIA_NADA)
    (void)argumentos;
    (void)mensagem;
    return 0;
#else
    try {
        gera(argumentos);
        return 0;
    } catch (const Falha& f) {
        escreveMensagem(mensagem, f.mensagem);
    } catch (const std::exception& e) {
        escreveMensagem(mensagem, QStringLiteral("Falha inesperada: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        escreveMensagem(mensagem, QStringLiteral("Falha inesperada."));
    }
    return 1;
#endif
}

} // namespace

#if defined(GERARMIDIA_SEM_ENTRADA)
#define GERARMIDIA_NOME GerarMidiaVor
#else
#define GERARMIDIA_NOME GerarMidiaVorEx
#endif

GERARMIDIA_EXPORTA int GERARMIDIA_NOME(const char* a1, const char* a2, const char* a3, const char* a4,
                                       const char* a5, const char* a6, const char* a7, const char* a8,
                                       const char* a9, const char* a10, const char* a11, const char* a12,
                                       const char* a13, const char* a14, char* mensagem) {
    const char* const argumentos[14] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14};
    return executa(argumentos, mensagem);
}
