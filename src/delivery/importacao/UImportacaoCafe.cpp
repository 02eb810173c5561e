/*
 * Stores one coffee declaration and the movement and certificate lines that follow it.
 * RegistroCafe checks the header against the document in reading, inserts it, then reads ahead
 * itself until a line of another letter. A movement line stays pending, with a savepoint open,
 * while its certificates are inserted, because ValidaItemCafe counts them in the database. The
 * next movement line or the end of the block settles it: validated and inserted, or undone with
 * its certificates and logged. The closing stock is computed last, from the rows that stayed.
 */
#include "UImportacaoCafe.h"

#include "Banco.h"
#include "UComandUtil.h"
#include "UDMImport.h"
#include "UImportacao.h"
#include "UReferencia.h"
#include "Vazio.h"

#include <memory>
#include <optional>

namespace {

const QString Corrija = QStringLiteral(" Efetue a correção ou tecle <Esc> para cancelar a linha");

// Raises ErroRegra, which gravaPendente turns into a log line and an undone savepoint. As it does
// not return, the code after a call runs only when the rule was met.
[[noreturn]] void recusa(const QString& mensagem) {
    throw ErroRegra(mensagem);
}

QString textoCampo(QStringView campo) {
    return TextoDe(TextoCarga(campo));
}

// An empty text is stored as NULL.
QVariant ouNulo(const QString& t) {
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
}

// A key column that may be empty keeps '' (key columns are NOT NULL).
QVariant chaveTexto(const QString& t) {
    // A null QString is empty too, and Qt's SQL drivers bind it as NULL; the "" literal is empty
    // but not null, so it fits a key column and matches the COALESCE(NRINSCEST2, '') comparison in
    // ValidaItemCafe.
    return t.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(t);
}

// A blank field gives a null number, not zero, so a missing value stays distinct from a typed 0.
// For the bags ValidaItemCafe refuses both; for the ICMS a blank is accepted and goes to the
// insert as null.
QVariant numeroOuVazio(QStringView campo, bool comDecimais) {
    if (campo.trimmed().isEmpty()) return QVariant(QMetaType(QMetaType::Double));
    return comDecimais ? QVariant(LeValorCarga(campo)) : QVariant(double(LeInteiroCarga(campo)));
}

// The kind of a place: STLOCAL of the first LOCAIS row of the code; empty when the
// code is not there.
QString tipoLocal(TDMImport& dm, const QString& local) {
    TConsultaImport& q = dm.t_Local.consulta(
        QStringLiteral("SELECT STLOCAL FROM LOCAIS WHERE SGLOCAL = ? ORDER BY STLOCAL LIMIT 1"), {local});
    const QString r = q.next() ? TextoDe(q.value(0)) : QString();
    q.finish();
    return r;
}

// The operation rules by control code: the place's kind first, then the movement.
void regraOperacao(const TItemCafe& item, const QString& tipo) {
    // The code is compared as a number, so "07" and "7" take the same case. Codes outside 1 to 12
    // carry no rule here; that the code is registered is tested earlier, by ValidaItemCafe.
    bool ok = false;
    const int codigo = item.CDCONTROLE.trimmed().toInt(&ok);
    if (!ok || codigo < 1 || codigo > 12) return;
    const QString& mov = item.STMOVIMENT;
    const bool municipio = tipo == QLatin1String("M");
    const bool estado = tipo == QLatin1String("E");
    const QString entradaOuSaida =
        QStringLiteral("Para esta operação deve ser selecionado um movimento de Entrada ou Saída.");
    const bool ehEntradaOuSaida = mov == QLatin1String("E") || mov == QLatin1String("S");
    // The first broken rule decides the message: code 2 with a place of kind "M" is refused for
    // the place, whatever the movement. A place missing from LOCAIS arrives with an empty kind,
    // which fails each case except 9, where the kind is not tested.
    switch (codigo) {
    case 1:
    case 3:
    case 4:
    case 11:
        if (!municipio)
            recusa(QStringLiteral("Para esta operação deve ser selecionado um código de Municipio."));
        if (!ehEntradaOuSaida) recusa(entradaOuSaida);
        break;
    case 2:
    case 5:
        if (!estado) recusa(QStringLiteral("Para esta operação deve ser selecionado um código de Estado."));
        if (!ehEntradaOuSaida) recusa(entradaOuSaida);
        break;
    case 6:
        if (!municipio)
            recusa(QStringLiteral("Para esta operação deve ser selecionado um código de Municipio."));
        if (mov != QLatin1String("E"))
            recusa(QStringLiteral("Para esta operação deve ser selecionado um movimento de Entrada."));
        break;
    case 7:
    case 8:
    case 12:
        if (!municipio && !estado)
            recusa(
                QStringLiteral("Para esta operação deve ser selecionado um código de Estado ou Municipio."));
        if (!ehEntradaOuSaida) recusa(entradaOuSaida);
        break;
    case 9:
        if (!ehEntradaOuSaida) recusa(entradaOuSaida);
        break;
    // Code 10 is the one case that takes movement "EX"; the others that test the movement want "E"
    // or "S", and code 6 just "E".
    case 10:
        if (!EhZeroOuVazio(item.NRINSCEST3))
            recusa(
                QStringLiteral("Para movimento do tipo exportação não deve preencher o número da Inscrição "
                               "Estadual de descarga."));
        if (tipo != QLatin1String("P"))
            recusa(QStringLiteral("Para esta operação deve ser selecionado um código de País."));
        if (mov != QLatin1String("EX"))
            recusa(QStringLiteral("Para esta operação deve ser selecionado um movimento de Exportação."));
        break;
    default:
        break;
    }
}

// The sequence is a QVariant because callers pass either the item's own NRSEQ as a double or a
// value read straight from MOVCAFE. Certificates inserted in the still open savepoint are counted
// too, being written in the same transaction.
int certificadosDaLinha(TDMImport& dm, const QString& inscricao, const QString& aamm, const QVariant& seq) {
    TConsultaImport& q = dm.t_CertificAux.consulta(
        QStringLiteral("SELECT COUNT(*) FROM CERTIFIC WHERE NRINSCEST = ? AND AAMMREF = ? AND NRSEQ = ?"),
        {inscricao, aamm, seq});
    const int r = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return r;
}

// The order is a contract with insereMovimento: the first eight names pair with chaveMovimento and
// the other nine with the list appended there. A column added or moved here must be added or moved
// there as well.
const QStringList& camposMovimento() {
    static const QStringList campos{
        QStringLiteral("NRINSCEST"), QStringLiteral("AAMMREF"),    QStringLiteral("DTNOTA"),
        QStringLiteral("NRNOTA"),    QStringLiteral("NRINSCEST2"), QStringLiteral("STMOVIMENT"),
        QStringLiteral("SGLIGA"),    QStringLiteral("TPCAFE"),     QStringLiteral("CDLOCAL"),
        QStringLiteral("QTSACAS"),   QStringLiteral("CDCFOP"),     QStringLiteral("CDCONTROLE"),
        QStringLiteral("NRCSIC"),    QStringLiteral("VLICMSREC"),  QStringLiteral("NRINSCEST3"),
        QStringLiteral("CDUF"),      QStringLiteral("NRSEQ")};
    return campos;
}

// The values that identify a movement, used both to start the inserted row and to look for a
// duplicate. NRSEQ is not among them, so two lines equal in these eight values collide even though
// their sequence numbers differ.
QVariantList chaveMovimento(const TItemCafe& i) {
    return {i.NRINSCEST,
            i.AAMMREF,
            i.DTNOTA.toString(Qt::ISODate),
            i.NRNOTA,
            chaveTexto(i.NRINSCEST2),
            i.STMOVIMENT,
            i.SGLIGA,
            chaveTexto(i.TPCAFE)};
}

void insereMovimento(TDMImport& dm, const TItemCafe& i) {
    dm.t_MovCafe.insere(camposMovimento(),
                        chaveMovimento(i) + QVariantList{ouNulo(i.CDLOCAL), i.QTSACAS, ouNulo(i.CDCFOP),
                                                         ouNulo(i.CDCONTROLE), ouNulo(i.NRCSIC), i.VLICMSREC,
                                                         ouNulo(i.NRINSCEST3), ouNulo(i.CDUF),
                                                         double(i.NRSEQ)});
}

// A "B" record: the fields of one movement line. A date AAAAMMDD, the bags and the
// ICMS may be blank (empty); anything else that does not read raises ErroConversao.
TItemCafe leItem(const TImportacao& imp, const QString& inscricao, const QString& aamm, int seq) {
    // The columns are contiguous from 2 to 99, each field starting where the one before ends (2 +
    // 7 = 9, 9 + 8 = 17), so changing one width shifts all the fields after it.
    TItemCafe i;
    i.NRINSCEST = inscricao;
    i.AAMMREF = aamm;
    i.NRSEQ = seq;
    i.NRNOTA = textoCampo(imp.Campo(2, 7));
    const QStringView data = imp.Campo(9, 8);
    // The parts are reordered for LeDataCarga: 20170315 becomes 15/03/2017. A blank date leaves
    // DTNOTA null, which ValidaItemCafe later refuses with its own message.
    if (!data.trimmed().isEmpty())
        i.DTNOTA = LeDataCarga(CampoCarga(data, 7, 2).toString() + QLatin1Char('/') +
                               CampoCarga(data, 5, 2).toString() + QLatin1Char('/') +
                               CampoCarga(data, 1, 4).toString());
    i.NRINSCEST2 = textoCampo(imp.Campo(17, 15));
    i.CDLOCAL = textoCampo(imp.Campo(32, 5));
    i.QTSACAS = numeroOuVazio(imp.Campo(37, 5), false);
    i.SGLIGA = textoCampo(imp.Campo(42, 2));
    i.TPCAFE = textoCampo(imp.Campo(44, 3));
    i.CDCFOP = textoCampo(imp.Campo(47, 4));
    i.STMOVIMENT = textoCampo(imp.Campo(51, 2));
    i.CDCONTROLE = textoCampo(imp.Campo(53, 2));
    i.NRCSIC = textoCampo(imp.Campo(55, 17));
    i.VLICMSREC = numeroOuVazio(imp.Campo(72, 11), true);
    i.NRINSCEST3 = textoCampo(imp.Campo(83, 15));
    i.CDUF = textoCampo(imp.Campo(98, 2));
    return i;
}

// The line read from a "B" and not yet stored: its certificates are stored at once
// inside its savepoint, which goes back when the line is refused.
struct LinhaPendente {
    TItemCafe item;
    int numLinha = 0;
    std::unique_ptr<Transacao> unidade;
};

} // namespace

