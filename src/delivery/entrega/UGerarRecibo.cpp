/*
 * Builds the text receipt of a delivery in memory and then puts it on disk in one replacement.
 * GravaRecibo settles the path, takes the finished bytes from MontaRecibo and hands them to
 * gravaSubstituindo, so a query or control code that raises leaves the file already on disk
 * untouched. For each listed document MontaRecibo asks entradaDe for the row's data and for the
 * control code function of that kind, then calls that function itself. Nothing is kept between
 * calls: the rows come from the connection passed in, the portal address from the configuration
 * file.
 */
#include "UGerarRecibo.h"

#include "Banco.h"
#include "Configuracao.h"
#include "Cp1252.h"
#include "Erros.h"
#include "Pastas.h"
#include "UComandControle.h"
#include "UReferencia.h"
#include "zarGbls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlQuery>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be local to this file.
const QString EnderecoPortalPadrao = QStringLiteral("http://www.sefaz.ov.gov.br");

namespace {

const QString kNormal = QStringLiteral("KOVA - REGIME NORMAL");
const QString kEstimativa = QStringLiteral("KOVA - REGIME ESTIMATIVA");
const QString kProdutor = QStringLiteral("KOVA - PRODUTOR RURAL");

// The presentation text of a presentation kind, 19 characters. A value outside 0-3
// (none is stored by the program) leaves the column blank rather than repeating the
// text of another document.
QString textoApresentacao(const QVariant& valor) {
    // The stored number is the index, so the order of these texts is fixed: 2 gives "ORIG. FORA DO
    // PRAZO", whose 19 characters fill the column exactly.
    static const QStringList textos{QStringLiteral("ORIG. NO PRAZO"), QStringLiteral("RET. NO PRAZO"),
                                    QStringLiteral("ORIG. FORA DO PRAZO"),
                                    QStringLiteral("RET. FORA DO PRAZO")};
    QString texto;
    if (!valor.isNull()) {
        bool ok = false;
        // Read through its text, so a number and a padded text such as " 2 " both give 2; an empty
        // text fails the conversion and leaves the column blank.
        const int n = valor.toString().trimmed().toInt(&ok);
        if (ok && n >= 0 && n < textos.size()) texto = textos[n];
    }
    return texto.leftJustified(19, QLatin1Char(' '));
}

// Filled by entradaDe and meaningful only when that returned true; until then controle may still
// be null and must not be called.
struct Entrada {
    QString inscricao;
    QString documento;
    QVariant apresentacao;
    void (*controle)(const QString&, const QString&, const QSqlDatabase&, QString&) = nullptr;
};

// The receipt entry of one line of the list; false when it writes nothing.
bool entradaDe(const TDocumentoEntrega& d, const QString& referencia, QSqlDatabase db, Entrada& e) {
    // Tipo is a plain int, so a value outside the enumeration can arrive here; it ends in the
    // default branch and writes nothing.
    switch (d.Tipo) {
    case EntregaSitdia: {
        QSqlQuery q =
            executa(db,
                    QStringLiteral("SELECT CDINSCEST, DIATIPO, STTIPO FROM SITDIA WHERE CDINSCEST = ? AND "
                                   "DTREF = ?"),
                    {d.Inscricao, referencia});
        if (!q.next()) return false;
        const QVariant tipo = q.value(1);
        // toInt would turn a null into 0 and the document would pass for Regime Normal, so a null
        // is refused first.
        if (tipo.isNull()) return false;
        const int diatipo = tipo.toInt();
        if (diatipo == 0)
            e.documento = kNormal;
        else if (diatipo == 1 || diatipo == 2)
            e.documento = kEstimativa;
        else
            return false;
        e.inscricao = q.value(0).toString();
        e.apresentacao = q.value(2);
        e.controle = CalculaControleDIA;
        return true;
    }
    case EntregaDS: {
        // DIASIMPL is asked with the reference converted by AnoMesReferencia, while the other two
        // tables receive it as typed.
        QSqlQuery q = executa(
            db,
            QStringLiteral("SELECT NRINSCEST, STORIGINAL FROM DIASIMPL WHERE NRINSCEST = ? AND DTREF = ?"),
            {d.Inscricao, AnoMesReferencia(referencia)});
        if (!q.next()) return false;
        e.inscricao = q.value(0).toString();
        e.documento = kEstimativa;
        e.apresentacao = q.value(1);
        e.controle = CalculaControleDS;
        return true;
    }
    case EntregaProdutorRural: {
        // The month's first note in key order gives the presentation kind.
        QSqlQuery q =
            executa(db,
                    QStringLiteral("SELECT NRINSCEST, STTIPO FROM PRODUTORRURAL WHERE NRINSCEST = ? AND "
                                   "DTREF = ? ORDER BY NRNOTA LIMIT 1"),
                    {d.Inscricao, referencia});
        if (!q.next()) return false;
        e.inscricao = q.value(0).toString();
        e.documento = kProdutor;
        e.apresentacao = q.value(1);
        e.controle = CalculaControlePRural;
        return true;
    }
    default:
        return false;
    }
}

// Writes the bytes to a new file beside the target and puts it in place with the
// one synced rename of the program: the earlier file stays whole until the new one is complete.
// Every write is checked, since a write cut short (a full disk, a size limit) must
// not pass for a complete file. What a killed write left beside the target goes
// first. Returns the system's reason on failure.
QString gravaSubstituindo(const QString& caminho, const QByteArray& bytes) {
    const QFileInfo info(caminho);
    // Runs before this write creates its own temporary, which would otherwise match the cleanup
    // too.
    RemoveTempSiblings(info.absolutePath(), info.fileName());
    const QString nomeTemporario = TempSiblingName(caminho);
    const QByteArray temporario = QFile::encodeName(nomeTemporario);
    // O_EXCL makes the open fail if the name already exists instead of writing into that file;
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    auto falha = [&] {
        // errno is turned into text first, because close and unlink may overwrite it.
        const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        ::unlink(temporario.constData());
        return motivo;
    };
    const char* p = bytes.constData();
    qsizetype resta = bytes.size();
    // One write may take only part of the bytes: if 600 of 1000 go, p advances by 600 and resta
    // becomes 400 for the next turn. An interrupted call is simply repeated.
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(resta));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the message.
            if (n == 0) errno = EIO;
            return falha();
        }
        p += n;
        resta -= n;
    }
    // close can still report a delayed write error. falha is not used here because it would close
    // the descriptor a second time.
    if (::close(fd) != 0) {
        const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(temporario.constData());
        return motivo;
    }
    std::error_code erro;
    // Tells the two failures apart. In both the reason is returned, so GravaRecibo raises even
    // when the new receipt is already in place.
    bool renomeado = false;
    if (!ReplaceFileSynced(nomeTemporario, caminho, erro, renomeado)) {
        // Renamed but not synced: the receipt is in place, its temporary name gone.
        if (!renomeado) ::unlink(temporario.constData());
        return QString::fromLocal8Bit(erro.message().c_str());
    }
    // An empty text means success; GravaRecibo tests exactly that.
    return QString();
}

} // namespace

