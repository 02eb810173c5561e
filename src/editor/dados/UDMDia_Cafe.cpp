// The raw-coffee declaration and its movement lines: field rules, the defaults of a
// new line, and what happens before a line is edited, posted, cancelled or deleted.
#include "UDMDia.h"
#include "UReferencia.h"
#include "Vazio.h"

#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "Formatos.h"
#include "Mensagens.h"
#include "UComandDigitos.h"
#include "UComandUtil.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace {

// The leading space matters: the text is glued straight onto a sentence that already ends in a
// full stop.
const QString Corrija = QStringLiteral(" Efetue a correção ou tecle <Esc> para cancelar a linha");
// Variant used when another stored item of the same invoice disagrees with the line, in check 12
// of ValidaLinhaCafe.
const QString CorrijaItem = QStringLiteral(" Efetue a correção ou pressione <ESC> para cancelar a linha");

// The eight fields of a line's key, in the order of the table's key.
const char* const CamposChave[] = {"NRINSCEST",  "AAMMREF",    "DTNOTA", "NRNOTA",
                                   "NRINSCEST2", "STMOVIMENT", "SGLIGA", "TPCAFE"};

// Does not return, so callers go on to the next statement knowing the rule just tested holds. That
// is why the checks below need no else branches or error flags.
[[noreturn]] void recusa(const QString& mensagem) {
    throw ErroRegra(mensagem);
}

// An issue date, invoice, place... compared as the table stores them.
bool mesmoValor(const Dataset& a, const Dataset& b, const char* campo) {
    // Compares the stored form of both sides as text, so a date or number held under different
    // column types in the two datasets is matched by what the table keeps, not by how it is
    // displayed.
    const QString nome = QString::fromLatin1(campo);
    return TextoDe(a.field(nome).storedValue()) == TextoDe(b.field(nome).storedValue());
}

// The typed text of the numeric-text fields: digits the user may leave empty.
void textoNumerico(Field& f, const QString& t) {
    if (t.trimmed().isEmpty()) {
        f.clear();
        return;
    }
    // The parsed number serves only as a test; the field receives the typed text itself. Blank
    // text was already turned into null above, so it is not an error here.
    if (!Formatos::leValor(t)) recusa(QStringLiteral("Conteúdo Inválido.") + Corrija);
    f.setValue(t);
}

// Accepts null, because whether a quantity is required is decided when the line is posted. The
// range is tested before the fraction: with a maximum of 99999, 100000.5 is refused for its range
// and 12.5 for not being whole.
void inteiroEntre(const Field& f, double maximo, const QString& faixa) {
    if (f.isNull()) return;
    const double v = f.asFloat();
    if (v < 0 || v > maximo) recusa(faixa);
    if (v != std::floor(v)) recusa(QStringLiteral("O valor deve ser inteiro"));
}

// Meant for queries that select the constant 1: a valid result then means a row was found, with no
// risk of confusing a null column with a missing row.
bool existe(QSqlDatabase db, const QString& sql, const QVariantList& valores) {
    return valorUnico(db, sql, valores).isValid();
}

} // namespace

