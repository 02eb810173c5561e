/*
 * Removes a document's rows table by table, keyed by registration and reference. The public
 * deletions of a month check the reference first, then run their statements inside emTransacao
 * through a shared helper that builds one DELETE per table. The full document deletion calls the
 * credit, coffee and fuel map routines inside its own transaction, so their work stands or falls
 * with the rest. The fuel map routine is the exception on the reference: it accepts an empty one
 * as a request for all months.
 */
#include "UComandExclusao.h"

#include "Banco.h"
#include "Erros.h"
#include "UReferencia.h"

#include <QDate>
#include <QStringList>

namespace {

// A reference "MM/AAAA" as the document tables store it; anything else is refused
// before a row is touched (an empty one would reach the fuel map as "every month").
void exigeReferencia(const QString& referencia) {
    // Both tests are needed: the length keeps short or padded forms out, and the date parse
    // refuses a well-sized text such as "13/2024", whose month does not exist.
    if (referencia.size() != 7 ||
        !QDate::fromString(QStringLiteral("01/") + referencia, QStringLiteral("dd/MM/yyyy")).isValid())
        throw ErroRegra(QStringLiteral("A referência \"%1\" não é válida: esperava-se mês e ano (MM/AAAA).")
                            .arg(referencia));
}

// DELETE of the rows of one document from each table, in the order given.
void excluiDe(const QStringList& tabelas, const QString& colunaInscricao, const QString& colunaReferencia,
              const QString& inscricao, const QString& referencia) {
    // Table and column names cannot be bound as parameters, so they are placed in the text and
    // must come from constants in this code; the registration and reference are bound.
    for (const QString& tabela : tabelas)
        executa(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                    .arg(tabela, colunaInscricao, colunaReferencia),
                {inscricao, referencia});
}

const QString NRINSCEST = QStringLiteral("NRINSCEST");
const QString DTREF = QStringLiteral("DTREF");

} // namespace

void ExcluiCreditoAcumulado(const QString& Inscricao, const QString& Referencia) {
    exigeReferencia(Referencia);
    emTransacao([&] {
        excluiDe({QStringLiteral("DMCASTRN"), QStringLiteral("DMCASRCB"), QStringLiteral("DMCASUTL"),
                  QStringLiteral("DMCAS")},
                 NRINSCEST, DTREF, Inscricao, Referencia);
    });
}

void ExcluiMovimentoCafe(const QString& Inscricao, const QString& Referencia) {
    exigeReferencia(Referencia);
    emTransacao([&] {
        // AAMMREF holds year and month, so "03/2024" has to be turned into "202403"; the raw
        // reference would match no row.
        excluiDe({QStringLiteral("MOVCAFE"), QStringLiteral("DECCAFE"), QStringLiteral("CERTIFIC")},
                 NRINSCEST, QStringLiteral("AAMMREF"), Inscricao, AnoMesReferencia(Referencia));
    });
}

void ExcluiDocumentoDIA(const QString& Inscricao, const QString& Referencia) {
    comCodigo(QStringLiteral("[COM-ERR009]"), [&] {
        exigeReferencia(Referencia);
        emTransacao([&] {
            ExcluiCreditoAcumulado(Inscricao, Referencia);
            ExcluiMovimentoCafe(Inscricao, Referencia);
            excluiDe({QStringLiteral("ESTOQUE"), QStringLiteral("GIICMS"), QStringLiteral("DETVLADICIONADO"),
                      QStringLiteral("DETMUDANCA"), QStringLiteral("DETENERGIA"), QStringLiteral("DETTRANSP"),
                      QStringLiteral("DETCOMUNIC"), QStringLiteral("INFESP")},
                     NRINSCEST, DTREF, Inscricao, Referencia);
            // The header and line tables name the registration column CDINSCEST, which is why they
            // need a call of their own.
            excluiDe({QStringLiteral("SITDIA"), QStringLiteral("SITDIA2")}, QStringLiteral("CDINSCEST"),
                     DTREF, Inscricao, Referencia);
            // The reference was checked above and cannot be empty here, so this call stays within
            // one month and leaves the LIMMRESC and TPCOMBLIM rows alone.
            ExcluiMRESC(Inscricao, Referencia);
        });
    });
}

void ExcluiDocumentoDS(const QString& Inscricao, const QString& Referencia) {
    comCodigo(QStringLiteral("[COM-ERR010]"), [&] {
        exigeReferencia(Referencia);
        emTransacao([&] {
            // The two tables store DTREF differently, AAAAMM here and MM/AAAA in INFESP, so they
            // cannot share one call.
            excluiDe({QStringLiteral("DIASIMPL")}, NRINSCEST, DTREF, Inscricao, AnoMesReferencia(Referencia));
            excluiDe({QStringLiteral("INFESP")}, NRINSCEST, DTREF, Inscricao, Referencia);
        });
    });
}

void ExcluiDocumentoPRural(const QString& Inscricao, const QString& Referencia) {
    comCodigo(QStringLiteral("[COM-ERR011]"), [&] {
        exigeReferencia(Referencia);
        emTransacao([&] {
            excluiDe({QStringLiteral("PRODUTORRURAL"), QStringLiteral("INFESP")}, NRINSCEST, DTREF, Inscricao,
                     Referencia);
        });
    });
}

void ExcluiMRESC(const QString& NrInscEst, const QString& DtRef) {
    emTransacao([&] {
        // With an empty DtRef the third value is 1 and the OR holds for every month of the
        // registration; otherwise it is 0 and only the equal DTREF counts.
        for (const char* tabela : {"MVMRESC", "ESTMRESC", "MRESC"})
            executa(QStringLiteral("DELETE FROM %1 WHERE NRINSCEST = ? AND (DTREF = ? OR ? = 1)")
                        .arg(QLatin1String(tabela)),
                    {NrInscEst, DtRef, DtRef.isEmpty() ? 1 : 0});
        if (DtRef.isEmpty())
            for (const char* tabela : {"LIMMRESC", "TPCOMBLIM"})
                executa(QStringLiteral("DELETE FROM %1 WHERE NRINSCEST = ?").arg(QLatin1String(tabela)),
                        {NrInscEst});
    });
}
