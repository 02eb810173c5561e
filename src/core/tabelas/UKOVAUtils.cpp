/*
 * Copies, restores and loads the program's data, either as folders of files or as rows of the
 * tables listed in a shared catalogue. Filters and lookups carry ":rtv" references:
 * MontaParametros lays the values out in a fixed order, and substitui turns the references into
 * "?" marks with the values to bind. A folder copy is built beside the target and swapped in, and
 * LimpaSobrasCopia puts right a swap that stopped half-way. Table copies and restores attach the
 * second database to one connection and write inside one transaction. Load lines are decoded by a
 * layout string and inserted one at a time.
 */
#include "UKOVAUtils.h"

#include "Banco.h"
#include "Erros.h"
#include "Pastas.h"
#include "Schema.h"
#include "UTabelas.h"
#include "zarGbls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

#include <cstdio>
#include <fcntl.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

const QString kCR = QStringLiteral("\r");
const QString kProblemasSQL = QStringLiteral("Problemas com a instrução SQL: ");

// Pads on the left with zeros to two digits: 6 gives "06". MontaParametros needs this so that year
// and month join into text of constant width, which sorts in date order.
QString doisDigitos(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// ------------------------------------------------------------------ parameters

QString semAspas(const QString& s) {
    // The size test keeps a lone quote mark from counting as both the opening and the closing one.
    // Only one pair is taken off, so "" in quotes becomes an empty text.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        return s.mid(1, s.size() - 2);
    return s;
}

// Tells the list parameter from the single values by its stored type. Both substitui and the load
// lines branch on this, so a list has to be stored in the QVariant as a QStringList, not as a
// QVariantList.
bool ehLista(const QVariant& v) {
    return v.metaType().id() == QMetaType::QStringList;
}

// Decides where a ":NAME" reference ends in substitui: at the first character that is not a
// letter, a digit or an underscore.
bool ehIdentificador(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Replaces the ":rtv" + digit references (and, when campos is given, the ":FIELD"
// references of decoded load fields) by "?" and collects their values. A list
// parameter whose index has an entry in subconsultas is replaced by that program-
// written subquery instead of one "?" per item.
// With campos given (a load line's lookups), every other ":NAME" is a placeholder
// that nothing can bind: it is listed in semValor so that the caller refuses the
// statement rather than hand SQLite a placeholder with no value. The field names
// bound are listed in referidos.
struct Substituicao {
    // Values for ":rtv0" to ":rtv9", by position. Left null, no such reference is resolved.
    const TParametros* parametros = nullptr;
    // Names are compared without regard to case and the first match wins. Null means a plain
    // filter, where an unknown ":" is simply copied.
    const QList<std::pair<QString, QVariant>>* campos = nullptr;
    // Keyed by parameter index. An entry takes precedence over the parameter's own value, but the
    // index must still exist in parametros for it to be used.
    const QHash<int, TFiltroSQL>* subconsultas = nullptr;
    // Receives the name as spelled in campos, not as written in the statement, so the caller can
    // compare it exactly with its own field names. A field used twice is listed twice.
    QStringList* referidos = nullptr;
    // Receives the names with their leading colon, ready for a message. The text of the reference
    // stays in the statement.
    QStringList* semValor = nullptr;
};

// Walks the text once, from left to right, building the statement and its values together. Each
// "?" is written at the moment its value is appended, so marks and values stay in the same order;
// a new branch has to keep that pairing. Text brought in by a value or a subquery is not scanned
// again.
void substitui(const QString& texto, const Substituicao& s, TFiltroSQL& r) {
    r.SQL.clear();
    r.Valores.clear();
    int i = 0;
    const int n = texto.size();
    while (i < n) {
        const QChar c = texto[i];
        // A colon inside a literal, as in a time, must not be read as a reference. A doubled quote
        // inside a literal needs no case of its own: 'a''b' is copied as two literals side by
        // side. A literal with no closing quote runs to the end of the text.
        if (c == QLatin1Char('\'')) { // literals are copied untouched
            const int fim = texto.indexOf(QLatin1Char('\''), i + 1);
            const int ate = fim < 0 ? n : fim + 1;
            r.SQL += texto.mid(i, ate - i);
            i = ate;
            continue;
        }
        if (c != QLatin1Char(':')) {
            r.SQL += c;
            ++i;
            continue;
        }
        // ":rtv" + one digit
        if (i + 4 < n && texto.mid(i + 1, 3).compare(QLatin1String("rtv"), Qt::CaseInsensitive) == 0 &&
            texto[i + 4].isDigit()) {
            // Only one digit is read, so parameters beyond index 9 cannot be named. An index with
            // no parameter falls through: with campos it is then looked up as a field name, and
            // without campos the colon is copied as it stands.
            const int indice = texto[i + 4].digitValue();
            if (s.parametros && indice < s.parametros->size()) {
                const QVariant& v = s.parametros->at(indice);
                if (s.subconsultas && s.subconsultas->contains(indice)) {
                    const TFiltroSQL& sub = s.subconsultas->value(indice);
                    r.SQL += sub.SQL;
                    r.Valores += sub.Valores;
                } else if (ehLista(v)) {
                    QStringList marcas;
                    // Each item gets its own mark: a list of three gives "?, ?, ?" and three
                    // values, to stand inside an "in (...)". An empty list writes nothing between
                    // the parentheses.
                    for (const QString& item : v.toStringList()) {
                        marcas << QStringLiteral("?");
                        r.Valores << semAspas(item);
                    }
                    r.SQL += marcas.join(QStringLiteral(", "));
                } else {
                    r.SQL += QLatin1Char('?');
                    r.Valores << v;
                }
                // Five characters are consumed: the colon, "rtv" and the digit.
                i += 5;
                continue;
            }
        }
        // Reached also by an ":rtv" reference whose index has no parameter, which then counts as
        // an ordinary name and ends up in semValor unless a field is called that.
        if (s.campos) {
            int fim = i + 1;
            while (fim < n && ehIdentificador(texto[fim]))
                ++fim;
            const QString nome = texto.mid(i + 1, fim - i - 1);
            bool achou = false;
            for (const auto& [campo, valor] : *s.campos) {
                if (campo.compare(nome, Qt::CaseInsensitive) == 0) {
                    r.SQL += QLatin1Char('?');
                    r.Valores << valor;
                    if (s.referidos) *s.referidos << campo;
                    achou = true;
                    break;
                }
            }
            if (achou) {
                i = fim;
                continue;
            }
            // The whole reference is copied at once, so its letters are not scanned again. A colon
            // with no name after it is not a reference and goes on as an ordinary character.
            if (!nome.isEmpty() && s.semValor) {
                *s.semValor << QLatin1Char(':') + nome;
                r.SQL += texto.mid(i, fim - i);
                i = fim;
                continue;
            }
        }
        r.SQL += c;
        ++i;
    }
}

// The statement with its values written in, for messages and logs only.
QString comValores(const QString& sql, const QVariantList& valores) {
    // Pairs marks with values by position, just as binding does. It is not meant to be executed: a
    // mark with no value left stays as "?", and numbers are written bare.
    QString r;
    int v = 0;
    bool literal = false;
    for (QChar c : sql) {
        // Keeps track of being inside a literal, where a "?" is plain text and takes no value. A
        // doubled quote flips the flag twice and so leaves it as it was.
        if (c == QLatin1Char('\'')) literal = !literal;
        if (c != QLatin1Char('?') || literal || v >= valores.size()) {
            r += c;
            continue;
        }
        const QVariant& x = valores[v++];
        // Tested before the type, because a null QVariant can still have the text type; the blank
        // load fields are of that kind and must show as NULL, not as ''.
        if (x.isNull())
            r += QStringLiteral("NULL");
        else if (x.metaType().id() == QMetaType::QString || x.metaType().id() == QMetaType::QDate)
            r += QLatin1Char('\'') + x.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
                 QLatin1Char('\'');
        else
            r += x.toString();
    }
    return r;
}

QString aspas(const QString& nome) {
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

// Quotes each name and joins them with commas. The prefix goes before the opening quote, so it can
// carry a qualifier such as a table name and its dot. An empty list gives an empty text.
QString listaColunas(const QStringList& colunas, const QString& prefixo = QString()) {
    QStringList r;
    for (const QString& c : colunas)
        r << prefixo + aspas(c);
    return r.join(QStringLiteral(", "));
}

// ------------------------------------------------------------------ connections

// A connection of its own for one bulk operation, closed with what was kept for it
// on exit; a file that cannot be opened is a failure.
class ConexaoAvulsa {
public:
    // Opens for writing and throws at once when that fails, so a constructed object has an open
    // connection and its users need not test for it.
    explicit ConexaoAvulsa(const QString& arquivo) : m_conexao(arquivo, ConexaoPropria::Escrita) {
        if (!m_conexao.aberta())
            throw ErroBanco(QStringLiteral("Não foi possível abrir o banco de dados %1: %2")
                                .arg(QDir::toNativeSeparators(arquivo), m_conexao.erro().text()),
                            m_conexao.erro());
    }
    QSqlDatabase db() const { return m_conexao.db(); }

private:
    ConexaoPropria m_conexao;
};

// Attaches another database file for the life of the object. Declared before the
// Transacao that uses it, so the transaction ends before the file is detached.
class Anexo {
public:
    // The file name is bound as a value, so quotes or accents in a path need no escaping. The
    // schema name is written into the statement as text and is a constant at each call in this
    // code.
    Anexo(QSqlDatabase db, const QString& arquivo, const QString& esquema) : m_db(db), m_esquema(esquema) {
        executa(m_db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(esquema), {arquivo});
    }
    ~Anexo() {
        // The result is ignored on purpose: a destructor that runs while an exception is
        // travelling must not raise another.
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("DETACH DATABASE %1").arg(m_esquema));
    }
    // A second object for the same schema would detach it twice, the first time while the other
    // still relies on it.
    Anexo(const Anexo&) = delete;
    Anexo& operator=(const Anexo&) = delete;

private:
    QSqlDatabase m_db;
    QString m_esquema;
};

QStringList colunasDe(QSqlDatabase db, const QString& esquema, const QString& tabela) {
    QStringList r;
    QSqlQuery q = executa(db, QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {tabela, esquema});
    while (q.next())
        r << q.value(0).toString();
    return r;
}

// The destination's columns, in its order, that the source also has.
QStringList colunasComuns(QSqlDatabase db, const QString& destino, const QString& origem,
                          const QString& tabela) {
    // Read once, before the loop over the destination's columns. The comparison ignores case, as
    // SQLite does for column names, and the result keeps the destination's spelling.
    const QStringList naOrigem = colunasDe(db, origem, tabela);
    QStringList r;
    for (const QString& c : colunasDe(db, destino, tabela))
        if (naOrigem.contains(c, Qt::CaseInsensitive)) r << c;
    return r;
}

// An empty callback is allowed and means that no progress is wanted. The callback may throw
// Abortar, so each call is a point where the work can stop.
void passo(const TPassoProgresso& progresso, int valor) {
    if (progresso) progresso(valor);
}

bool mesmoArquivo(const QString& a, const QString& b) {
    // Canonical paths resolve links and "..", so two spellings of one file compare equal. The path
    // of a file that does not exist is empty; without the test for that, two missing files would
    // count as the same one.
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// ------------------------------------------------------------------ file copies

bool ehBancoSQLite(const QString& caminho) {
    // Judged by the content, not by the extension. A file that cannot be opened counts as an
    // ordinary one, and the plain copy then reports the failure.
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // The length is given because the header ends in a zero byte that belongs to it. A file
    // shorter than 16 bytes gives a shorter array and compares unequal.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

const QStringList& sufixosCompanheiros() {
    // The names SQLite forms by adding to the database's full file name, so "dados.db" has
    // "dados.db-wal" beside it.
    static const QStringList s{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return s;
}

// Lets SQLite write the copy instead of copying bytes: VACUUM INTO reads one consistent state,
// including what still sits only in the write-ahead log, and gives a single compact file. A plain
// byte copy could miss those pages or catch a write half done.
void copiaBanco(const QString& origem, const QString& destino) {
    // VACUUM INTO refuses a target that already holds data, so the name must be a fresh one. It
    // stands beside the destination so that the later rename stays on one file system.
    // ehSobraDeCopia recognises this pattern; change both together.
    const QString temporario =
        destino + QStringLiteral(".copia-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        // Lives only inside the try block, so the connection is closed before the journals are
        // removed and the file is renamed.
        ConexaoAvulsa c(origem);
        executa(c.db(), QStringLiteral("VACUUM INTO ?"), {temporario});
    } catch (...) {
        QFile::remove(temporario);
        throw;
    }
    // A stale journal beside the target would be replayed into the new file.
    for (const QString& s : sufixosCompanheiros())
        QFile::remove(destino + s);
    std::error_code erro;
    bool renomeado = false;
    if (!ReplaceFileSynced(temporario, destino, erro, renomeado)) {
        // Renamed but not synced: the copy is in place, the temporary name is gone.
        if (!renomeado) QFile::remove(temporario);
        throw ErroRegra(QString::fromStdString(erro.message()));
    }
}

// The copy goes to a temporary name beside the target and is renamed over it, so a
// copy that fails part-way (a full disk) leaves the earlier copy whole.
void copiaArquivo(const QString& origem, const QString& destino) {
    // Writing to another name also protects the earlier folder during a folder copy: ReplicaPasta
    // fills the new folder with hard links, and writing straight into one would change the same
    // file in the old folder. The rename replaces only the name. The suffix is one that
    // ehSobraDeCopia looks for.
    const QString temporario = destino + QStringLiteral(".kova-tmp");
    std::error_code erro;
    std::filesystem::copy_file(QFile::encodeName(origem).toStdString(),
                               QFile::encodeName(temporario).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, erro);
    bool renomeado = false;
    // Skipped when the copy itself failed, so a partial file does not take the target's name. In
    // that case renomeado is still false and the temporary file is removed below.
    if (!erro) ReplaceFileSynced(temporario, destino, erro, renomeado);
    if (erro) {
        // Renamed but not synced: the copy is in place, the temporary name is gone.
        if (!renomeado) QFile::remove(temporario);
        throw ErroRegra(QString::fromStdString(erro.message()));
    }
}

// ------------------------------------------------------------------ load lines

[[noreturn]] void recusaLinha(const QString& motivo) {
    // For faults in the line itself, before there is a statement to show; the SQL error it carries
    // is empty. InsereLinhaCarga recognises its own refusals by the bracketed prefix, so the text
    // here and the test there must agree.
    throw ErroBanco(QStringLiteral("[KOVA-ERR004]") + kCR + motivo, QSqlError());
}

// The same refusal with the statement shown between the prefix and the reason. When SQLite
// reported the failure, its error is passed on, so the caller can still examine it.
[[noreturn]] void recusaInstrucao(const QString& texto, const QString& motivo,
                                  const QSqlError& erro = QSqlError()) {
    throw ErroBanco(QStringLiteral("[KOVA-ERR004]") + kCR + kProblemasSQL + texto + kCR + motivo, erro);
}

// Accepts only ASCII digits, where QChar's own digit test would also let in those of other
// scripts. An empty text is refused, which makes a lone "-" an invalid number in a load line.
bool soDigitos(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

// ====================================================================== parameters

void MontaParametros(int Sequencia, const QStringList& Lista, const QString& Referencia,
                     TParametros& Parametros) {
    // Built in a local list and assigned at the end, so the caller's parameters stay as they were
    // if a date calculation throws. The positions are what ":rtv" refers to: 0 the sequence, 1 the
    // registrations, 2 the reference, 3 and 4 its first and last day, 5 year and month.
    TParametros r;
    r << Sequencia;
    QStringList inscricoes;
    for (const QString& item : Lista)
        inscricoes << semAspas(item);
    // The explicit QVariant keeps the list as one element, at index 1. Appended as separate items,
    // it would shift the parameters that follow.
    r << QVariant(inscricoes);
    // Without a reference only parameters 0 and 1 exist, so a filter that names ":rtv2" or above
    // keeps its reference unreplaced.
    if (!Referencia.isEmpty()) {
        // Restores a leading zero of the month: "6/2007" becomes "06/2007". A text of seven
        // characters or more is left alone.
        const QString ref = Referencia.rightJustified(7, QLatin1Char('0'));
        const QDate inicio = CalculaInicioReferencia(ref);
        r << ref;
        r << inicio.toString(Qt::ISODate);
        r << CalculaFimReferencia(ref).toString(Qt::ISODate);
        // Year and month without a separator: a start in June 2007 gives "200706". Unlike
        // "06/2007", this form can be compared as text to find what comes before or after.
        r << QString::number(inicio.year()) + doisDigitos(inicio.month());
    }
    Parametros = r;
}

// The registration becomes a list of one, so it takes the same position and loses its surrounding
// quotes in the same way. A load line can use that list for a single field, since it holds exactly
// one item.
void MontaParametrosInscricao(int Sequencia, const QString& Inscricao, const QString& Referencia,
                              TParametros& Parametros) {
    MontaParametros(Sequencia, QStringList{Inscricao}, Referencia, Parametros);
}

// Resolves only the ":rtv" references; a colon that starts anything else is copied. A list is
// written out as one mark per item, because no subquery is given to stand in for it.
void SubstituiParametros(const QString& Filtro, const TParametros& Parametros, TFiltroSQL& Resultado) {
    Substituicao s;
    s.parametros = &Parametros;
    substitui(Filtro, s, Resultado);
}

// ====================================================================== file copies

namespace {

// The folder being built. It also holds the earlier folder for a moment after a one-step swap.
const QString kSufixoNova = QStringLiteral(".kova-nova");
// The earlier folder, set aside between the two renames when the names cannot be swapped in one
// step.
const QString kSufixoVelha = QStringLiteral(".kova-velha");

// Names the copies give their temporary files inside the target folder: a copy
// killed part-way left one of these behind, as large as the file it copied.
bool ehSobraDeCopia(const QString& nome) {
    // Matched only at the end of the name, and the second form demands a complete UUID, so a
    // user's file that merely contains ".copia-" is not taken for a leftover and deleted.
    static const QRegularExpression sobra(QStringLiteral(
        "(\\.kova-tmp|\\.copia-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})$"));
    return sobra.match(nome).hasMatch();
}

// Copies the entries into `destino`; failures name the file as it will stand in `mostrado`.
void CopiaEntradas(const QFileInfoList& entradas, const QString& destino, const QString& mostrado,
                   const TPassoProgresso& Progresso, int Valor) {
    // Collected before the loop because the companions can only be judged once the databases are
    // known. They must not be copied: VACUUM INTO has already brought in what the log held, and an
    // old log beside the new file would not belong to it.
    QStringList bancos;
    for (const QFileInfo& e : entradas)
        if (e.isFile() && ehBancoSQLite(e.absoluteFilePath())) bancos << e.fileName();

    for (const QFileInfo& e : entradas) {
        // Subfolders are not copied, yet they count for the progress below.
        if (e.isFile()) {
            // The name must be a database's name plus one of the suffixes. With "dados.db" in the
            // folder, "dados.db-wal" is skipped; a "notas-wal" with no database "notas" is copied
            // as an ordinary file.
            bool companheiro = false;
            for (const QString& s : sufixosCompanheiros())
                if (e.fileName().endsWith(s) && bancos.contains(e.fileName().chopped(s.size())))
                    companheiro = true;
            if (!companheiro) {
                const QString alvo = destino + e.fileName();
                try {
                    if (bancos.contains(e.fileName()))
                        copiaBanco(e.absoluteFilePath(), alvo);
                    else
                        copiaArquivo(e.absoluteFilePath(), alvo);
                } catch (const std::exception& ex) {
                    // Shows the final folder rather than the one written to, since the user does
                    // not know the temporary folder and it is gone by the time the message is
                    // read.
                    throw ErroRegra(QStringLiteral("Não foi possível copiar o arquivo %1 para %2.")
                                        .arg(QDir::toNativeSeparators(e.absoluteFilePath()),
                                             QDir::toNativeSeparators(mostrado + e.fileName())) +
                                    kCR + textoExcecao(ex));
                }
            }
        }
        // Outside the inner try, so an Abortar thrown by the callback is not turned into a copy
        // failure. It is called once per entry, skipped ones included, so the total equals the
        // number of entries.
        passo(Progresso, Valor);
    }
}

} // namespace

// What an interrupted copy into `alvo` left behind is cleared; a swap that
// stopped half-way is undone, so the folder is the whole earlier one.
void LimpaSobrasCopia(const QString& alvo) {
    const QString nova = alvo + kSufixoNova;
    const QString velha = alvo + kSufixoVelha;
    // Must come first. With the target missing, the process stopped between the two renames and
    // this is the only whole earlier folder; it gets its name back before anything is deleted.
    if (!QFileInfo::exists(alvo) && QFileInfo(velha).isDir()) QDir().rename(velha, alvo);
    if (QFileInfo(nova).isDir()) QDir(nova).removeRecursively();
    // The set-aside folder is deleted only when the target stands. If the rename above failed, it
    // is still the only earlier copy and stays.
    if (QFileInfo(alvo).isDir() && QFileInfo(velha).isDir()) QDir(velha).removeRecursively();
    if (!QFileInfo(alvo).isDir()) return;
    for (const QFileInfo& e : QDir(alvo).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (ehSobraDeCopia(e.fileName())) QFile::remove(e.absoluteFilePath());
}

// The target's present contents, files and folders, repeated in `nova` by hard
// links (a byte copy where links are refused): the new folder starts as the old.
void ReplicaPasta(const QString& de, const QString& para) {
    // Calls itself for subfolders, so the whole tree is repeated. Hard links cost no space and no
    // copying time, however large the files, and removing the new folder after a failure only
    // drops the extra names.
    if (!QDir().mkpath(para))
        throw ErroRegra(
            QStringLiteral("A pasta %1 não pôde ser criada.").arg(QDir::toNativeSeparators(para)));
    QFile::setPermissions(para, QFile::permissions(de));
    for (const QFileInfo& e :
         QDir(de).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString destino = comBarra(para) + e.fileName();
        if (ehSobraDeCopia(e.fileName())) continue;
        std::error_code erro;
        // Asked before isDir, which follows links: a link to a folder would otherwise be entered
        // and its contents repeated here instead of the link.
        if (e.isSymLink()) {
            std::filesystem::copy_symlink(e.absoluteFilePath().toStdString(), destino.toStdString(), erro);
        } else if (e.isDir()) {
            ReplicaPasta(e.absoluteFilePath(), destino);
            continue;
        } else {
            std::filesystem::create_hard_link(e.absoluteFilePath().toStdString(), destino.toStdString(),
                                              erro);
            // Links can be refused, for example on a file system that has none. The error is
            // cleared first, so that what is tested below is the outcome of the byte copy alone.
            if (erro) {
                erro.clear();
                std::filesystem::copy_file(e.absoluteFilePath().toStdString(), destino.toStdString(), erro);
            }
        }
        if (erro)
            throw ErroRegra(
                QStringLiteral("Não foi possível copiar o arquivo %1 para %2.")
                    .arg(QDir::toNativeSeparators(e.absoluteFilePath()), QDir::toNativeSeparators(destino)) +
                kCR + QString::fromStdString(erro.message()));
    }
}

// Puts the finished folder `nova` in place of `alvo` in one step where the file
// system can swap two names, else in two renames that LimpaSobrasCopia can undo.
void TrocaPastas(const QString& nova, const QString& alvo) {
    const QByteArray de = QFile::encodeName(nova);
    const QByteArray para = QFile::encodeName(alvo);
    // RENAME_EXCHANGE swaps the two names atomically, so at no moment is the target missing.
    // Whatever the reason for a refusal, the two renames below are tried next.
    if (::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, para.constData(), RENAME_EXCHANGE) == 0) {
        QDir(nova).removeRecursively(); // now the earlier folder
        return;
    }
    const QString velha = alvo + kSufixoVelha;
    // If the first rename fails, the target was never moved; if the second fails, the target is
    // missing and the old folder stands under its other name. LimpaSobrasCopia handles both, and
    // also removes the new folder.
    if (!QDir().rename(alvo, velha) || !QDir().rename(nova, alvo)) {
        LimpaSobrasCopia(alvo);
        throw ErroRegra(
            QStringLiteral("Não foi possível substituir a pasta %1.").arg(QDir::toNativeSeparators(alvo)));
    }
    QDir(velha).removeRecursively();
}

// Only forms the name; nothing is created or checked. The name is right only if the path has no
// trailing slash, since the suffix is joined directly to it.
QString PastaNovaCopia(const QString& alvo) {
    return alvo + kSufixoNova;
}

// Replaces the target's files by those of the source and keeps what exists only in the target,
// because the new folder starts from its contents. Progresso is called with Valor once per source
// entry. It can end the copy by throwing: before the swap, the target is still untouched.
void CopiaArquivosPasta(const QString& Origem, const QString& Destino, const TPassoProgresso& Progresso,
                        int Valor) {
    QString pasta = Origem;
    // The source may come as a folder followed by a "*.*" pattern. Only the pattern is cut off;
    // the listing below already takes in every entry.
    if (pasta.endsWith(QLatin1String("*.*"))) pasta.chop(3);
    const QDir origem(pasta);
    const QFileInfoList entradas = origem.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);

    // The target (a link to a folder is followed: the folder it names is replaced).
    QString alvo = QDir::cleanPath(QDir(Destino).absolutePath());
    if (QFileInfo(alvo).isSymLink()) alvo = QFileInfo(alvo).canonicalFilePath();
    // Runs before the target is examined, because it may bring back a folder that an interrupted
    // swap left under the other name. Tested earlier, the target would seem not to exist.
    LimpaSobrasCopia(alvo);
    if (!QFileInfo(alvo).isDir()) {
        // No folder to swap: each copy reports its own failure.
        CopiaEntradas(entradas, comBarra(Destino), comBarra(Destino), Progresso, Valor);
        return;
    }

    // The new folder is built beside the target from its present contents and
    // the copies, then put in its place: a copy stopped at any moment leaves the
    // target all old or all new.
    const QString nova = alvo + kSufixoNova;
    try {
        ReplicaPasta(alvo, nova);
        CopiaEntradas(entradas, comBarra(nova), comBarra(alvo), Progresso, Valor);
        TrocaPastas(nova, alvo);
    } catch (...) {
        LimpaSobrasCopia(alvo);
        throw;
    }
}

// ====================================================================== copy by taxpayer

void CopiaTabelasContribuintes(const QString& Origem, const QString& Destino,
                               const QList<QStringList>& Listas, const QString& Referencia, int Filtro,
                               int Modo, const TPassoProgresso& Progresso, int Valor) {
    if (Listas.size() != 3)
        throw ErroRegra(QStringLiteral("A lista de nrInscEst deve conter valores para DIA, DS e RURAL."));
    // One set per list, alike except for the registrations at index 1. The reference may be empty,
    // and then the sets have only two parameters.
    std::array<TParametros, 3> parametros;
    for (int k = 0; k < 3; ++k)
        MontaParametros(0, Listas[k], Referencia, parametros[k]);

    const QString arquivoOrigem = Banco::arquivo(Origem);
    const QString arquivoDestino = Banco::arquivo(Destino);
    if (!QFileInfo::exists(arquivoOrigem))
        throw ErroRegra(
            QStringLiteral("O banco de dados %1 não existe.").arg(QDir::toNativeSeparators(arquivoOrigem)));
    if (!QDir(Destino).exists())
        throw ErroRegra(QStringLiteral("A pasta %1 não existe.").arg(QDir::toNativeSeparators(Destino)));
    // Tested before a connection opens. With one file on both sides, the DELETE of each
    // destination table would erase the very rows about to be copied.
    if (mesmoArquivo(arquivoOrigem, arquivoDestino))
        throw ErroRegra(QStringLiteral("A origem e o destino da cópia são o mesmo banco de dados."));

    const QList<TInfoTable>& catalogo = CatalogoTabelas();
    // Filter 1 takes the condition for every reference; other values take the one bound to a
    // reference. Filter 0 never gets as far as using it, because refiltrada turns it away.
    auto filtroEscolhido = [&](const TInfoTable& t) -> const QString& {
        return Filtro == 1 ? t.FiltroTodos : t.FiltroReferencia;
    };
    // Splits the tables of the mode between the two passes: those with a condition wait for the
    // fill pass, the others are copied whole. Both passes ask this same question, so no table
    // falls in both or in neither.
    auto refiltrada = [&](const TInfoTable& t) {
        return NoModo(t, Modo) && Filtro != 0 && !filtroEscolhido(t).isEmpty();
    };

    // Origin as the main database: the filters' own subqueries (LIMMRESC) read it.
    ConexaoAvulsa conexao(arquivoOrigem);
    QSqlDatabase db = conexao.db();
    // A destination that does not exist yet is built under a temporary name beside it
    // and renamed into place once complete. It needs no rollback journal (a failure
    // or a crash leaves only the temporary file, and no destination, as before the
    // call), which spares the journal's writes and waits on large copies.
    const bool novo = !QFileInfo::exists(arquivoDestino);
    // Declared before the attachment and so destroyed after it: the file is detached before it is
    // deleted. For a destination that already existed, ativo is false and the file is never
    // removed.
    struct Descarte {
        QString arquivo;
        bool ativo;
        ~Descarte() {
            if (ativo) QFile::remove(arquivo);
        }
    } descarte{novo ? arquivoDestino + QStringLiteral(".novo-") +
                          QUuid::createUuid().toString(QUuid::WithoutBraces)
                    : arquivoDestino,
               novo};
    std::optional<Anexo> anexo;
    anexo.emplace(db, descarte.arquivo, QStringLiteral("destino"));
    // Only for a new file. An existing destination keeps its journal, since a failure there has to
    // be rolled back. It is set before the transaction opens, because SQLite does not change the
    // journal mode inside one.
    if (novo) executa(db, QStringLiteral("PRAGMA destino.journal_mode = OFF"));

    // Lives in the connection's temporary schema and disappears with it, so neither database file
    // is touched. The key starts with LISTA, so the subquery finds a list's rows directly.
    executa(db, QStringLiteral(
                    "CREATE TEMP TABLE kova_inscricoes (LISTA INTEGER NOT NULL, INSCRICAO TEXT NOT NULL, "
                    "PRIMARY KEY (LISTA, INSCRICAO)) WITHOUT ROWID"));
    // Each distinct list goes once into the temporary table, as one bound JSON array.
    QHash<int, TFiltroSQL> subconsultas[3];
    std::array<QSet<QString>, 3> conjuntos;
    for (int k = 0; k < 3; ++k) {
        const QStringList l = parametros[k][1].toStringList();
        // Compared as sets, so order and repeated items do not matter. For lists {A,B}, {B,A} and
        // {C}, the ids come out as 0, 0 and 2, and only lists 0 and 2 are stored.
        conjuntos[k] = QSet<QString>(l.cbegin(), l.cend());
        int id = k;
        for (int j = 0; j < k; ++j)
            if (conjuntos[j] == conjuntos[k]) {
                id = j;
                break;
            }
        if (id == k && !l.isEmpty())
            executa(db,
                    QStringLiteral("INSERT OR IGNORE INTO temp.kova_inscricoes (LISTA, INSCRICAO) "
                                   "SELECT ?, value FROM json_each(?)"),
                    {k, QString::fromUtf8(
                            QJsonDocument(QJsonArray::fromStringList(l)).toJson(QJsonDocument::Compact))});
        // Index 1 is where MontaParametros puts the registrations. One bound id replaces one mark
        // per registration, so the statement stays short and clear of SQLite's limit on bound
        // values even with many thousands of taxpayers.
        subconsultas[k].insert(
            1, {QStringLiteral("select INSCRICAO from temp.kova_inscricoes where LISTA = ?"), {id}});
    }

    QString instrucao;
    QVariantList valores;
    // Records the statement before running it, so that the handler at the end can show the one
    // that failed with its values.
    auto roda = [&](const QString& sql, const QVariantList& v = {}) {
        instrucao = sql;
        valores = v;
        executa(db, sql, v);
    };
    // When the filter keeps every row (a backup of every taxpayer), the table goes over
    // with a plain "SELECT *", which SQLite copies record by record without decoding.
    auto copia = [&](const TInfoTable& t, const TFiltroSQL* filtro) {
        const QString nome = aspas(t.Nome);
        const QStringList noDestino = colunasDe(db, QStringLiteral("destino"), t.Nome);
        const QStringList naOrigem = colunasDe(db, QStringLiteral("main"), t.Nome);
        bool todas = !filtro;
        if (filtro) {
            auto conta = [&](const QString& sql, const QVariantList& v) {
                instrucao = sql;
                valores = v;
                return valorUnico(db, sql, v).toLongLong();
            };
            // Two counts decide whether the condition excludes anything. Rows for which it gives
            // NULL are not counted as kept, just as WHERE would drop them, so equal counts mean
            // that leaving the condition out changes nothing.
            const qint64 total = conta(QStringLiteral("SELECT count(*) FROM main.%1").arg(nome), {});
            todas = conta(QStringLiteral("SELECT count(*) FROM main.%1 WHERE %2").arg(nome, filtro->SQL),
                          filtro->Valores) == total;
        }
        // "SELECT *" matches columns by position, so names and order must be identical. Otherwise
        // the columns that both sides have are listed by name, and those only in the destination
        // take their defaults.
        if (todas && noDestino == naOrigem) {
            roda(QStringLiteral("INSERT INTO destino.%1 SELECT * FROM main.%1").arg(nome));
            return;
        }
        QStringList comuns;
        for (const QString& c : noDestino)
            if (naOrigem.contains(c, Qt::CaseInsensitive)) comuns << c;
        const QString colunas = listaColunas(comuns);
        QString sql = QStringLiteral("INSERT INTO destino.%1 (%2) SELECT %2 FROM main.%1").arg(nome, colunas);
        if (!todas) sql += QStringLiteral(" WHERE ") + filtro->SQL;
        roda(sql, todas ? QVariantList() : filtro->Valores);
    };

    try {
        Transacao t(db);
        // Creates the tables of the mode that the destination lacks, with their indexes, from the
        // program's schema. It precedes the other passes, whose DELETE and INSERT need the tables
        // to exist.
        for (const TInfoTable& linha : catalogo) {
            if (!NoModo(linha, Modo) || Banco::existeTabela(db, linha.Nome, QStringLiteral("destino")))
                continue;
            const TableDef& def = Schema::require(linha.Nome);
            roda(def.createSql(QStringLiteral("destino")));
            for (const QString& sql : def.indexSql(QStringLiteral("destino")))
                roda(sql);
        }
        // Copy pass: the tables of the mode that keep every row.
        for (const TInfoTable& linha : catalogo) {
            if (NoModo(linha, Modo) && !refiltrada(linha)) {
                // Earlier rows are removed, so the destination ends up with exactly what the
                // source has for this table, not a mixture.
                roda(QStringLiteral("DELETE FROM destino.%1").arg(aspas(linha.Nome)));
                copia(linha, nullptr);
            }
            // Called for every catalogue entry, copied or not. The fill pass does the same, so the
            // number of calls does not depend on the filter or on the data.
            passo(Progresso, Valor);
        }
        // Reorganisation pass: SQLite keeps each index as rows are written and
        // reuses freed pages, so nothing is left to rebuild per table.
        for (const TInfoTable& linha : catalogo)
            if (NoModo(linha, Modo)) passo(Progresso, Valor);
        // Fill pass: the listed taxpayers' rows.
        for (const TInfoTable& linha : catalogo) {
            if (refiltrada(linha)) {
                roda(QStringLiteral("DELETE FROM destino.%1").arg(aspas(linha.Nome)));
                // Gathers one condition per usable list into a single WHERE. With lists 0 and 2 in
                // use and "or" as the operator, it becomes "(f0) or (f2)", with the values of f0
                // before those of f2.
                TFiltroSQL junto;
                QList<int> usadas;
                for (int k = 0; k < 3; ++k) {
                    if (Listas[k].isEmpty()) continue;
                    // In this mode a table takes part only for the lists its Tipos names: list 0
                    // needs the character '1', list 1 needs '2' and list 2 needs '3'.
                    if (Modo == ModoEntrega && !linha.Tipos.contains(QChar(u'1' + k))) continue;
                    // The same list twice gives the same condition twice, which neither
                    // AND nor OR changes: it is left out.
                    bool repetida = false;
                    for (int j : usadas)
                        repetida = repetida || conjuntos[j] == conjuntos[k];
                    if (repetida) continue;
                    usadas << k;
                    Substituicao s;
                    s.parametros = &parametros[k];
                    s.subconsultas = &subconsultas[k];
                    TFiltroSQL f;
                    substitui(filtroEscolhido(linha), s, f);
                    if (!junto.SQL.isEmpty())
                        junto.SQL += QLatin1Char(' ') + linha.Operador + QLatin1Char(' ');
                    // The parentheses keep each condition whole; without them, an "or" inside one
                    // would mix with the operator between them.
                    junto.SQL += QLatin1Char('(') + f.SQL + QLatin1Char(')');
                    junto.Valores += f.Valores;
                }
                // With no usable list there is no condition, and the table stays empty after the
                // DELETE. Passing a null filter here would copy every taxpayer instead.
                if (!junto.SQL.isEmpty()) copia(linha, &junto);
            }
            passo(Progresso, Valor);
        }
        t.confirma();
    } catch (const Abortar&) {
        throw;
    } catch (const ErroBanco& e) {
        throw ErroRegra(QStringLiteral("[KOVA-ERR001]") + kCR + kProblemasSQL +
                        comValores(instrucao, valores) + kCR + e.mensagem());
    }
    if (novo) {
        // The file is detached before the rename, so SQLite no longer has it open under its
        // temporary name. The transaction has already ended with the try block.
        anexo.reset();
        std::error_code erro;
        bool renomeado = false;
        const bool gravado = ReplaceFileSynced(descarte.arquivo, arquivoDestino, erro, renomeado);
        // Once renamed (even when the folder's sync failed) the name to discard is gone.
        if (renomeado) descarte.ativo = false;
        if (!gravado)
            throw ErroRegra(QStringLiteral("Não foi possível gravar o banco de dados %1.")
                                .arg(QDir::toNativeSeparators(arquivoDestino)) +
                            kCR + QString::fromStdString(erro.message()));
        descarte.ativo = false;
    }
}

// ====================================================================== restore

void RestauraTabelas(const QString& Origem, const QString& Destino, int ModoRestauracao, int Modo,
                     const TPassoProgresso& Progresso, int Valor) {
    const QString arquivoOrigem = Banco::arquivo(Origem);
    const QString arquivoDestino = Banco::arquivo(Destino);
    if (!QDir(Destino).exists())
        throw ErroRegra(QStringLiteral("A pasta %1 não existe.").arg(QDir::toNativeSeparators(Destino)));
    // A missing copy is not an error: nothing is attached, no table is changed, and the progress
    // still runs to its end.
    const bool temOrigem = QFileInfo::exists(arquivoOrigem);
    if (temOrigem && mesmoArquivo(arquivoOrigem, arquivoDestino))
        throw ErroRegra(QStringLiteral("A cópia a restaurar e o destino são o mesmo banco de dados."));

    ConexaoAvulsa conexao(arquivoDestino);
    QSqlDatabase db = conexao.db();
    // Ensures the tables exist before the transaction starts, since the restore below writes into
    // them without testing for them.
    Banco::criaTabelas(db);
    std::optional<Anexo> anexo;
    if (temOrigem) anexo.emplace(db, arquivoOrigem, QStringLiteral("origem"));

    const QList<TInfoTable>& catalogo = CatalogoTabelas();
    QString tabela;
    QString instrucao;
    try {
        Transacao t(db);
        for (const TInfoTable& linha : catalogo) {
            if (NoModo(linha, Modo) && temOrigem &&
                Banco::existeTabela(db, linha.Nome, QStringLiteral("origem"))) {
                tabela = linha.Nome;
                // Cleared for each table, so that a failure while reading the columns does not
                // show the previous table's statement.
                instrucao.clear();
                const QStringList colunas =
                    colunasComuns(db, QStringLiteral("main"), QStringLiteral("origem"), linha.Nome);
                const QStringList chave = linha.camposChave();
                QStringList demais;
                for (const QString& c : colunas)
                    if (!chave.contains(c, Qt::CaseInsensitive)) demais << c;
                // A copy without a key column is refused before the table's rows are touched: its
                // rows could be neither identified nor matched with those already there.
                for (const QString& c : chave)
                    if (!colunas.contains(c, Qt::CaseInsensitive))
                        throw ErroRegra(
                            QStringLiteral("A tabela %1 da cópia não tem o campo %2.").arg(linha.Nome, c));
                // In the clean mode the old rows go first, and the plain INSERT then cannot
                // collide with them. In the other modes the rows already present stay, and the
                // conflict clause decides what happens to them.
                if (ModoRestauracao == RestauraLimpa) {
                    instrucao = QStringLiteral("DELETE FROM main.%1").arg(aspas(linha.Nome));
                    executa(db, instrucao);
                }
                instrucao = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM origem.%1")
                                .arg(aspas(linha.Nome), listaColunas(colunas));
                if (ModoRestauracao != RestauraLimpa) {
                    // SQLite needs the "WHERE true": after a SELECT with no WHERE, its parser
                    // would take the ON of "ON CONFLICT" for a join condition.
                    instrucao += QStringLiteral(" WHERE true ON CONFLICT (%1) DO ").arg(listaColunas(chave));
                    // Only columns that the copy has are overwritten; others keep their value in
                    // an existing row. A table made up of key columns alone has nothing to set,
                    // and an empty "UPDATE SET" is not valid SQL, so it falls to NOTHING.
                    if (ModoRestauracao == RestauraSobrepoe && !demais.isEmpty()) {
                        QStringList atribuicoes;
                        for (const QString& c : demais)
                            atribuicoes << aspas(c) + QStringLiteral(" = excluded.") + aspas(c);
                        instrucao += QStringLiteral("UPDATE SET ") + atribuicoes.join(QStringLiteral(", "));
                    } else {
                        instrucao += QStringLiteral("NOTHING");
                    }
                }
                executa(db, instrucao);
            }
            passo(Progresso, Valor);
        }
        // Reorganisation pass over every row: nothing is left to rebuild in SQLite.
        for (qsizetype i = 0; i < catalogo.size(); ++i)
            passo(Progresso, Valor);
        t.confirma();
    } catch (const Abortar&) {
        throw;
    } catch (const std::exception& e) {
        // The table is still unnamed when the failure came before the first one was reached. The
        // statement is added only for a database error, since for other failures it would point at
        // the wrong cause.
        QString texto =
            tabela.isEmpty()
                ? QStringLiteral("A restauração falhou; nenhum dado foi alterado.")
                : QStringLiteral("A restauração da tabela %1 falhou; nenhum dado foi alterado.").arg(tabela);
        if (dynamic_cast<const ErroBanco*>(&e) && !instrucao.isEmpty())
            texto += kCR + kProblemasSQL + instrucao;
        throw ErroRegra(texto + kCR + textoExcecao(e));
    }
}

// ====================================================================== load lines

void InsereLinhaCarga(QSqlDatabase Banco, const QString& Linha, const TParametros& Parametros, QString& SQL) {
    // Emptied first, so a line that matches no record type returns with no statement and no error;
    // the caller can tell it was skipped by the empty SQL.
    SQL.clear();
    const QList<TInfoTable>& catalogo = CatalogoTabelas();
    int indice = -1;
    for (int i = 0; i < catalogo.size(); ++i) {
        const QString& letra = catalogo[i].RegistroCarga;
        // The first entry whose record prefix begins the line wins, so a prefix that begins
        // another must come later in the catalogue. Entries without a prefix cannot be loaded.
        if (!letra.isEmpty() && Linha.startsWith(letra)) {
            indice = i;
            break;
        }
    }
    // The table names are taken from a second list by the same index, so that list must follow the
    // catalogue's order. An index beyond its end is treated like a line with no match.
    if (indice < 0 || indice >= NomesTabelasMRESC().size()) return;
    const TInfoTable& linha = catalogo[indice];
    const QString tabela = NomesTabelasMRESC()[indice];
    const TableDef& def = Schema::require(tabela);
    // Position in the line, starting after the prefix. Only the A, N and D fields move it, each by
    // its full width even when blank; parameters and lookups take nothing from the line.
    qsizetype pos = linha.RegistroCarga.size();

    QList<std::pair<QString, QVariant>> campos; // decoded, in layout order
    QStringList emBranco;                       // text and date fields the line leaves blank
    QList<std::pair<QString, QString>> consultas;
    for (const QString& item : linha.LayoutCarga.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The first "=" separates name and format, so a lookup may contain others. It may not
        // contain ";", which separates the fields.
        const qsizetype igual = item.indexOf(QLatin1Char('='));
        const QString nome = item.left(igual);
        const QString spec = item.mid(igual + 1);
        if (spec.startsWith(QLatin1Char('('))) {
            // Lookups wait until the whole line is decoded, so they can refer to fields that come
            // after them in the layout.
            consultas << std::pair{nome, spec};
            continue;
        }
        if (spec.startsWith(QLatin1String(":rtv"), Qt::CaseInsensitive)) {
            const int p = spec.mid(4).toInt();
            if (p >= Parametros.size())
                recusaLinha(QStringLiteral("Falta o parâmetro do campo %1.").arg(nome));
            QVariant v = Parametros[p];
            if (ehLista(v)) {
                const QStringList l = v.toStringList();
                // A column takes one value, so a list is accepted only with exactly one
                // registration, as MontaParametrosInscricao builds it.
                if (l.size() != 1)
                    recusaLinha(QStringLiteral("O campo %1 precisa de uma única inscrição.").arg(nome));
                v = semAspas(l.first());
            }
            campos << std::pair{nome, v};
            continue;
        }
        const QChar tipo = spec.isEmpty() ? QChar() : spec[0].toUpper();
        if (tipo == QLatin1Char('A')) {
            const int n = spec.mid(1).toInt();
            // A line that ends early gives a shorter or empty piece, which counts as blank. A
            // blank field is left out of the INSERT, so its column takes its default.
            const QString texto = Linha.mid(pos, n).trimmed();
            pos += n;
            if (!texto.isEmpty())
                campos << std::pair{nome, QVariant(texto)};
            else
                emBranco << nome;
        } else if (tipo == QLatin1Char('N')) {
            const QStringList partes = spec.mid(1).split(QLatin1Char(','));
            // The line carries no decimal point. With "N5,2", the characters "0012345" split into
            // "00123" and "45", which gives 123.45. A minus sign takes one of the whole part's
            // places: "-0012" and "50" give -12.5.
            const int w = partes.value(0).toInt();
            const int d = partes.size() > 1 ? partes[1].toInt() : 0;
            const QString inteiro = Linha.mid(pos, w);
            const QString decimais = Linha.mid(pos + w, d);
            pos += w + d;
            const QString semSinal = inteiro.startsWith(QLatin1Char('-')) ? inteiro.mid(1) : inteiro;
            // Unlike text and dates, a blank or cut-off number is refused: the widths must be
            // complete and every place a digit, apart from the leading sign.
            if (inteiro.size() != w || decimais.size() != d || !soDigitos(semSinal) ||
                (d > 0 && !soDigitos(decimais)))
                recusaLinha(
                    QStringLiteral("O campo %1 não contém um número: \"%2\".").arg(nome, inteiro + decimais));
            if (d > 0)
                campos << std::pair{nome, QVariant((inteiro + QLatin1Char('.') + decimais).toDouble())};
            else
                campos << std::pair{nome, QVariant(inteiro.toLongLong())};
        } else if (tipo == QLatin1Char('D')) {
            const QString texto = Linha.mid(pos, 8);
            pos += 8;
            if (texto.trimmed().isEmpty()) {
                emBranco << nome;
                continue;
            }
            // Day, month and year without separators: "05062007" becomes "2007-06-05". A day that
            // does not exist, such as "31022007", gives an invalid date and is refused.
            const QDate data = QDate::fromString(texto, QStringLiteral("ddMMyyyy"));
            if (texto.size() != 8 || !soDigitos(texto) || !data.isValid())
                recusaLinha(QStringLiteral("O campo %1 não contém uma data: \"%2\".").arg(nome, texto));
            campos << std::pair{nome, QVariant(data.toString(Qt::ISODate))};
        } else {
            recusaLinha(QStringLiteral("O campo %1 tem um formato desconhecido: %2.").arg(nome, spec));
        }
    }

    // A lookup may name any field of the layout: one the line leaves blank is bound as
    // an empty value, so that the lookup finds nothing, as for a value it does not know.
    QList<std::pair<QString, QVariant>> referenciaveis = campos;
    for (const QString& nome : emBranco)
        referenciaveis << std::pair{nome, QVariant(QMetaType(QMetaType::QString))};
    Substituicao s;
    s.parametros = &Parametros;
    s.campos = &referenciaveis;
    QList<std::pair<QString, QVariant>> consultados;
    for (const auto& [nome, spec] : consultas) {
        QString interna = spec.trimmed();
        if (interna.startsWith(QLatin1Char('(')) && interna.endsWith(QLatin1Char(')')))
            interna = interna.mid(1, interna.size() - 2);
        // Fresh for each lookup, since the two name lists are added to and not cleared by
        // substitui. The parameters and fields in s are shared by all the lookups.
        TFiltroSQL f;
        QStringList referidos, semValor;
        s.referidos = &referidos;
        s.semValor = &semValor;
        substitui(interna, s, f);
        const QString texto = comValores(f.SQL, f.Valores);
        if (!semValor.isEmpty())
            recusaInstrucao(texto, QStringLiteral("A consulta do campo %1 usa parâmetros sem valor: %2.")
                                       .arg(nome, semValor.join(QStringLiteral(", "))));
        // Reduced to one mention each, so the message can name the blank fields that explain why
        // the lookup found nothing.
        QStringList brancosUsados;
        for (const QString& campo : referidos)
            if (emBranco.contains(campo) && !brancosUsados.contains(campo)) brancosUsados << campo;
        QString motivo = QStringLiteral("Nenhum valor encontrado para o campo %1, que faz parte da chave "
                                        "da tabela %2")
                             .arg(nome, tabela);
        if (brancosUsados.size() == 1)
            motivo += QStringLiteral(": o campo %1 está em branco.").arg(brancosUsados.first());
        else if (brancosUsados.size() > 1)
            motivo += QStringLiteral(": os campos %1 estão em branco.")
                          .arg(brancosUsados.join(QStringLiteral(", ")));
        else
            motivo += QLatin1Char('.');
        try {
            QSqlQuery q = executa(Banco, f.SQL, f.Valores);
            // Only the first row counts. With no row, or a NULL, a key column makes the line
            // refused, while another column is left out of the INSERT and takes its default.
            if (q.next() && !q.value(0).isNull())
                consultados << std::pair{nome, q.value(0)};
            else if (def.isKey(nome))
                recusaInstrucao(texto, motivo);
        } catch (const ErroBanco& e) {
            // The refusal thrown just above is itself an ErroBanco and lands here. The prefix
            // shows that it is already complete; without this test it would be wrapped a second
            // time.
            if (e.mensagem().startsWith(QLatin1String("[KOVA-ERR004]"))) throw;
            recusaInstrucao(texto, e.mensagem(), e.erro());
        }
    }
    // Added at the end, out of layout order, which is harmless because the INSERT names its
    // columns.
    campos += consultados;

    QStringList nomes, marcas;
    QVariantList valores;
    for (const auto& [nome, valor] : campos) {
        nomes << aspas(nome);
        marcas << QStringLiteral("?");
        valores << valor;
    }
    const QString insercao =
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(tabela, nomes.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
    // Filled in before the INSERT runs, so the caller has the statement even when it fails. What
    // runs is the version with bound values, not this text.
    SQL = comValores(insercao, valores);
    try {
        // A plain INSERT: a row whose key already exists is refused with SQLite's message and does
        // not replace the old one.
        executa(Banco, insercao, valores);
    } catch (const ErroBanco& e) {
        recusaInstrucao(SQL, e.mensagem(), e.erro());
    }
}