void TDMDia::preparaCafe() {
    // The movement lines, in the order the grid shows them; the last three are the
    // line's identity and stay hidden.
    Dataset& m = *t_MovCAFE;
    // The calculated column has to be added before the ordering below, which places it by name
    // among the stored ones.
    m.addField(FieldDef(QStringLiteral("calc_VLCertific"), ColumnType::Amount, 0, FieldKind::Calculated))
        .setDisplayFormat(QStringLiteral("#,##0.00"));
    const char* const ordem[] = {"NRNOTA",    "DTNOTA",          "NRINSCEST2", "CDCONTROLE", "STMOVIMENT",
                                 "CDLOCAL",   "SGLIGA",          "TPCAFE",     "QTSACAS",    "CDCFOP",
                                 "NRCSIC",    "calc_VLCertific", "VLICMSREC",  "NRINSCEST3", "CDUF",
                                 "NRINSCEST", "AAMMREF",         "NRSEQ"};
    // Fields are placed from left to right, so a later move does not disturb the positions already
    // given.
    int posicao = 0;
    for (const char* nome : ordem)
        m.moveField(QString::fromLatin1(nome), posicao++);
    for (const char* nome : {"NRINSCEST", "AAMMREF", "NRSEQ"})
        m[nome].setVisible(false);
    m["NRNOTA"].setEditMask(QStringLiteral("9999999"));
    m["DTNOTA"].setEditMask(QStringLiteral("!99/99/9999;1;_"));
    m["NRINSCEST2"].setEditMask(QStringLiteral("999999999999999;0; "));
    m["NRCSIC"].setEditMask(QStringLiteral("99999999999999999;0; "));
    m["NRINSCEST3"].setEditMask(QStringLiteral("999999999999999;0; "));
    m["VLICMSREC"].setDisplayFormat(QStringLiteral("#,##0.00")).setEditFormat(QStringLiteral("###0.00"));
    // Same wording as check 16 of ValidaLinhaCafe, so the user reads one message whether the
    // duplicate is found by that check or by the table's own key.
    m.setDuplicateKeyMessage(QStringLiteral("Item de Nota Fiscal já Cadastrado.") + Corrija);

    // The SetText handlers receive what was typed and decide what is stored; the Validate handlers
    // further down judge a value already in the field.
    m["NRNOTA"].def().onSetText = [this](Field& f, const QString& t) { t_MovCAFENRNOTASetText(f, t); };
    m["DTNOTA"].def().onSetText = [this](Field& f, const QString& t) { t_MovCAFEDTNOTASetText(f, t); };
    m["NRINSCEST2"].def().onSetText = [this](Field& f, const QString& t) {
        t_MovCAFENRINSCEST2SetText(f, t);
    };
    m["NRCSIC"].def().onSetText = [this](Field& f, const QString& t) { t_MovCAFENRCSICSetText(f, t); };
    m["NRINSCEST3"].def().onSetText = [this](Field& f, const QString& t) {
        t_MovCAFENRINSCEST3SetText(f, t);
    };
    m["QTSACAS"].def().onValidate = [this](Field& f) { t_MovCAFEQTSACASValidate(f); };
    m["VLICMSREC"].def().onValidate = [this](Field& f) { t_MovCAFEVLICMSRECValidate(f); };

    m.afterOpen = [this](Dataset& ds) { t_MovCAFEAfterOpen(ds); };
    m.beforeClose = [this](Dataset& ds) { t_MovCAFEBeforeClose(ds); };
    m.onNewRecord = [this](Dataset& ds) { t_MovCAFENewRecord(ds); };
    m.beforeEdit = [this](Dataset& ds) { t_MovCAFEBeforeEdit(ds); };
    m.beforePost = [this](Dataset& ds) { t_MovCAFEBeforePost(ds); };
    m.afterPost = [this](Dataset& ds) { t_MovCAFEAfterPost(ds); };
    m.beforeCancel = [this](Dataset& ds) { t_MovCAFEBeforeCancel(ds); };
    m.beforeDelete = [this](Dataset& ds) { t_MovCAFEBeforeDelete(ds); };
    // Once the line and its certificates are gone together, the certificates shown follow.
    m.afterDelete = [this](Dataset&) {
        if (t_Certific->isActive()) t_Certific->refresh();
        AtualizaSaldoCafe();
    };
    m.onCalcFields = [this](Dataset& ds) { t_MovCAFECalcFields(ds); };

    t_DecCafe->beforeClose = [this](Dataset& ds) { t_DecCafeBeforeClose(ds); };
    // The final stock is worked out from the lines, never typed.
    t_DecCafe->field(QStringLiteral("QTGLOBFIM")).setReadOnly(true);
    t_DecCafe->field(QStringLiteral("QTGLOBINI")).def().onValidate = [this](Field& f) {
        t_DecCafeQTGLOBINIValidate(f);
    };

    // Companions. The stored lines and the entry certificates are read through
    // bound queries, so every search sees what is stored right now and only the rows
    // it needs.
    t_MovAux = new Dataset(this);
    t_MovAux->setObjectName(QStringLiteral("t_MovAux"));
    t_MovAux->setSql(QStringLiteral(
        "SELECT NRINSCEST, AAMMREF, DTNOTA, NRNOTA, NRINSCEST2, STMOVIMENT, SGLIGA, TPCAFE, CDLOCAL, CDCFOP, "
        "CDCONTROLE, NRCSIC, NRSEQ FROM MOVCAFE WHERE NRINSCEST = :NRINSCEST AND AAMMREF = :AAMMREF "
        "ORDER BY NRSEQ"));
    // ValidaLinhaCafe reads these columns by name when it compares the items of an invoice. A
    // column added to that comparison must appear both in the SELECT and in these field lists.
    for (const char* nome : {"NRINSCEST", "AAMMREF", "NRNOTA", "NRINSCEST2", "STMOVIMENT", "SGLIGA", "TPCAFE",
                             "CDLOCAL", "CDCFOP", "CDCONTROLE", "NRCSIC"})
        t_MovAux->addField(FieldDef(QString::fromLatin1(nome), ColumnType::Text));
    t_MovAux->addField(FieldDef(QStringLiteral("DTNOTA"), ColumnType::Date));
    t_MovAux->addField(FieldDef(QStringLiteral("NRSEQ"), ColumnType::Amount));

    // The key begins with NRINSCEST and AAMMREF, which is what lets t_MovCAFEAfterOpen limit the
    // table to one document by giving a range on those two columns alone.
    t_Certific = tabela("t_Certific", "CERTIFIC", "NRINSCEST;AAMMREF;NRSEQ;NRCERTIFIC");
    t_Certific->field(QStringLiteral("VLCERTIFIC")).setDisplayFormat(QStringLiteral("#,##0.00"));

    t_CertificAux = new Dataset(this);
    t_CertificAux->setObjectName(QStringLiteral("t_CertificAux"));
    // Deliberately not limited to one document: it finds a certificate number under a given
    // movement wherever it was registered. Check 15 uses it to keep an entry certificate from
    // being used twice, and the ordering decides which owner the message names.
    t_CertificAux->setSql(
        QStringLiteral("SELECT NRINSCEST, AAMMREF, NRSEQ, NRCERTIFIC, STMOVIMENT FROM CERTIFIC "
                       "WHERE NRCERTIFIC = :NRCERTIFIC AND STMOVIMENT = :STMOVIMENT "
                       "ORDER BY NRINSCEST, AAMMREF, NRSEQ"));
    for (const char* nome : {"NRINSCEST", "AAMMREF", "NRCERTIFIC", "STMOVIMENT"})
        t_CertificAux->addField(FieldDef(QString::fromLatin1(nome), ColumnType::Text));
    t_CertificAux->addField(FieldDef(QStringLiteral("NRSEQ"), ColumnType::Amount));

    auto titulo = [](Dataset* ds, const char* campo, const char* texto) {
        ds->field(QString::fromLatin1(campo)).setLabel(QString::fromUtf8(texto));
    };
    t_Controle = tabela("t_Controle", "CODIGOS", "CDCONTROLE");
    titulo(t_Controle, "CDCONTROLE", "Cod.");
    titulo(t_Controle, "DSCONTROLE", "Operações");
    t_Movimento = tabela("t_Movimento", "MOVIMENT", "CDMOVIMENT");
    titulo(t_Movimento, "CDMOVIMENT", "Cód.");
    titulo(t_Movimento, "DSMOVIMENT", "Descrição");
    t_Local = tabela("t_Local", "LOCAIS", "SGLOCAL");
    titulo(t_Local, "SGLOCAL", "Cód.");
    titulo(t_Local, "DSLOCAL", "Local");
    // Second view of LOCAIS with no key given, because it is ordered by the IND_DSLOCAL index
    // instead. t_Local reaches the same rows by SGLOCAL.
    t_Local1 = tabela("t_Local1", "LOCAIS", nullptr);
    t_Local1->setIndexName(QStringLiteral("IND_DSLOCAL"));
    titulo(t_Local1, "SGLOCAL", "Cód.");
    titulo(t_Local1, "DSLOCAL", "Local");
    // In ESTADOS the key column is also called SGLOCAL; the CDUF of a line is checked against it.
    t_Local2 = tabela("t_Local2", "ESTADOS", "SGLOCAL");
    titulo(t_Local2, "SGLOCAL", "Sigla");
    titulo(t_Local2, "DSLOCAL", "Local");
    t_Ligas = tabela("t_Ligas", "LIGAS", "SGLIGA");
    titulo(t_Ligas, "SGLIGA", "Cód.");
    titulo(t_Ligas, "DSLIGA", "Liga");
    T_cfop = tabela("T_cfop", "CFOP", "CDCFOP");
}