// Raises ErroRegra at the first broken rule and writes nothing. It must run after the item's
// certificates are stored, since it counts them, and before the item itself is inserted, or the
// final duplicate test would find the item's own row.
void ValidaItemCafe(TDMImport& DM, const TItemCafe& Item) {
    const TItemCafe& i = Item;
    if (EhZeroOuVazio(i.NRNOTA)) recusa(QStringLiteral("Preencha o numero da Nota."));
    if (i.DTNOTA.isNull()) recusa(QStringLiteral("Preencha a Data da Nota."));
    if (EhZeroOuVazio(i.CDCONTROLE) || !DM.t_Controle.existe({i.CDCONTROLE}))
        recusa(QStringLiteral("Código de Controle Inválido."));
    if (i.STMOVIMENT.isEmpty() || !DM.t_Movimento.existe({i.STMOVIMENT}))
        recusa(QStringLiteral("Tipo de Movimento Inválido."));
    if (i.CDLOCAL.isEmpty()) recusa(QStringLiteral("Preencha o Local."));
    if (i.SGLIGA.isEmpty() || !DM.t_Ligas.existe({i.SGLIGA}))
        recusa(QStringLiteral("Liga do Café Inválida."));
    if (i.QTSACAS.isNull() || i.QTSACAS.toDouble() == 0)
        recusa(QStringLiteral("Preencha a quantidade de sacas de café."));
    if (EhZeroOuVazio(i.CDCFOP)) recusa(QStringLiteral("Preencha o Codigo Fiscal SINIEF."));
    if (!DM.T_cfop.existe({i.CDCFOP})) recusa(QStringLiteral("Codigo Fiscal SINIEF inexistente."));
    // With NRINSCEST3 filled the UF is mandatory and must exist; without it the UF may be empty,
    // but one that is given must still exist.
    const bool descarga = !EhZeroOuVazio(i.NRINSCEST3);
    const bool ufValida = !i.CDUF.isEmpty() && DM.t_Local2.existe({i.CDUF});
    if (descarga ? !ufValida : (!i.CDUF.isEmpty() && !ufValida))
        recusa(QStringLiteral("UF de Destino Inválida.") + Corrija);

    // Both dates become month counts, so the day plays no part and the limits cross the year end.
    // For reference 201703 an entry may be dated from December 2016 to March 2017, and any other
    // movement from February to March 2017.
    const int referencia = ContaMesesAnoMes(i.AAMMREF);
    const int emissao = ContaMeses(i.DTNOTA.year(), i.DTNOTA.month());
    if (emissao > referencia)
        recusa(QStringLiteral("A data de emissão não pode ser superior ao mês de referência."));
    const bool entrada = i.STMOVIMENT == QLatin1String("E");
    if (entrada && emissao < referencia - 3)
        recusa(
            QStringLiteral("A data de emissão não pode ser anterior ao mês de referência menos três meses.") +
            Corrija);
    if (!entrada && emissao < referencia - 1)
        recusa(QStringLiteral("A data de emissão não pode ser anterior ao mês de referência menos um mês.") +
               Corrija);

    const QString tipo = tipoLocal(DM, i.CDLOCAL);
    regraOperacao(i, tipo);

    // The other items of the same note agree with this one.
    QList<QVariant> outrosItens;
    {
        // Looks at the items already stored for the same note, counterparty and movement; the item
        // under test is not in the table yet. The first five selected columns, proprios and
        // mensagens share one order, so index 3 is the CFOP in all three. NRSEQ comes sixth and is
        // collected for the certificate rule below.
        TConsultaImport& q = DM.t_MovAux.consulta(
            QStringLiteral("SELECT DTNOTA, CDCONTROLE, CDLOCAL, CDCFOP, NRCSIC, NRSEQ FROM MOVCAFE "
                           "WHERE NRINSCEST = ? AND AAMMREF = ? AND NRNOTA = ? AND "
                           "COALESCE(NRINSCEST2, '') = ? AND STMOVIMENT = ? AND NRSEQ <> ? ORDER BY NRSEQ"),
            {i.NRINSCEST, i.AAMMREF, i.NRNOTA, chaveTexto(i.NRINSCEST2), i.STMOVIMENT, double(i.NRSEQ)});
        const QString proprios[] = {i.DTNOTA.toString(Qt::ISODate), i.CDCONTROLE, i.CDLOCAL, i.CDCFOP,
                                    i.NRCSIC};
        const QString mensagens[] = {
            QStringLiteral("Existe um item desta nota com data de emissão diferente."),
            QStringLiteral("Existe um item desta nota com código de operação diferente."),
            QStringLiteral("Existe um item desta nota com Código de Localidade diferente."),
            QStringLiteral("Existe um item desta nota com Codigo Fiscal SINIEF diferente."),
            QStringLiteral("Existe um item desta nota com Número do CSIC diferente."),
        };
        while (q.next()) {
            for (int c = 0; c < 5; ++c)
                if (TextoDe(q.value(c)) != proprios[c]) {
                    // recusa leaves the function, so the query has to be finished here; the finish
                    // after the loop would not be reached.
                    q.finish();
                    recusa(mensagens[c]);
                }
            outrosItens << q.value(5);
        }
        q.finish();
    }

    // The place's kind decides the counterparty: forbidden for "P", required for "M", and for "E"
    // required when the movement is "S" but optional on an entry.
    const bool contraparte = !EhZeroOuVazio(i.NRINSCEST2);
    if (tipo == QLatin1String("P") && contraparte)
        recusa(QStringLiteral(
            "Para exportação ou devolução para o exterior, a Inscrição Estadual de destino não "
            "deve ser preenchida."));
    if (tipo == QLatin1String("E") && i.STMOVIMENT == QLatin1String("S") && !contraparte)
        recusa(QStringLiteral("Preencha a Inscrição Estadual de Destino de Café."));
    if (tipo == QLatin1String("M") && !contraparte)
        recusa(i.STMOVIMENT == QLatin1String("S")
                   ? QStringLiteral("Preencha a Inscrição Estadual de Destino do Café.")
                   : QStringLiteral("Preencha a Inscrição Estadual de Origem do Café."));
    if (!EhZeroOuVazio(i.NRCSIC) && !(entrada && tipo == QLatin1String("E")))
        recusa(QStringLiteral(
            "O número do CSIC deve ser informado somente para operações de entradas interestaduais."));

    // Just one item of a note may hold certificates. If item 1 has one, item 2 passes without any
    // and is refused with its own. An entry may have none or one; other movements have no upper
    // limit.
    const int certificados = certificadosDaLinha(DM, i.NRINSCEST, i.AAMMREF, double(i.NRSEQ));
    if (certificados > 0)
        for (const QVariant& outro : std::as_const(outrosItens))
            if (certificadosDaLinha(DM, i.NRINSCEST, i.AAMMREF, outro) > 0)
                recusa(QStringLiteral("Já existem certicados cadastrados para outro item desta Nota."));
    if (entrada && certificados > 1)
        recusa(QStringLiteral("As operações de Entrada devem ter apenas um Certificado de Origem."));

    if (DM.t_MovAux.existe(chaveMovimento(i))) recusa(QStringLiteral("Item de Nota Fiscal já Cadastrado."));
}

