/*
 * Reads and saves the eight flags of a document's INFESP row and deletes the rows behind a special
 * section. The order of colunas ties the SQL lists to the positions in FlagsInfEspeciais. Reading
 * and saving both find the row through linhaDocumento, so they work on the same one. Deleting a
 * section and saving the new flags share one transaction.
 */
#include "UInfEspeciais.h"

#include "Banco.h"
#include "Erros.h"
#include "UComandExclusao.h"
#include "UReferencia.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

// Position i here is marcadas[i], so a reordering would move flags to other sections. A new column
// also changes the loop bound of 8 and the placeholders of the INSERT.
const char* const colunas[8] = {"STMUDAMUNI", "STVLADICIO", "STGIICMS",   "STMOVCACRU",
                                "STESTOQUE",  "STOPCREGAP", "STCREDACUM", "STMRESC"};

QString listaColunas() {
    QStringList r;
    for (const char* c : colunas)
        r << QString::fromLatin1(c);
    return r.join(QStringLiteral(", "));
}

QString flag(bool marcada) {
    return marcada ? QStringLiteral("S") : QStringLiteral("N");
}

// The rowid of the document's row, matched without regard to case; invalid when none.
QVariant linhaDocumento(const QString& inscricao, const QString& referencia) {
    // If several rows differ only in the case of their keys, the lowest rowid is taken each time.
    return valorUnico(QStringLiteral("SELECT rowid FROM INFESP WHERE NRINSCEST = ? COLLATE NOCASE "
                                     "AND DTREF = ? COLLATE NOCASE ORDER BY rowid LIMIT 1"),
                      {inscricao, referencia});
}

// SQL cannot bind a table name, so it is put into the text; the callers pass fixed names. The keys
// are compared without NOCASE, unlike in linhaDocumento.
void excluiDoDocumento(const char* tabela, const QString& inscricao, const QString& referencia) {
    executa(
        QStringLiteral("DELETE FROM %1 WHERE NRINSCEST = ? AND DTREF = ?").arg(QString::fromLatin1(tabela)),
        {inscricao, referencia});
}

} // namespace

bool LeFlagsInfEspeciais(const QString& Inscricao, const QString& Referencia, FlagsInfEspeciais& Flags) {
    const QVariant linha = linhaDocumento(Inscricao, Referencia);
    // On false, Flags keeps what the caller had in it.
    if (!linha.isValid()) return false;
    QSqlQuery q =
        executa(QStringLiteral("SELECT %1 FROM INFESP WHERE rowid = ?").arg(listaColunas()), {linha});
    if (!q.next()) return false;
    // Only an exact "S" is marked; an empty column, "N" or "s" reads as unmarked.
    for (int i = 0; i < 8; ++i)
        Flags.marcadas[size_t(i)] = q.value(i).toString() == QLatin1String("S");
    return true;
}

void GravaFlagsInfEspeciais(const QString& Inscricao, const QString& Referencia,
                            const FlagsInfEspeciais& Flags) {
    QVariantList valores;
    for (bool m : Flags.marcadas)
        valores << flag(m);
    emTransacao([&] {
        // The row is looked up inside the transaction, together with the write that depends on
        // whether it exists.
        const QVariant linha = linhaDocumento(Inscricao, Referencia);
        if (linha.isValid()) {
            QStringList atribuicoes;
            for (const char* c : colunas)
                atribuicoes << QString::fromLatin1(c) + QStringLiteral(" = ?");
            // The eight flags fill the SET placeholders and the rowid comes last, for the WHERE.
            // The keys stay spelled as stored.
            executa(QStringLiteral("UPDATE INFESP SET %1 WHERE rowid = ?")
                        .arg(atribuicoes.join(QStringLiteral(", "))),
                    valores + QVariantList{linha});
        } else {
            // Ten placeholders: the two keys, then the eight flags in the order of colunas.
            executa(QStringLiteral(
                        "INSERT INTO INFESP (NRINSCEST, DTREF, %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(listaColunas()),
                    QVariantList{Inscricao, Referencia} + valores);
        }
    });
}

// One matching row with the flag is enough, even if it is not the one linhaDocumento would pick.
bool CreditoAcumuladoNaReferencia(const QString& Inscricao, const QString& Referencia) {
    return valorUnico(QStringLiteral("SELECT 1 FROM INFESP WHERE NRINSCEST = ? COLLATE NOCASE "
                                     "AND DTREF = ? COLLATE NOCASE AND STCREDACUM = 'S'"),
                      {Inscricao, Referencia})
        .isValid();
}

void ExcluiSecaoEspecial(SecaoEspecial Secao, const QString& Inscricao, const QString& Referencia,
                         const FlagsInfEspeciais& Flags) {
    // An empty reference would make the fuel-map deletion take every month.
    ReferenciaAnterior(Referencia);
    // GravaFlagsInfEspeciais calls emTransacao again inside this one, so emTransacao has to accept
    // nesting.
    emTransacao([&] {
        switch (Secao) {
        case SecaoEspecial::MudancaMunicipio:
            excluiDoDocumento("DETMUDANCA", Inscricao, Referencia);
            break;
        case SecaoEspecial::ValorAdicionado:
            excluiDoDocumento("DETVLADICIONADO", Inscricao, Referencia);
            break;
        case SecaoEspecial::GIICMS:
            excluiDoDocumento("GIICMS", Inscricao, Referencia);
            break;
        case SecaoEspecial::Estoque:
            excluiDoDocumento("ESTOQUE", Inscricao, Referencia);
            break;
        case SecaoEspecial::CreditoAcumulado:
            ExcluiCreditoAcumulado(Inscricao, Referencia);
            break;
        case SecaoEspecial::MovimentoCafeCru:
            ExcluiMovimentoCafe(Inscricao, Referencia);
            break;
        case SecaoEspecial::MRCombustivel:
            ExcluiMRESC(Inscricao, Referencia);
            break;
        case SecaoEspecial::OpcRegApuracao:
            break; // the option of regime keeps no rows of its own
        }
        // Flags is saved as given: the deleted section's own flag is not cleared here, so the
        // caller passes the set as it should stand afterwards.
        GravaFlagsInfEspeciais(Inscricao, Referencia, Flags);
    });
}