namespace {
// The companions t_MovCAFE opens and closes with it.
QList<Dataset*> companheiros(const TDMDia& dm) {
    // Both the opening and the closing handler walk this list, so a companion added here is
    // handled by both. The datasets must already have been created by preparaCafe.
    return {dm.t_Controle, dm.t_Movimento, dm.t_Local,    dm.t_Local1, dm.t_Local2,
            dm.t_Ligas,    dm.T_cfop,      dm.t_Certific, dm.t_MovAux, dm.t_CertificAux};
}

} // namespace

// ---------------------------------------------------------------------------
// Declaration

void TDMDia::t_DecCafeBeforeClose(Dataset& DataSet) {
    // A nonzero tag switches this handler off: nothing pending is posted and the lines stay open
    // while the declaration closes.
    if (DataSet.tag != 0) return;
    comCodigo(QStringLiteral("[DMDIA-ERR019]"), [&] {
        // The declaration is posted first, so it is no longer in edit when posting the line
        // triggers the stock update. GravaSaldoCafe then edits and posts it by itself and leaves
        // nothing pending. If a post is refused, the exception leaves this block before the lines
        // are closed.
        if (t_DecCafe->isEditing()) t_DecCafe->post();
        if (t_MovCAFE->isActive() && t_MovCAFE->isEditing()) t_MovCAFE->post();
        t_MovCAFE->close();
    });
}

void TDMDia::t_DecCafeQTGLOBINIValidate(Field& Sender) {
    comCodigo(QStringLiteral("[DMDIA-ERR028]"),
              [&] { inteiroEntre(Sender, 9999999, QStringLiteral("O Valor deve estar entre 0 e 9999999")); });
}

// ---------------------------------------------------------------------------
// Opening and closing the lines

void TDMDia::t_MovCAFEAfterOpen(Dataset&) {
    comCodigo(QStringLiteral("[DMDIA-ERR020]"), [&] {
        // The bound searches start on the open document; each search binds its own.
        const QString aamm = AnoMesOuVazio(DTREF);
        // Parameters are bound before the loop below opens the queries. NewRecord and
        // ValidaLinhaCafe bind them again through releLinhas before relying on the rows.
        t_MovAux->setParam(QStringLiteral("NRINSCEST"), NRINSCEST);
        t_MovAux->setParam(QStringLiteral("AAMMREF"), aamm);
        t_CertificAux->setParam(QStringLiteral("NRCERTIFIC"), QString());
        t_CertificAux->setParam(QStringLiteral("STMOVIMENT"), QStringLiteral("E"));
        // The certificates of the open document; the certificate window narrows it to a line.
        t_Certific->setRange({NRINSCEST, aamm}, {NRINSCEST, aamm});
        for (Dataset* ds : companheiros(*this))
            ds->open();
    });
}

void TDMDia::t_MovCAFEBeforeClose(Dataset&) {
    comCodigo(QStringLiteral("[DMDIA-ERR022]"), [&] {
        for (Dataset* ds : companheiros(*this))
            ds->close();
    });
}

// ---------------------------------------------------------------------------
// A line's life

namespace {
// Reads the stored lines of a document afresh into t_MovAux.
void releLinhas(Dataset& aux, const QString& inscricao, const QString& aamm) {
    aux.setParam(QStringLiteral("NRINSCEST"), inscricao);
    aux.setParam(QStringLiteral("AAMMREF"), aamm);
    // Changing the parameters does not by itself bring new rows, so an open dataset is refreshed
    // and a closed one opened. Callers need not know which state it was in.
    if (aux.isActive())
        aux.refresh();
    else
        aux.open();
}
} // namespace

void TDMDia::t_MovCAFENewRecord(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR027]"), [&] {
        // The module's own NRINSCEST and DTREF are only the fallback. When a declaration record is
        // present its key wins, so the new line belongs to the declaration on screen.
        QString inscricao = NRINSCEST;
        QString aamm = AnoMesOuVazio(DTREF);
        if (t_DecCafe->isActive() && !t_DecCafe->isEmpty()) {
            inscricao = (*t_DecCafe)["NRINSCEST"].asString();
            aamm = (*t_DecCafe)["AAMMREF"].asString();
        }
        DataSet[QStringLiteral("NRINSCEST")].setValue(inscricao);
        DataSet[QStringLiteral("AAMMREF")].setValue(aamm);
        // The sequence number is taken from freshly read rows, not from the grid.
        releLinhas(*t_MovAux, inscricao, aamm);
        // Starting at zero gives the first line of an empty document number 1. With stored numbers
        // 1, 2 and 5 the new line gets 6: gaps are not filled, which matters because certificates
        // are tied to a line by this number.
        qint64 maior = 0;
        for (t_MovAux->first(); !t_MovAux->eof(); t_MovAux->next())
            maior = std::max(maior, t_MovAux->field(QStringLiteral("NRSEQ")).asInteger());
        DataSet[QStringLiteral("NRSEQ")].setValue(double(maior + 1));
    });
}