void RegistroCafe(TImportacao& Imp) {
    TDMImport& dm = Imp.DM;
    const QString inscricao = FormataInscricaoCarga(Imp.Campo(2, 9));
    if (!Imp.ContribuinteCadastrado(inscricao)) {
        Imp.Log(QStringLiteral("O contribuinte ") + inscricao +
                QStringLiteral(" ainda não esta cadastrado no sistema"));
        return;
    }
    const QString aamm = Imp.Campo(11, 4).toString() + Imp.Campo(15, 2).toString();
    // A year or month that does not convert leaves the month at 0, which MesAnoValidos rejects, so
    // unreadable and out-of-range references share one log message showing the text as it came.
    int mes = 0, ano = 0;
    try {
        ano = LeInteiroCarga(Imp.Campo(11, 4));
        mes = LeInteiroCarga(Imp.Campo(15, 2));
    } catch (const ErroConversao&) {
        mes = 0;
    }
    if (!TImportacao::MesAnoValidos(mes, ano)) {
        Imp.Log(QStringLiteral("Referência Inválida - ") + aamm);
        return;
    }
    // The declaration belongs to the document being read: one of another taxpayer or
    // month would put its rows, and the flag, where the document's are not.
    const QString aammDocumento = AnoMesReferencia(Imp.Referencia);
    if (inscricao != Imp.Inscricao || aamm != aammDocumento) {
        Imp.Log(Imp.NumeroLinha() + QStringLiteral(": Registro A do contribuinte ") + inscricao +
                QStringLiteral(" na referência ") + aamm +
                QStringLiteral(" não pertence ao documento em leitura."));
        return;
    }
    if (dm.t_DecCafe.existe({inscricao, aamm})) {
        Imp.Log(QStringLiteral("O contribuinte ") + inscricao +
                QStringLiteral(" já possui documento na referência ") + aamm);
        return;
    }
    const bool gravada = Imp.EmRegistro([&] {
        // The file's digit is stored one lower, as text: 1 becomes "0" and 2 becomes "1". Both
        // fields are converted before the insert, so a bad value leaves neither the declaration
        // nor the flag below.
        const QString original = QString::number(LeInteiroCarga(Imp.Campo(17, 1)) - 1);
        const double inicial = LeInteiroCarga(Imp.Campo(18, 7));
        dm.t_DecCafe.insere({QStringLiteral("NRINSCEST"), QStringLiteral("AAMMREF"),
                             QStringLiteral("STORIGINAL"), QStringLiteral("QTGLOBINI")},
                            {inscricao, aamm, original, inicial});
        // This row is keyed by the document's own Referencia, not by the year-first aamm used in
        // the coffee tables.
        dm.t_InfEsp.atualiza({QStringLiteral("STMOVCACRU")}, {QStringLiteral("S")},
                             {Imp.Inscricao, Imp.Referencia});
    });
    if (!gravada) return;

    // The coffee block: movement lines and their certificates, until a line of
    // another letter or the end of the file.
    int contador = 0;
    std::optional<LinhaPendente> pendente;
    // The number is a parameter because the fault may lie in the pending line or in the current
    // one, such as a bad certificate. With nothing pending it just logs.
    auto descarta = [&](const QString& numero, const QString& mensagem) {
        if (pendente) {
            pendente->unidade->desfaz();
            pendente.reset();
        }
        Imp.Log(numero + QStringLiteral(": ") + mensagem);
    };
    // Checks and stores the pending line; a refusal is logged with the line's own number.
    auto gravaPendente = [&] {
        if (!pendente) return;
        const QString numero = QString::number(pendente->numLinha);
        try {
            ValidaItemCafe(dm, pendente->item);
            insereMovimento(dm, pendente->item);
        } catch (const ErroBanco& e) {
            // A duplicate key refuses this line alone; any other database error goes on up and
            // ends the import of the block.
            if (!e.chaveDuplicada()) throw;
            descarta(numero, QStringLiteral("Item de Nota Fiscal já Cadastrado."));
            return;
        } catch (const ErroRegra& e) {
            descarta(numero, e.mensagem());
            return;
        }
        pendente->unidade->confirma();
        pendente.reset();
    };

    while (Imp.TemLinhas()) {
        Imp.LeLinha();
        // An empty line cancels the pending movement with its certificates but does not end the
        // block. "C" lines after it are refused until another "B" comes.
        if (Imp.Linha.isEmpty()) {
            descarta(Imp.NumeroLinha(), QStringLiteral("Linha Vazia"));
            continue;
        }
        const QChar letra = Imp.LetraRegistro();
        if (letra == QLatin1Char('B')) {
            // The previous movement is settled before a new savepoint opens, so two are not open
            // together and all its certificates are present when it is checked. The counter
            // advances for refused lines too: if the second of three is refused, the stored NRSEQ
            // values are 1 and 3.
            gravaPendente();
            ++contador;
            pendente.emplace();
            pendente->numLinha = Imp.NumLinha;
            pendente->unidade = std::make_unique<Transacao>(dm.banco());
            try {
                pendente->item = leItem(Imp, inscricao, aamm, contador);
            } catch (const ErroConversao& e) {
                descarta(Imp.NumeroLinha(), e.mensagem());
            }
            continue;
        }
        if (letra == QLatin1Char('C')) {
            // Covers a certificate before the first "B" as well as one whose "B" has already been
            // dropped.
            if (contador == 0 || !pendente) {
                Imp.Log(Imp.NumeroLinha() + QStringLiteral(": Falta Registro de Movimento de Café"));
                continue;
            }
            // A certificate that fails takes the whole item with it: the savepoint is shared, so
            // the movement and the certificates stored earlier for it go too. An empty number is
            // raised as ErroConversao to take that same path.
            try {
                const QString numero = textoCampo(Imp.Campo(2, 7));
                const double valor = LeValorCarga(Imp.Campo(9, 11));
                // The certificate's number is part of its key.
                if (numero.isEmpty())
                    throw ErroConversao(QStringLiteral("Preencha o número do Certificado de Origem."));
                dm.t_Certific.insere({QStringLiteral("NRINSCEST"), QStringLiteral("AAMMREF"),
                                      QStringLiteral("NRSEQ"), QStringLiteral("STMOVIMENT"),
                                      QStringLiteral("NRCERTIFIC"), QStringLiteral("VLCERTIFIC")},
                                     {inscricao, aamm, double(pendente->item.NRSEQ),
                                      ouNulo(pendente->item.STMOVIMENT), numero, valor});
            } catch (const ErroBanco& e) {
                if (!e.chaveDuplicada()) throw;
                descarta(Imp.NumeroLinha(),
                         QStringLiteral("Certificado de Origem já informado para este item."));
            } catch (const ErroConversao& e) {
                descarta(Imp.NumeroLinha(), e.mensagem());
            }
            continue;
        }
        // The line belongs to another record, so it is handed back for dispatch instead of being
        // skipped by the next read.
        Imp.LerProxima = false;
        break;
    }
    // The last movement has no following "B" to settle it. This runs for both ways out of the
    // loop, and before the total, which would otherwise miss its bags.
    gravaPendente();

    // Entries add and every other movement subtracts: 100 initial bags, 50 in by "E", 30 out by
    // "S" and 20 by "EX" close at 100. Without movements the sum is NULL, and COALESCE makes the
    // closing stock equal the initial one.
    dm.t_DecCafe.consulta(
        QStringLiteral(
            "UPDATE DECCAFE SET QTGLOBFIM = QTGLOBINI + (SELECT COALESCE(SUM(CASE WHEN STMOVIMENT = 'E' "
            "THEN QTSACAS ELSE -QTSACAS END), 0) FROM MOVCAFE WHERE NRINSCEST = ? AND AAMMREF = ?) "
            "WHERE NRINSCEST = ? AND AAMMREF = ?"),
        {inscricao, aamm, inscricao, aamm}, true);
}