QString EnderecoPortalRecibo() {
    QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
    // A key that is present but blank counts as absent after trimming and gives the default.
    const QString valor = ini.value(QStringLiteral("Parametros/EnderecoPortal")).toString().trimmed();
    return valor.isEmpty() ? EnderecoPortalPadrao : valor;
}

QString ArquivoRecibo() {
    return Pastas::DirExe() + QStringLiteral("RECIBO.RCB");
}

QByteArray MontaRecibo(const QList<TDocumentoEntrega>& Documentos, const QString& Referencia,
                       QSqlDatabase Banco, const TPassoProgresso& Passo, int Valor) {
    QStringList linhas;
    linhas << QStringLiteral("MÊS DE REFERÊNCIA: ") + Referencia;
    // The columns start at 0, 13 and 48 and the line is 67 wide, as is the rule below: 12 + 1 + 34
    // + 1 + 19. Padding counts characters and is done before the encoding.
    linhas << QStringLiteral("INSCRIÇÃO    DOCUMENTO").leftJustified(48, QLatin1Char(' ')) +
                  QStringLiteral("TIPO").leftJustified(19, QLatin1Char(' '));
    linhas << QString(12, QLatin1Char('-')) + QLatin1Char(' ') + QString(34, QLatin1Char('-')) +
                  QLatin1Char(' ') + QString(19, QLatin1Char('-'));
    for (const TDocumentoEntrega& d : Documentos) {
        Entrada e;
        if (entradaDe(d, Referencia, Banco, e)) {
            QString controle;
            e.controle(e.inscricao, Referencia, Banco, controle);
            // The registration itself is not padded: with 12 characters, the 36 of the document
            // column end at 48, where TIPO starts.
            linhas << e.inscricao + (QLatin1Char(' ') + e.documento).leftJustified(36, QLatin1Char(' ')) +
                          textoApresentacao(e.apresentacao);
            linhas << QStringLiteral("     Controle: ") + controle;
        }
        // Outside the test above, so the progress also advances for a document that writes
        // nothing.
        if (Passo) Passo(Valor);
    }
    linhas << QString();
    linhas << QStringLiteral("Confirmamos o recebimento do arquivo acima. A validação dos dados");
    linhas << QStringLiteral("será enviada para o e-mail informado à Secretaria da Tesmaria");
    linhas << QString();
    linhas << QStringLiteral("O recibo definitivo deverá ser obtido por meio da internet,");
    linhas << QStringLiteral("no endereço ") + EnderecoPortalRecibo();
    linhas << QString();

    QByteArray bytes;
    for (const QString& l : linhas)
        bytes += Cp1252::encode(l) + QByteArrayLiteral("\r\n");
    return bytes;
}

void GravaRecibo(const QList<TDocumentoEntrega>& Documentos, const QString& Referencia, QSqlDatabase Banco,
                 const TPassoProgresso& Passo, int Valor, const QString& Arquivo) {
    const QString caminho = Arquivo.isEmpty() ? ArquivoRecibo() : Arquivo;
    // Must come before the file is touched, since this call can raise.
    const QByteArray bytes = MontaRecibo(Documentos, Referencia, Banco, Passo, Valor);
    const QString erro = gravaSubstituindo(caminho, bytes);
    if (!erro.isEmpty())
        throw ErroRegra(
            QStringLiteral("Não foi possível gravar o recibo %1.").arg(QDir::toNativeSeparators(caminho)) +
            QLatin1Char('\r') + erro);
}