namespace {
// The result follows the order of CamposChave, and CancelaCertificadosLinha picks the movement out
// of it by position. Reordering that array would silently change what it reads.
QStringList chaveDaLinha(const Dataset& ds) {
    QStringList r;
    for (const char* campo : CamposChave)
        r << ds.field(QString::fromLatin1(campo)).asString();
    return r;
}

// Identifies a line towards CERTIFIC. The order of the three values must match the three
// placeholders of SqlCertificadosLinha.
QVariantList linhaDoDocumento(const Dataset& ds) {
    return {ds.field(QStringLiteral("NRINSCEST")).storedValue(),
            ds.field(QStringLiteral("AAMMREF")).storedValue(),
            ds.field(QStringLiteral("NRSEQ")).storedValue()};
}

// Starts at FROM so that callers can put SELECT 1, a SUM or DELETE in front and be sure they all
// address the same certificates.
const QString SqlCertificadosLinha =
    QStringLiteral("FROM CERTIFIC WHERE NRINSCEST = ? AND AAMMREF = ? AND NRSEQ = ?");
} // namespace

// Takes a snapshot while the line still holds its stored values. Check 16 uses the key to see
// whether it changed, and cancelling uses both members to tell certificates that were there before
// from those added during the edit. They describe an edited line, so both readers test for the
// Insert state first.
void TDMDia::t_MovCAFEBeforeEdit(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR024]"), [&] {
        ChaveLinhaAnterior = chaveDaLinha(DataSet);
        LinhaTinhaCertificados =
            existe(DataSet.database(), QStringLiteral("SELECT 1 ") + SqlCertificadosLinha,
                   linhaDoDocumento(DataSet));
    });
}

// An exception thrown by ValidaLinhaCafe is what refuses the line.
void TDMDia::t_MovCAFEBeforePost(Dataset&) {
    comCodigo(QStringLiteral("[DMDIA-ERR025]"), [&] { ValidaLinhaCafe(); });
}

void TDMDia::t_MovCAFEAfterPost(Dataset&) {
    // The post may have re-marked the line's certificates.
    if (t_Certific->isActive()) t_Certific->refresh();
    // Has to come after the post, because the summary counts lines as they are stored.
    AtualizaSaldoCafe();
}

void TDMDia::t_MovCAFEBeforeCancel(Dataset&) {
    comCodigo(QStringLiteral("[DMDIA-ERR021]"), [&] { CancelaCertificadosLinha(); });
}

void TDMDia::t_MovCAFEBeforeDelete(Dataset&) {
    comCodigo(QStringLiteral("[DMDIA-ERR023]"), [&] {
        // The question comes before anything is touched. Answering no throws, so neither the
        // certificates nor the line are deleted.
        if (!Mensagens::confirma(QStringLiteral("O registro ativo será excluído.\rDeseja continuar?"),
                                 QStringLiteral("Confirma?")))
            throw Abortar();
        // The certificates go first, while the line's NRSEQ can still be read from the current
        // record.
        ExcluiCertificadosLinha();
    });
}

void TDMDia::t_MovCAFECalcFields(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR026]"), [&] {
        // SUM over no rows yields null, so a line without certificates ends in the clear below and
        // shows a blank instead of 0,00. Two certificates of 150.50 and 49.50 give 200.00.
        const QVariant soma = valorUnico(
            DataSet.database(), QStringLiteral("SELECT SUM(VLCERTIFIC) AS TOTAL ") + SqlCertificadosLinha,
            linhaDoDocumento(DataSet));
        Field& f = DataSet[QStringLiteral("calc_VLCertific")];
        if (!soma.isNull() && soma.toDouble() != 0)
            f.setValue(soma.toDouble());
        else
            f.clear();
    });
}

// ---------------------------------------------------------------------------
// Field rules

void TDMDia::t_MovCAFENRNOTASetText(Field& Sender, const QString& Text) {
    // Leaving the number empty is accepted while typing; a missing or zero invoice number is
    // refused when the line is posted.
    comCodigo(QStringLiteral("[DMDIA-ERR029]"), [&] { textoNumerico(Sender, Text); });
}

void TDMDia::t_MovCAFENRINSCEST2SetText(Field& Sender, const QString& Text) {
    // May be empty here. Whether the counterpart's registration is required, optional or forbidden
    // depends on the kind of place and the movement, which check 13 settles at posting time.
    comCodigo(QStringLiteral("[DMDIA-ERR031]"), [&] { textoNumerico(Sender, Text); });
}

void TDMDia::t_MovCAFENRCSICSetText(Field& Sender, const QString& Text) {
    // Typing a number is accepted for now; check 14 refuses it at posting unless the line is an
    // entry from a place of kind "E".
    comCodigo(QStringLiteral("[DMDIA-ERR033]"), [&] { textoNumerico(Sender, Text); });
}

void TDMDia::t_MovCAFENRINSCEST3SetText(Field& Sender, const QString& Text) {
    // Filling this field has consequences at posting: CDUF becomes mandatory, and operation code
    // 10 is refused.
    comCodigo(QStringLiteral("[DMDIA-ERR035]"), [&] { textoNumerico(Sender, Text); });
}

void TDMDia::t_MovCAFEDTNOTASetText(Field& Sender, const QString& Text) {
    comCodigo(QStringLiteral("[DMDIA-ERR030]"), [&] {
        // The edit mask leaves its underscores and slashes in the text, so an untouched date
        // arrives as "__/__/____". Text made only of those characters and spaces counts as empty
        // and clears the field.
        static const QRegularExpression semData(QStringLiteral("^[\\s/_]*$"));
        if (semData.match(Text).hasMatch()) {
            Sender.clear();
            return;
        }
        // The format is strict and the calendar is checked: 29/02/2024 is accepted, while
        // 31/02/2024 gives an invalid date and is refused.
        const QDate d = QDate::fromString(Text.trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid()) recusa(QStringLiteral("Data Inválida"));
        Sender.setValue(d);
    });
}

