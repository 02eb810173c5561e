/*
 * Builds a document's control code by reading its rows as text and hashing the result. Each public
 * Calcula routine passes its own query list to calculaControle, which has acrescentaConsulta
 * append the rows of one table after another to a single buffer. TextoCampoControle gives the
 * bytes of each field. Table order, column order, row order and field format all enter the digest,
 * so changing one of them changes the codes of documents already issued.
 */
#include "UComandControle.h"

#include "Banco.h"
#include "Cp1252.h"
#include "Erros.h"
#include "Formatos.h"
#include "UReferencia.h"

#include "HashManager.h"
#include "StringFormat.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

#include <cmath>
#include <initializer_list>
#include <string>

namespace {

// Which of the document's keys a query filters on besides the registration.
enum class Filtro {
    Nenhum,     // the taxpayer's row
    Referencia, // "MM/AAAA"
    AnoMes      // "AAAAMM"
};

// Describes one SELECT over a table. The key columns in ordem have to fix the order of the rows
// completely, because two rows that tie could be read either way and give different codes.
struct Consulta {
    const char* tabela;
    const char* colunaInscricao;
    const char* colunaReferencia; // nullptr with Filtro::Nenhum
    Filtro filtro;
    const char* ordem; // key columns, ";"-separated
};

// The tables of a Regime Normal document, in the order their rows enter the code. The
// fuel summary map and the special-section flags take no part.
constexpr Consulta ConsultasDIA[] = {
    {"SITCONTR", "NRINSCEST", nullptr, Filtro::Nenhum, "NRINSCEST"},
    {"SITDIA", "CDINSCEST", "DTREF", Filtro::Referencia, "CDINSCEST;DTREF"},
    {"SITDIA2", "CDINSCEST", "DTREF", Filtro::Referencia, "CDINSCEST;DTREF;NRLINHA"},
    {"DMCAS", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF"},
    {"DMCASTRN", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF;NRORDEM"},
    {"DMCASRCB", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF;NRORDEM"},
    {"DMCASUTL", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF;NRORDEM"},
    {"DETENERGIA", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF;CDMUNICIP"},
    {"DETTRANSP", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF;CDMUNICIP"},
    {"DETCOMUNIC", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF;CDMUNICIP"},
    {"DETVLADICIONADO", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF;CDMUNICIP"},
    {"DETMUDANCA", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF;CDCFOP_I"},
    {"GIICMS", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF;SGLOCAL;TIPO"},
    {"ESTOQUE", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF"},
    {"CERTIFIC", "NRINSCEST", "AAMMREF", Filtro::AnoMes, "NRINSCEST;AAMMREF;NRSEQ;NRCERTIFIC"},
    {"DECCAFE", "NRINSCEST", "AAMMREF", Filtro::AnoMes, "NRINSCEST;AAMMREF"},
    {"MOVCAFE", "NRINSCEST", "AAMMREF", Filtro::AnoMes,
     "NRINSCEST;AAMMREF;DTNOTA;NRNOTA;NRINSCEST2;STMOVIMENT;SGLIGA;TPCAFE"},
};

// The simplified document keys its reference as AAAAMM.
constexpr Consulta ConsultasDS[] = {
    {"SITCONTR", "NRINSCEST", nullptr, Filtro::Nenhum, "NRINSCEST"},
    {"DIASIMPL", "NRINSCEST", "DTREF", Filtro::AnoMes, "NRINSCEST;DTREF"},
};

// One row per producer note, in key order.
constexpr Consulta ConsultasPRural[] = {
    {"SITCONTR", "NRINSCEST", nullptr, Filtro::Nenhum, "NRINSCEST"},
    {"PRODUTORRURAL", "NRINSCEST", "DTREF", Filtro::Referencia, "NRINSCEST;DTREF;NRNOTA"},
};

// Quotes a table or column name for SQL. The name must not hold a double quote itself, as nothing
// is escaped.
QString identificador(const QString& nome) {
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

// A reference that is not a month would find no document rows and still yield a
// code, over the taxpayer's row alone; it is refused instead.
void verificaReferencia(const QString& referencia) {
    // The length is tested first, and the && chain then stops any indexing of a shorter text:
    // "6/2007" has six characters and fails here without being read further.
    bool valida = referencia.size() == 7 && referencia[2] == QLatin1Char('/');
    for (int i : {0, 1, 3, 4, 5, 6})
        valida = valida && referencia[i] >= QLatin1Char('0') && referencia[i] <= QLatin1Char('9');
    if (valida) {
        // The shape alone would admit "13/2007" or "00/2007"; the month range refuses them.
        const int mes = MesReferencia(referencia).toInt();
        valida = mes >= 1 && mes <= 12;
    }
    if (!valida)
        throw ErroRegra(
            QStringLiteral("A referência \"%1\" não é um mês no formato MM/AAAA.").arg(referencia));
}

// Appends the text of every column of every row of one query, columns in the
// registry's order.
void acrescentaConsulta(QByteArray& texto, const QSqlDatabase& db, const Consulta& c,
                        const QString& inscricao, const QString& referencia, const QString& anoMes) {
    const TableDef& tabela = Schema::require(QString::fromLatin1(c.tabela));
    QStringList colunas;
    colunas.reserve(tabela.columns.size());
    // The columns are named one by one because SELECT * would follow the physical order of the
    // table, which can differ between databases once a column has been added.
    for (const ColumnDef& col : tabela.columns)
        colunas << identificador(col.name);

    // For SITDIA2 the finished statement filters on "CDINSCEST" = ? AND "DTREF" = ? and orders by
    // "CDINSCEST","DTREF","NRLINHA". Only names go into the text; the values are bound.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(colunas.join(QLatin1Char(',')), identificador(tabela.name),
                           identificador(QString::fromLatin1(c.colunaInscricao)));
    // Values must be added in the order of their placeholders: registration first, then the
    // reference if there is one.
    QVariantList valores{inscricao};
    if (c.filtro != Filtro::Nenhum) {
        sql += QStringLiteral(" AND %1 = ?").arg(identificador(QString::fromLatin1(c.colunaReferencia)));
        // The same month is bound in the form the table stores: June 2007 is "06/2007" for SITDIA
        // and "200706" for DECCAFE.
        valores << (c.filtro == Filtro::Referencia ? referencia : anoMes);
    }
    QStringList ordem;
    for (const QString& k : QString::fromLatin1(c.ordem).split(QLatin1Char(';')))
        ordem << identificador(k);
    // SQL promises no row order without this clause, and the digest depends on it.
    sql += QStringLiteral(" ORDER BY ") + ordem.join(QLatin1Char(','));

    // Run again for every document printed or delivered: kept prepared.
    ComandoPreparado comando(db, sql, valores);
    QSqlQuery& q = comando.query();
    const qsizetype n = tabela.columns.size();
    while (q.next()) {
        for (qsizetype i = 0; i < n; ++i) {
            try {
                texto += TextoCampoControle(q.value(int(i)), tabela.columns[i].type);
            } catch (const ErroRegra& e) {
                // The conversion knows only the value, so the table and column are added here,
                // where they are known.
                throw ErroRegra(QStringLiteral("%1 Tabela %2, campo %3.")
                                    .arg(e.mensagem(), tabela.name, tabela.columns[i].name));
            }
        }
    }
}

// Shared body of the three public routines. N is deduced from the query array, so a table added to
// a list is read without changing a count.
template <std::size_t N>
void calculaControle(const char* codigo, const Consulta (&consultas)[N], const QString& inscricao,
                     const QString& referencia, const QSqlDatabase& db, QString& controle) {
    // The code is built in a local and handed over only after comCodigo returns, so an exception
    // on the way leaves the caller's controle as it was.
    QString resultado;
    comCodigo(QString::fromLatin1(codigo), [&] {
        verificaReferencia(referencia);
        if (!db.isValid() || !db.isOpen())
            throw ErroRegra(QStringLiteral("O banco de dados não está aberto."));
        const QString anoMes = AnoMesReferencia(referencia);
        QByteArray texto;
        // The buffer is filled in list order, the taxpayer's row first, and hashed once at the
        // end.
        for (const Consulta& c : consultas)
            acrescentaConsulta(texto, db, c, inscricao, referencia, anoMes);

        THashManager hash;
        hash.ComputeDigest(texto.constData(), std::size_t(texto.size()));
        std::string codigoBase64;
        // The digest has 32 bytes: ten groups of three and two bytes left over make 11 groups of
        // four characters, 44 in all, the last one padding.
        hash.FormatDigest(fmtMIME64, codigoBase64);
        resultado = QString::fromLatin1(codigoBase64.data(), qsizetype(codigoBase64.size()));
    });
    controle = resultado;
}

// Removes only the ordinary space, not tabs or line breaks. A text made of blanks becomes empty
// and so adds nothing to the hash, just as NULL does.
QString semBrancosFinais(const QString& s) {
    qsizetype fim = s.size();
    while (fim > 0 && s[fim - 1] == QLatin1Char(' '))
        --fim;
    return s.left(fim);
}

// Never returns, so the callers can use the converted value right after their test.
[[noreturn]] void valorInvalido(const QVariant& valor, const char* tipo) {
    throw ErroRegra(
        QStringLiteral("O valor gravado \"%1\" não é %2.").arg(valor.toString(), QString::fromUtf8(tipo)));
}

// Gives a stored, non-null value its text form by column type, before encoding and case are
// applied.
QString textoDoCampo(const QVariant& valor, ColumnType tipo) {
    switch (tipo) {
    case ColumnType::Text:
        return semBrancosFinais(valor.toString());
    case ColumnType::Memo:
        // Unlike Text, trailing blanks are kept here and count in the hash.
        return valor.toString();
    case ColumnType::Integer:
    case ColumnType::Logical: {
        // A fraction would be rounded away by the conversion: it is refused instead.
        bool ok = valor.typeId() != QMetaType::Double || std::trunc(valor.toDouble()) == valor.toDouble();
        // A double of 2.0 gives "2", while 2.5 skips the conversion and is refused; text that is
        // not an integer clears ok and is refused too.
        const qlonglong n = ok ? valor.toLongLong(&ok) : 0;
        if (!ok) valorInvalido(valor, "um número inteiro");
        if (tipo == ColumnType::Integer) return QString::number(n);
        // Any value other than zero counts as true, so 1 and -1 give the same text.
        return n != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    case ColumnType::Amount: {
        bool ok = false;
        const double v = valor.toDouble(&ok);
        if (!ok) valorInvalido(valor, "um número");
        return Formatos::geral(v);
    }
    case ColumnType::Date: {
        const QDate d = QDate::fromString(valor.toString(), Qt::ISODate);
        if (!d.isValid()) valorInvalido(valor, "uma data");
        return Formatos::data(d);
    }
    case ColumnType::DateTime: {
        // Only this exact layout is read; a "T" between date and time, for example, is refused.
        const QDateTime dh = QDateTime::fromString(valor.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dh.isValid()) valorInvalido(valor, "uma data e hora");
        QString r = Formatos::data(dh.date());
        // "2007-06-01 00:00:00" gives "01/06/2007", while one second later gives "01/06/2007
        // 00:00:01".
        if (dh.time() != QTime(0, 0)) r += QLatin1Char(' ') + dh.time().toString(QStringLiteral("HH:mm:ss"));
        return r;
    }
    }
    // Reached only for a type without a case above, since those cases all return or throw.
    return QString();
}

} // namespace

QByteArray TextoCampoControle(const QVariant& Valor, ColumnType Tipo) {
    // NULL leaves before any conversion, which keeps it distinct from a stored 0 that contributes
    // "0".
    if (Valor.isNull()) return QByteArray();
    // Encoding comes before the case change: in this single-byte code page a byte from a to z can
    // only be that letter, so "ação" becomes "AçãO".
    QByteArray bytes = Cp1252::encode(textoDoCampo(Valor, Tipo));
    // Only the ASCII letters are raised: accented letters keep their own byte.
    for (char& c : bytes)
        if (c >= 'a' && c <= 'z') c = char(c - ('a' - 'A'));
    return bytes;
}

// Covers tables keyed in both reference forms, so the caller passes "MM/AAAA" and the other form
// is derived.
void CalculaControleDIA(const QString& Inscricao, const QString& Referencia, const QSqlDatabase& Database,
                        QString& Controle) {
    calculaControle("[COM-ERR012]", ConsultasDIA, Inscricao, Referencia, Database, Controle);
}

// DIASIMPL is searched by "AAAAMM" although its column is also named DTREF.
void CalculaControleDS(const QString& Inscricao, const QString& Referencia, const QSqlDatabase& Database,
                       QString& Controle) {
    calculaControle("[COM-ERR013]", ConsultasDS, Inscricao, Referencia, Database, Controle);
}

void CalculaControlePRural(const QString& Inscricao, const QString& Referencia, const QSqlDatabase& Database,
                           QString& Controle) {
    calculaControle("[COM-ERR014]", ConsultasPRural, Inscricao, Referencia, Database, Controle);
}