void TDMDia::t_MovCAFEQTSACASValidate(Field& Sender) {
    // Zero and null pass at this point so that the user can leave the field; both are refused when
    // the line is posted.
    comCodigo(QStringLiteral("[DMDIA-ERR032]"),
              [&] { inteiroEntre(Sender, 99999, QStringLiteral("O Valor deve estar entre 0 e 99999")); });
}

void TDMDia::t_MovCAFEVLICMSRECValidate(Field& Sender) {
    comCodigo(QStringLiteral("[DMDIA-ERR034]"), [&] {
        // Null is a legal state for this amount, so only a filled value is checked.
        if (!Sender.isNull()) ValidaValorDigitado(Sender, 12, 2);
    });
}

// ---------------------------------------------------------------------------
// The checks of a line

namespace {
// The kind of a place ("M", "E", "P"); empty when the place is not in LOCAIS.
QString tipoLocal(QSqlDatabase db, const QString& local) {
    // The ordering makes the answer repeatable if a code appears more than once in LOCAIS: between
    // an "M" row and an "E" row, "E" comes first.
    return TextoDe(valorUnico(
        db, QStringLiteral("SELECT STLOCAL FROM LOCAIS WHERE SGLOCAL = ? ORDER BY STLOCAL"), {local}));
}

// Works in two steps: the switch ties the operation code to the kind of place, then the tests
// after it tie the code to the movement. The first mismatch throws.
void regraOperacao(int codigo, const QString& tipo, const QString& movimento, bool descargaPreenchida) {
    // The text passed in completes the sentence of the message, so it must read naturally after
    // "um".
    const auto precisa = [&](bool ok, const char* oQue) {
        if (!ok)
            recusa(QStringLiteral("Para esta operação deve ser selecionado um %1.")
                       .arg(QString::fromUtf8(oQue)) +
                   Corrija);
    };
    switch (codigo) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 11:
        precisa(tipo == QLatin1String("M"), "código de Municipio");
        break;
    case 2:
    case 5:
        precisa(tipo == QLatin1String("E"), "código de Estado");
        break;
    case 7:
    case 8:
    case 12:
        precisa(tipo == QLatin1String("E") || tipo == QLatin1String("M"), "código de Estado ou Municipio");
        break;
    case 10:
        if (descargaPreenchida)
            recusa(
                QStringLiteral("Para movimento do tipo exportação não deve preencher o número da Inscrição "
                               "Estadual de descarga.") +
                Corrija);
        precisa(tipo == QLatin1String("P"), "código de País");
        precisa(movimento == QLatin1String("EX"), "movimento de Exportação");
        break;
    // Code 9 lands here: it puts no condition on the place, but still has to pass the movement
    // test below.
    default:
        break;
    }
    // Code 6 accepts entries only. The other codes from 1 to 12 accept "E" or "S", except 10,
    // whose "EX" was already demanded in the switch. A code outside 1 to 12 meets no condition
    // here.
    if (codigo == 6)
        precisa(movimento == QLatin1String("E"), "movimento de Entrada");
    else if (codigo >= 1 && codigo <= 12 && codigo != 10)
        precisa(movimento == QLatin1String("E") || movimento == QLatin1String("S"),
                "movimento de Entrada ou Saída");
}
} // namespace

// Runs the numbered checks in order and throws at the first that fails. Later checks lean on
// earlier ones: the date arithmetic of check 10 needs the date required above it, and the rules by
// place need a filled CDLOCAL. Besides checking, step 15 writes to CERTIFIC.
void TDMDia::ValidaLinhaCafe() {
    Dataset& m = *t_MovCAFE;
    QSqlDatabase db = m.database();
    const QString nota = m["NRNOTA"].asString();
    const QString controle = m["CDCONTROLE"].asString();
    const QString movimento = m["STMOVIMENT"].asString();
    const QString local = m["CDLOCAL"].asString();
    const QString cfop = m["CDCFOP"].asString();

    // 1 to 9: what must be filled and exist.
    if (EhZeroOuVazio(nota)) recusa(QStringLiteral("Preencha o número da Nota.") + Corrija);
    if (Nulo(m["DTNOTA"])) recusa(QStringLiteral("Preencha a Data da Nota.") + Corrija);
    if (EhZeroOuVazio(controle) ||
        !existe(db, QStringLiteral("SELECT 1 FROM CODIGOS WHERE CDCONTROLE = ?"), {controle}))
        recusa(QStringLiteral("Código de Controle Inválido.") + Corrija);
    if (movimento.isEmpty() ||
        !existe(db, QStringLiteral("SELECT 1 FROM MOVIMENT WHERE CDMOVIMENT = ?"), {movimento}))
        recusa(QStringLiteral("Tipo de Movimento Inválido.") + Corrija);
    if (local.isEmpty()) recusa(QStringLiteral("Preencha o Local.") + Corrija);
    const QString liga = m["SGLIGA"].asString();
    if (liga.isEmpty() || !existe(db, QStringLiteral("SELECT 1 FROM LIGAS WHERE SGLIGA = ?"), {liga}))
        recusa(QStringLiteral("Liga do Café Inválida.") + Corrija);
    // Null and zero are treated alike: a line must move at least one bag.
    if (Nulo(m["QTSACAS"]) || m[QStringLiteral("QTSACAS")].asFloat() == 0)
        recusa(QStringLiteral("Preencha a quantidade de sacas de café.") + Corrija);
    if (EhZeroOuVazio(cfop)) recusa(QStringLiteral("Preencha o Codigo Fiscal SINIEF.") + Corrija);
    if (!existe(db, QStringLiteral("SELECT 1 FROM CFOP WHERE CDCFOP = ?"), {cfop}))
        recusa(QStringLiteral("Codigo Fiscal SINIEF Inválido.") + Corrija);
    const QString uf = m["CDUF"].asString();
    // The state and the discharge registration are tied one way. Both may be empty and CDUF may
    // stand alone if it exists, but NRINSCEST3 without CDUF is refused.
    const bool descarga = !Nulo(m["NRINSCEST3"]);
    if ((descarga || !uf.isEmpty()) &&
        (uf.isEmpty() || !existe(db, QStringLiteral("SELECT 1 FROM ESTADOS WHERE SGLOCAL = ?"), {uf})))
        recusa(QStringLiteral("UF de Destino Inválida.") + Corrija);

    // 10: the issue date by year and month, against the document's reference.
    QString aamm = AnoMesOuVazio(DTREF);
    // Without a usable DTREF the line's own reference month takes its place.
    if (aamm.isEmpty()) aamm = m["AAMMREF"].asString();
    // Both dates become a single count of months, so the comparison works across a change of year
    // and the day plays no part. With a reference of January 2024, an entry may be dated from
    // October 2023 to January 2024, and other movements December 2023 or January 2024.
    const int referencia = ContaMesesAnoMes(aamm);
    const QDate emissao = m[QStringLiteral("DTNOTA")].asDate();
    const int mesEmissao = ContaMeses(emissao.year(), emissao.month());
    if (mesEmissao > referencia)
        recusa(QStringLiteral("A data de emissão não pode ser superior ao mês de referência.") + Corrija);
    if (movimento == QLatin1String("E")) {
        if (mesEmissao < referencia - 3)
            recusa(QStringLiteral(
                       "A data de emissão não pode ser anterior ao mês de referência menos três meses.") +
                   Corrija);
    } else if (mesEmissao < referencia - 1) {
        recusa(QStringLiteral("A data de emissão não pode ser anterior ao mês de referência menos um mês.") +
               Corrija);
    }

    // 11: operation code against place and movement.
    const QString tipo = tipoLocal(db, local);
    // A control code that is not a number converts to 0, for which regraOperacao sets no
    // condition.
    regraOperacao(controle.toInt(), tipo, movimento, descarga);

    // 12: the other items of the same invoice agree with this one.
    const QString inscricao = m["NRINSCEST"].asString();
    const QString anoMesLinha = m["AAMMREF"].asString();
    const qint64 seq = m[QStringLiteral("NRSEQ")].asInteger();
    // Reads the stored rows again, so the comparison sees the items as they are in the table at
    // this moment.
    releLinhas(*t_MovAux, inscricao, anoMesLinha);
    // Collects the sequence numbers of the other items of this invoice; step 15 needs them to look
    // for certificates held elsewhere.
    QList<qint64> outrosItens;
    for (t_MovAux->first(); !t_MovAux->eof(); t_MovAux->next()) {
        const Dataset& a = *t_MovAux;
        // When an existing line is edited, its own stored version is among these rows. Comparing
        // against it would refuse a change to the date or place of a one-item invoice.
        if (a[QStringLiteral("NRSEQ")].asInteger() == seq) continue;
        // Number, counterpart registration and movement together identify an invoice here. Two
        // items may differ in SGLIGA, TPCAFE or quantity, but not in the five fields tested below.
        if (!mesmoValor(a, m, "NRNOTA") || !mesmoValor(a, m, "NRINSCEST2") || !mesmoValor(a, m, "STMOVIMENT"))
            continue;
        if (!mesmoValor(a, m, "DTNOTA"))
            recusa(QStringLiteral("Existe um item desta nota com data de emissão diferente.") + CorrijaItem);
        if (!mesmoValor(a, m, "CDCONTROLE"))
            recusa(QStringLiteral("Existe um item desta nota com código de operação diferente.") +
                   CorrijaItem);
        if (!mesmoValor(a, m, "CDLOCAL"))
            recusa(QStringLiteral("Existe um item desta nota com Código de Localidade diferente.") +
                   CorrijaItem);
        if (!mesmoValor(a, m, "CDCFOP"))
            recusa(QStringLiteral("Existe um item desta nota com Código de CFOP diferente.") + CorrijaItem);
        if (!mesmoValor(a, m, "NRCSIC"))
            recusa(QStringLiteral("Existe um item desta nota com Número do CSIC diferente.") + CorrijaItem);
        outrosItens << a[QStringLiteral("NRSEQ")].asInteger();
    }

    // 13: the counterpart's registration by kind of place.
    const bool contraparte = !Nulo(m["NRINSCEST2"]);
    // The three kinds differ: "P" forbids the registration, "E" requires it on exits and leaves it
    // optional on entries, and "M" requires it in both directions, with the message naming
    // destination or origin.
    if (tipo == QLatin1String("P") && contraparte)
        recusa(QStringLiteral(
                   "Para exportação ou devolução para o exterior, a Inscrição Estadual de destino não "
                   "deve ser preenchida.") +
               Corrija);
    if (tipo == QLatin1String("E") && movimento == QLatin1String("S") && !contraparte)
        recusa(QStringLiteral("Preencha a Inscrição Estadual de Destino de Café.") + Corrija);
    if (tipo == QLatin1String("M") && !contraparte) {
        if (movimento == QLatin1String("S"))
            recusa(QStringLiteral("Preencha a Inscrição Estadual de Destino do Café.") + Corrija);
        recusa(QStringLiteral("Preencha a Inscrição Estadual de Origem do Café.") + Corrija);
    }

    // 14: the CSIC only on entries from other states.
    if (!Nulo(m["NRCSIC"]) && !(movimento == QLatin1String("E") && tipo == QLatin1String("E")))
        recusa(QStringLiteral("O número do CSIC deve ser informado somente para operações de entradas "
                              "interestaduais.") +
               Corrija);

    // 15: the line's certificates follow its movement.
    QSqlQuery certificados = executa(db,
                                     QStringLiteral("SELECT NRCERTIFIC, STMOVIMENT ") + SqlCertificadosLinha +
                                         QStringLiteral(" ORDER BY NRCERTIFIC"),
                                     {inscricao, anoMesLinha, double(seq)});
    // The rows are copied and the query finished before any update, so no cursor is still reading
    // CERTIFIC while its rows are changed.
    QList<QPair<QString, QString>> daLinha;
    while (certificados.next())
        daLinha.append({TextoDe(certificados.value(0)), TextoDe(certificados.value(1))});
    certificados.finish();
    if (!daLinha.isEmpty()) {
        // Only one item of an invoice may hold certificates. Since this line has some, finding any
        // under another item refuses the post.
        for (qint64 outro : outrosItens)
            if (existe(db, QStringLiteral("SELECT 1 ") + SqlCertificadosLinha,
                       {inscricao, anoMesLinha, double(outro)}))
                recusa(
                    QStringLiteral("Já existem certicados cadastrados para outro item desta Nota. Qualquer "
                                   "modificação deverá ser efetuada no referido item."));
        const QString remarca = QStringLiteral("UPDATE CERTIFIC SET STMOVIMENT = ? WHERE NRINSCEST = ? AND "
                                               "AAMMREF = ? AND NRSEQ = ? AND NRCERTIFIC = ?");
        // Exits and exports may carry several certificates; those whose movement differs are
        // brought into line with it. Turning an "S" line into "EX" re-marks each one still marked
        // "S".
        if (movimento == QLatin1String("S") || movimento == QLatin1String("EX")) {
            for (const auto& [numero, mov] : daLinha)
                if (mov != movimento)
                    executa(db, remarca, {movimento, inscricao, anoMesLinha, double(seq), numero});
        } else if (movimento == QLatin1String("E")) {
            if (daLinha.size() > 1)
                recusa(QStringLiteral("As operações de Entrada devem ter apenas um Certificado de Origem.") +
                       Corrija);
            for (const auto& [numero, mov] : daLinha) {
                // Certificates already marked as entry are left out of the search below, which
                // would otherwise find this very row and report it as used by somebody else.
                if (mov == QLatin1String("E")) continue;
                // The search covers every document, so an entry certificate taken by another
                // registration or month is found too.
                t_CertificAux->setParam(QStringLiteral("NRCERTIFIC"), numero);
                t_CertificAux->setParam(QStringLiteral("STMOVIMENT"), QStringLiteral("E"));
                if (t_CertificAux->isActive())
                    t_CertificAux->refresh();
                else
                    t_CertificAux->open();
                t_CertificAux->first();
                if (!t_CertificAux->isEmpty()) {
                    const Dataset& c = *t_CertificAux;
                    const QString dono = c["NRINSCEST"].asString();
                    const QString refDono = c["AAMMREF"].asString();
                    QString mensagem =
                        QStringLiteral("Número do certificao de origem já utilizado para a Inscrição "
                                       "Estadual ") +
                        dono + QStringLiteral(", Referência ") + ReferenciaAnoMes(refDono);
                    // The owner's invoice only enriches the message. If its line cannot be found,
                    // the refusal still goes out with registration and reference alone.
                    QSqlQuery linha =
                        executa(db,
                                QStringLiteral(
                                    "SELECT NRNOTA, DTNOTA FROM MOVCAFE WHERE NRINSCEST = ? AND AAMMREF = ? "
                                    "AND NRSEQ = ?"),
                                {dono, refDono, c[QStringLiteral("NRSEQ")].storedValue()});
                    if (linha.next())
                        mensagem += QStringLiteral(", Nota Fiscal ") + TextoDe(linha.value(0)) +
                                    QStringLiteral(" de ") +
                                    Formatos::data(QDate::fromString(TextoDe(linha.value(1)), Qt::ISODate));
                    linha.finish();
                    recusa(mensagem + QStringLiteral(".  ") + Corrija);
                }
                // Reached only when no entry certificate with this number exists yet, so the mark
                // can change to "E".
                executa(db, remarca, {QStringLiteral("E"), inscricao, anoMesLinha, double(seq), numero});
            }
        }
    }

    // 16: no second line with the same key.
    const bool chaveMudou = m.state() == Dataset::State::Insert || chaveDaLinha(m) != ChaveLinhaAnterior;
    // An edit that keeps its key is not searched, because it would find its own stored row. With a
    // changed key that row still carries the old values, so a match is another line.
    if (chaveMudou) {
        QVariantList chave;
        QStringList condicoes;
        for (const char* campo : CamposChave) {
            // IS is used because it matches null with null. With an equals sign, two lines that
            // both lack NRINSCEST2 would never be seen as duplicates.
            condicoes << QStringLiteral("%1 IS ?").arg(QString::fromLatin1(campo));
            chave << m[QString::fromLatin1(campo)].storedValue();
        }
        if (existe(db,
                   QStringLiteral("SELECT 1 FROM MOVCAFE WHERE ") + condicoes.join(QStringLiteral(" AND ")),
                   chave))
            recusa(QStringLiteral("Item de Nota Fiscal já Cadastrado.") + Corrija);
    }
}

// ---------------------------------------------------------------------------
// Cancel and delete

void TDMDia::CancelaCertificadosLinha() {
    Dataset& m = *t_MovCAFE;
    QSqlDatabase db = m.database();
    const QVariantList linha = linhaDoDocumento(m);
    // An edited line that already had certificates keeps them, and cancelling is allowed only if
    // each still carries the movement the line is going back to. If one was marked "S" before and
    // another is now marked otherwise, the exception stops the cancel.
    if (m.state() != Dataset::State::Insert && LinhaTinhaCertificados) {
        // Position 5 of CamposChave is STMOVIMENT, here as it was before the edit began.
        const QString movimentoAnterior = ChaveLinhaAnterior.value(5);
        QSqlQuery q = executa(db, QStringLiteral("SELECT STMOVIMENT ") + SqlCertificadosLinha, linha);
        while (q.next())
            if (TextoDe(q.value(0)) != movimentoAnterior)
                recusa(QStringLiteral(
                    "Foram preenchidos vários certificados, para cancelar, elimine os excedentes, "
                    "mantendo apenas um certificado de origem."));
        return;
    }
    // Reached for a new line, or for one that had no certificates when editing began. Whatever
    // CERTIFIC holds for it was added since then and would be left without a matching line state
    // after the cancel.
    executa(db, QStringLiteral("DELETE ") + SqlCertificadosLinha, linha);
    if (t_Certific->isActive()) t_Certific->refresh();
}

void TDMDia::ExcluiCertificadosLinha() {
    Dataset& m = *t_MovCAFE;
    // The shown certificates are not refreshed here; the afterDelete handler does that once the
    // line itself is gone.
    executa(m.database(), QStringLiteral("DELETE ") + SqlCertificadosLinha, linhaDoDocumento(m));
}

// ---------------------------------------------------------------------------
// Summary and final stock

TDMDia::ResumoCafe TDMDia::CalculaResumoCafe() const {
    ResumoCafe r;
    const Dataset& m = *t_MovCAFE;
    if (!m.isActive()) return r;
    QSqlDatabase db = m.database();
    // The stored lines only: a line still being typed counts as it is stored (a new
    // one not at all), so the final stock never takes values that may yet be cancelled.
    const int pendente = m.isEditing() ? m.currentRow() : -1;
    for (int linha = 0; linha < m.recordCount(); ++linha) {
        if (linha == pendente && m.state() == Dataset::State::Insert) continue;
        // Gives a field's stored value for any row: the row being edited answers with its old
        // value, the others from the loaded data.
        auto valor = [&](const char* campo) {
            const QString nome = QString::fromLatin1(campo);
            return linha == pendente ? m.field(nome).oldValue() : m.valueAt(linha, nome);
        };
        // Codes are compared as whole numbers, so "07" and "7" both count as 7.
        const int codigo = int(std::trunc(TextoDe(valor("CDCONTROLE")).toDouble()));
        const double sacas = std::trunc(valor("QTSACAS").toDouble());
        const QString movimento = TextoDe(valor("STMOVIMENT"));
        if (codigo < 1 || codigo > 12) continue;
        // Operation codes run from 1 to 12 and the arrays from 0, so code 9 is kept at index 8.
        const size_t i = size_t(codigo - 1);
        // Code 10 is settled before the movement is looked at, because its lines carry "EX" and
        // would be dropped by the test for "S" below.
        if (codigo == 10) {
            r.naoTributadas[i] += sacas;
            continue;
        }
        if (movimento == QLatin1String("E")) {
            r.entradas[i] += sacas;
            continue;
        }
        if (movimento != QLatin1String("S")) continue;
        switch (codigo) {
        case 1:
        case 2:
        case 3:
            r.tributadas[i] += sacas;
            break;
        case 4:
        case 5:
        case 11:
        case 12:
            r.naoTributadas[i] += sacas;
            break;
        case 7:
        case 8: {
            // For these codes the destination decides the column: kind "E" counts as taxed and "M"
            // as untaxed. Any other kind adds nothing.
            const QString tipo = tipoLocal(db, TextoDe(valor("CDLOCAL")));
            if (tipo == QLatin1String("E"))
                r.tributadas[i] += sacas;
            else if (tipo == QLatin1String("M"))
                r.naoTributadas[i] += sacas;
            break;
        }
        case 9: {
            // The line's own ICMS or certificate value is tried first, since it needs no further
            // query.
            bool tributada = valor("VLICMSREC").toDouble() != 0 || valor("calc_VLCertific").toDouble() != 0;
            // For example, if item 1 of an invoice has ICMS of 120 and item 2 has none, item 2 is
            // taxed as well. COALESCE makes a null and an empty counterpart registration count as
            // the same invoice, and the NRSEQ condition leaves out the line itself.
            if (!tributada) {
                // Another stored item of the same invoice with ICMS or certificates
                // makes the whole invoice taxed.
                tributada = existe(
                    db,
                    QStringLiteral(
                        "SELECT 1 FROM MOVCAFE M WHERE M.NRINSCEST = ? AND M.AAMMREF = ? AND M.NRSEQ <> ? "
                        "AND M.NRNOTA IS ? AND COALESCE(M.NRINSCEST2, '') = COALESCE(?, '') "
                        "AND M.STMOVIMENT IS ? AND (COALESCE(M.VLICMSREC, 0) <> 0 OR EXISTS (SELECT 1 "
                        "FROM CERTIFIC C WHERE C.NRINSCEST = M.NRINSCEST AND C.AAMMREF = M.AAMMREF "
                        "AND C.NRSEQ = M.NRSEQ))"),
                    {valor("NRINSCEST"), valor("AAMMREF"), valor("NRSEQ"), valor("NRNOTA"),
                     valor("NRINSCEST2"), valor("STMOVIMENT")});
            }
            (tributada ? r.tributadas : r.naoTributadas)[i] += sacas;
            break;
        }
        default: // 6: an exit is not counted
            break;
        }
    }
    return r;
}

void TDMDia::GravaSaldoCafe(const ResumoCafe& resumo) {
    Dataset& d = *t_DecCafe;
    if (!d.isActive() || d.isEmpty()) return;
    // Final stock is the opening stock plus entries minus both kinds of exit. An opening stock of
    // 100 with 50 in, 30 out taxed and 20 out untaxed ends at 100.
    double saldo = d.field(QStringLiteral("QTGLOBINI")).asFloat();
    for (size_t i = 0; i < 12; ++i)
        saldo += resumo.entradas[i] - resumo.tributadas[i] - resumo.naoTributadas[i];
    // Remembers whether the user was in the middle of editing, so the declaration can be put back
    // in that state. The post in between also stores whatever else had been typed in it.
    const bool emEdicao = d.isEditing();
    if (!emEdicao) d.edit();
    d.field(QStringLiteral("QTGLOBFIM")).setValue(saldo);
    d.post();
    if (emEdicao) d.edit();
}

void TDMDia::AtualizaSaldoCafe() {
    // Leaves before the summary is computed, since that can run queries for individual lines and
    // its result would have nowhere to go.
    if (!t_DecCafe->isActive() || t_DecCafe->isEmpty()) return;
    GravaSaldoCafe(CalculaResumoCafe());
}
