// The accumulated ICMS credit (the month's statement and its transferred, received
// and used items) and the stock section: field rules, calculated lines, order
// numbers, the checks before an item is stored and the carry-overs from earlier
// months.
#include "UDMDia.h"
#include "UInfEspeciais.h"
#include "UReferencia.h"
#include "Vazio.h"

#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "Formatos.h"
#include "Mensagens.h"
#include "UComandDigitos.h"

#include <QDate>

namespace {

// Shared by the sum queries and the calculated lines, so amounts in both show grouped thousands
// and two decimals.
const QString FormatoExibicao = QStringLiteral("#,##0.00");

// Every rule in this file is refused through this throw, so a caller may write it as a one-line
// guard: nothing after it runs and the value or row being checked is not stored.
[[noreturn]] void recusa(const QString& mensagem) {
    throw ErroRegra(mensagem);
}

// A field read as text and trimmed, as the checks before a post read it.
QString textoCampo(const Dataset& ds, const char* campo) {
    return ds.field(QString::fromLatin1(campo)).asString().trimmed();
}

// A typed text with the mask's literals and blanks removed: empty when the user
// typed nothing into a masked cell.
QString semMascara(const QString& texto) {
    // The result serves only to tell whether anything was typed: "__/__/____" comes out empty,
    // "01/02/2003" as "01022003". The callers go on to parse or store the original text, not this
    // one.
    QString r;
    for (QChar c : texto)
        if (c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-') &&
            c != QLatin1Char('_') && !c.isSpace())
            r += c;
    return r;
}

// The sum a sum query gives for the module's document; an empty sum reads 0.
double somaConsulta(Dataset* q, const QString& inscricao, const QString& referencia, const char* campo) {
    // Closing first drops any earlier result, so the sum is read again with the parameters set
    // below and reflects the items stored at the time of the call.
    q->close();
    q->setParam(QStringLiteral("NRINSCEST"), inscricao);
    q->setParam(QStringLiteral("DTREF"), referencia);
    q->open();
    const double valor = ValorOuZero(*q, QString::fromLatin1(campo));
    q->close();
    return valor;
}

Dataset* consulta(QObject* dono, const char* nome, const QString& sql,
                  std::initializer_list<const char*> campos) {
    // The query is handed over closed and without parameter values; somaConsulta supplies both
    // NRINSCEST and DTREF before opening it. The names in campos must match the aliases or columns
    // of the SELECT.
    auto* q = new Dataset(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->setSql(sql);
    for (const char* campo : campos)
        q->addField(FieldDef(QString::fromLatin1(campo), ColumnType::Amount))
            .setDisplayFormat(FormatoExibicao);
    return q;
}

// Puts the fields of a dataset in the order given (the rest keep theirs after them).
void ordena(Dataset& ds, std::initializer_list<const char*> ordem) {
    int posicao = 0;
    for (const char* nome : ordem)
        ds.moveField(QString::fromLatin1(nome), posicao++);
}

// Labels go through fromUtf8 because they carry accents, as in "Razão Social"; field names are
// plain ASCII, so fromLatin1 is enough for them.
void legenda(Dataset& ds, const char* campo, const char* texto) {
    ds.field(QString::fromLatin1(campo)).setLabel(QString::fromUtf8(texto));
}

// The calculated lines of the statement, in the order the tab shows them.
const char* const LinhasCalculadas[] = {"CalcRecDevolucao", "CalcTot1",        "CalcTot2", "CalcTransf",
                                        "CalcDevolucao",    "CalcCompensacao", "CalcTot3", "CalcTot4"};

} // namespace

QString TDMDia::MascaraCNPJ() {
    // In Delphi's mask notation the middle part, 1, keeps the punctuation in the text and the last
    // part names the blank character. That is why a cell left blank still arrives with literals
    // and underscores.
    return QStringLiteral("!99.999.999/9999-99;1;_");
}

// Builds the calculated fields, queries, lookups and handlers that the rest of the section relies
// on. The order matters: the nature lists are created before the item tables, whose lookup fields
// keep pointers to them, and the statement must not be read until the sum queries exist, because
// its calculation handler uses them.
void TDMDia::preparaCredito() {
    // ---- The statement.
    Dataset& c = *t_CredAcumulado;
    // This column is hidden and enters none of the totals worked out in t_CredAcumuladoCalcFields.
    c.field(QStringLiteral("VLSAIEQUIP")).setVisible(false);
    for (const char* nome : LinhasCalculadas) {
        FieldDef d(QString::fromLatin1(nome), ColumnType::Amount, 0, FieldKind::Calculated);
        d.displayFormat = FormatoExibicao;
        d.editFormat = QStringLiteral("0.00");
        d.readOnly = true;
        c.addField(d);
    }
    c.onCalcFields = [this](Dataset& ds) { t_CredAcumuladoCalcFields(ds); };
    // The lines sum the items of the module's document as it stands when they are
    // read: a row worked out for another reference or while muted is worked out again.
    c.calcStamp = [this] {
        // Every value the calculation depends on outside the row must be part of this stamp.
        // PreparaMovimentoMes counts on it twice: when it switches DTREF to the previous month and
        // back, and when it returns tag from 1 to 0.
        return QVariant(NRINSCEST + QLatin1Char('|') + DTREF + QLatin1Char('|') +
                        QString::number(t_CredAcumulado->tag));
    };

    // The parameter names are the ones somaConsulta fills. Natures 7 and 8 are split off in both
    // the received and the transferred items, so an item with a nature falls into exactly one
    // query of each pair. In SQL a null nature would match neither IN nor NOT IN, which is one
    // reason the checks before a post refuse an empty CDNATUREZA.
    const QString doc = QStringLiteral(" WHERE NRINSCEST = :NRINSCEST AND DTREF = :DTREF");
    q_CalcCredAcumReceDev = consulta(this, "q_CalcCredAcumReceDev",
                                     QStringLiteral("SELECT SUM(VLRECEBIDO) AS TotalRecebido FROM DMCASRCB") +
                                         doc + QStringLiteral(" AND CDNATUREZA IN (7, 8)"),
                                     {"TotalRecebido"});
    q_CalcCredAcumRece = consulta(this, "q_CalcCredAcumRece",
                                  QStringLiteral("SELECT SUM(VLRECEBIDO) AS TotalRecebido FROM DMCASRCB") +
                                      doc + QStringLiteral(" AND CDNATUREZA NOT IN (7, 8)"),
                                  {"TotalRecebido"});
    q_CalcTransf = consulta(this, "q_CalcTransf",
                            QStringLiteral("SELECT SUM(VLTRANSF) AS TotalTransf FROM DMCASTRN") + doc +
                                QStringLiteral(" AND CDNATUREZA NOT IN (7, 8)"),
                            {"TotalTransf"});
    q_CalcCredAcumDevo = consulta(this, "q_CalcCredAcumDevo",
                                  QStringLiteral("SELECT SUM(VLTRANSF) AS TotalTransferido FROM DMCASTRN") +
                                      doc + QStringLiteral(" AND CDNATUREZA IN (7, 8)"),
                                  {"TotalTransferido"});
    q_CalcUtilizCompen = consulta(
        this, "q_CalcUtilizCompen",
        QStringLiteral("SELECT SUM(VLUTILIZ) AS TotalUtilizado FROM DMCASUTL") + doc, {"TotalUtilizado"});
    q_CalcCredReincorp =
        consulta(this, "q_CalcCredReincorp",
                 QStringLiteral("SELECT VLREINCORP AS CredReincorp FROM DMCAS") + doc, {"CredReincorp"});
    q_CalcCredAcumAprop =
        consulta(this, "q_CalcCredAcumAprop",
                 QStringLiteral("SELECT VLRECTRANS, VLSAIEXT, VLPRESTEXP, VLOUTCREDG FROM DMCAS") + doc,
                 {"VLRECTRANS", "VLSAIEXT", "VLPRESTEXP", "VLOUTCREDG"});
    {
        FieldDef d(QStringLiteral("CredAcumAprop"), ColumnType::Amount, 0, FieldKind::Calculated);
        d.displayFormat = FormatoExibicao;
        q_CalcCredAcumAprop->addField(d);
        // Adds the four columns of the row and rounds once at the end: 100.10 + 200.20 + 0 + 0.05
        // gives 300.35. VLRECTRANS counts here, although the statement places it in CalcTot1 and
        // the other three in CalcTot2.
        q_CalcCredAcumAprop->onCalcFields = [](Dataset& q) {
            double total = 0;
            for (const char* campo : {"VLRECTRANS", "VLSAIEXT", "VLPRESTEXP", "VLOUTCREDG"})
                total += q[campo].asFloat();
            q["CredAcumAprop"].setValue(Formatos::arredondaCentavos(total));
        };
    }

    // ---- The natures offered to each item table, in their order.
    auto naturezas = [this](const char* nome, const char* tipo) {
        // Each item table gets its own dataset over the same NATUREZAS table because the three
        // filters have to be in force at the same time. The filter set here selects by type alone;
        // PreparaDetalhamento replaces it with a narrower one before the lists are opened there.
        Dataset* n = tabela(nome, "NATUREZAS", nullptr);
        n->setIndexName(QStringLiteral("IX_NRORDEM"));
        n->setFilter(QStringLiteral("TPNATUREZA = ?"), {QString::fromLatin1(tipo)});
        n->setReadOnly(true);
        return n;
    };
    t_NaturezaTransf = naturezas("t_NaturezaTransf", "T");
    t_NaturezaReceb = naturezas("t_NaturezaReceb", "R");
    t_NaturezaUtiliz = naturezas("t_NaturezaUtiliz", "U");

    // ---- The three item tables.
    auto natureza = [](Dataset& ds, Dataset* lista) {
        // The item stores only the code. The lookup finds the row of the list with the same
        // CDNATUREZA and shows its DSNATUREZA, so the code column itself can be hidden.
        FieldDef d(QStringLiteral("Natureza"), ColumnType::Text, 55, FieldKind::Lookup);
        d.label = QStringLiteral("Natureza");
        d.lookupDataset = lista;
        d.keyFields = QStringLiteral("CDNATUREZA");
        d.lookupKeyFields = QStringLiteral("CDNATUREZA");
        d.lookupResultField = QStringLiteral("DSNATUREZA");
        ds.addField(d);
        ds.field(QStringLiteral("CDNATUREZA")).setVisible(false);
    };
    // The two key columns are hidden and the order number is locked against typing because the
    // new-record handlers fill all three; together they tie an item to its document.
    auto comuns = [](Dataset& ds) {
        for (const char* nome : {"NRINSCEST", "DTREF"})
            ds.field(QString::fromLatin1(nome)).setVisible(false);
        Field& ordem = ds.field(QStringLiteral("NRORDEM"));
        ordem.setLabel(QStringLiteral("Ordem"));
        ordem.setReadOnly(true);
        legenda(ds, "NRPROCESSO", "Nr Processo");
    };
    auto nota = [](Dataset& ds) {
        legenda(ds, "NRNOTA", "Nr NotaF");
        Field& data = ds.field(QStringLiteral("DTNOTA"));
        data.setLabel(QStringLiteral("Data NotaF"));
        data.setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        data.setEditMask(QStringLiteral("!99/99/9999;1;_"));
    };

    Dataset& t = *t_CredTransferido;
    natureza(t, t_NaturezaTransf);
    comuns(t);
    nota(t);
    legenda(t, "DSRZSOCDES", "Razão Social");
    legenda(t, "NRCNPJDEST", "CNPJ");
    legenda(t, "CDNATUREZA", "Natur Transf");
    legenda(t, "VLTRANSF", "Vlr Crédito");
    ordena(t, {"NRORDEM", "DSRZSOCDES", "NRCNPJDEST", "NRNOTA", "DTNOTA", "Natureza", "VLTRANSF",
               "NRPROCESSO", "NRINSCEST", "DTREF", "CDNATUREZA"});
    t.onNewRecord = [this](Dataset& ds) { t_CredTransferidoNewRecord(ds); };
    t.beforePost = [this](Dataset& ds) { t_CredTransferidoBeforePost(ds); };
    t.beforeDelete = [this](Dataset& ds) { CredBeforeDelete(ds); };
    // A text handler takes over the conversion of what the user types, so it has to finish the job
    // itself: store with setValue, empty with clear, or throw to refuse. Code that calls setValue
    // directly does not pass through it.
    t["DTNOTA"].def().onSetText = [this](Field& f, const QString& x) {
        t_CredTransferidoDTNOTASetText(f, x);
    };
    t["NRCNPJDEST"].def().onSetText = [this](Field& f, const QString& x) {
        t_CredTransferidoNRCNPJDESTSetText(f, x);
    };

    Dataset& r = *t_CredRecebido;
    natureza(r, t_NaturezaReceb);
    comuns(r);
    nota(r);
    legenda(r, "DSRZSOCORG", "Razão Social");
    legenda(r, "NRCNPJORIG", "CNPJ");
    legenda(r, "CDNATUREZA", "Natur Transf");
    legenda(r, "VLRECEBIDO", "Vlr Crédito");
    ordena(r, {"NRORDEM", "DSRZSOCORG", "NRCNPJORIG", "NRNOTA", "DTNOTA", "Natureza", "VLRECEBIDO",
               "NRPROCESSO", "NRINSCEST", "DTREF", "CDNATUREZA"});
    r.onNewRecord = [this](Dataset& ds) { t_CredRecebidoNewRecord(ds); };
    r.beforePost = [this](Dataset& ds) { t_CredRecebidoBeforePost(ds); };
    r.beforeDelete = [this](Dataset& ds) { CredBeforeDelete(ds); };
    r["DTNOTA"].def().onSetText = [this](Field& f, const QString& x) { t_CredRecebidoDTNOTASetText(f, x); };
    r["NRCNPJORIG"].def().onSetText = [this](Field& f, const QString& x) {
        t_CredRecebidoNRCNPJORIGSetText(f, x);
    };

    Dataset& u = *t_CredUtilizado;
    natureza(u, t_NaturezaUtiliz);
    comuns(u);
    legenda(u, "CDNATUREZA", "Natureza Compensação");
    legenda(u, "DSCMPOUT", "Outras Situações");
    legenda(u, "VLUTILIZ", "Vlr Crédito");
    ordena(u,
           {"NRORDEM", "Natureza", "DSCMPOUT", "VLUTILIZ", "NRPROCESSO", "NRINSCEST", "DTREF", "CDNATUREZA"});
    u.onNewRecord = [this](Dataset& ds) { t_CredUtilizadoNewRecord(ds); };
    u.beforePost = [this](Dataset& ds) { t_CredUtilizadoBeforePost(ds); };
    u.beforeDelete = [this](Dataset& ds) { CredBeforeDelete(ds); };

    // The process number follows the same rule in all three item tables, so they share one
    // handler, which works on whatever field it is given.
    for (Dataset* ds : {t_CredTransferido, t_CredRecebido, t_CredUtilizado})
        ds->field(QStringLiteral("NRPROCESSO")).def().onSetText = [this](Field& f, const QString& x) {
            t_CredNRPROCESSOSetText(f, x);
        };

    // ---- Stock.
    Dataset& e = *t_Estoque;
    // PreparaEstoque needs this index order: its range uses the first column and its findKey calls
    // pass values for both, in this sequence.
    e.setIndexFieldNames(QStringLiteral("NRINSCEST;DTREF"));
    const char* const estoque[] = {"VLESTINI", "VLESTFIM", "VLESTINIATU", "VLESTFIMATU"};
    for (const char* nome : estoque) {
        FieldDef& d = e.field(QString::fromLatin1(nome)).def();
        d.onValidate = [this](Field& f) { t_CredTransferidoVLTRANSFValidate(f); };
    }
    // The four stock values form two pairs with different questions: these two belong to the year
    // before the document's, the next two to the document's own year. LegendaEstoque numbers them
    // in the same order, 0 and 1, then 2 and 3.
    for (const char* nome : {"VLESTINI", "VLESTFIM"})
        e.field(QString::fromLatin1(nome)).def().onSetText = [this](Field& f, const QString& x) {
            t_EstoqueVLESTINISetText(f, x);
        };
    for (const char* nome : {"VLESTINIATU", "VLESTFIMATU"})
        e.field(QString::fromLatin1(nome)).def().onSetText = [this](Field& f, const QString& x) {
            t_EstoqueVLESTINIATUSetText(f, x);
        };
}

// ---------------------------------------------------------------------------
// The statement

void TDMDia::AbreCreditoAcumulado() {
    // The table holds every taxpayer's statements: only this taxpayer's are read,
    // the previous month's among them.
    t_CredAcumulado->setRange({NRINSCEST}, {NRINSCEST});
    // The range is set on every call, even when the table is already open, since NRINSCEST may
    // have changed since the last one.
    if (!t_CredAcumulado->isActive()) t_CredAcumulado->open();
}

// Combines columns of the row with item sums taken for the module's NRINSCEST and DTREF, not for
// the row's own keys. The lines therefore hold for a row only while DTREF names that row's month,
// so code that wants another month's balance must switch DTREF first, as PreparaMovimentoMes does.
void TDMDia::t_CredAcumuladoCalcFields(Dataset& DataSet) {
    // A nonzero tag mutes the calculation, which spares the four queries while a new row still
    // lacks its keys.
    if (DataSet.tag != 0) return;
    comCodigo(QStringLiteral("[DMDIA-ERR014]"), [&] {
        const double recDevolucao = somaConsulta(q_CalcCredAcumReceDev, NRINSCEST, DTREF, "TotalRecebido");
        const double transf = somaConsulta(q_CalcTransf, NRINSCEST, DTREF, "TotalTransf");
        const double devolucao = somaConsulta(q_CalcCredAcumDevo, NRINSCEST, DTREF, "TotalTransferido");
        const double compensacao = somaConsulta(q_CalcUtilizCompen, NRINSCEST, DTREF, "TotalUtilizado");
        auto valor = [&](const char* campo) { return DataSet[campo].asFloat(); };
        // Sums of cents are kept in cents: 0,02 + 0,33 is 0,35, not 0,35000000000000003.
        using Formatos::arredondaCentavos;
        // A sum of the items that comes to nothing leaves its line empty.
        auto somaItens = [&](const char* campo, double v) {
            const double total = arredondaCentavos(v);
            DataSet[campo].setValue(total == 0 ? QVariant() : QVariant(total));
        };
        somaItens("CalcRecDevolucao", recDevolucao);
        somaItens("CalcTransf", transf);
        somaItens("CalcDevolucao", devolucao);
        somaItens("CalcCompensacao", compensacao);
        // Opening side, month's credits, then what leaves: with 1000 brought forward, 200 in
        // VLRECTRANS and 50 of received items of natures 7 and 8, tot1 is 1250. Credits of 300 and
        // 100 make tot2 400. Transfers of 500, returns of 25 and uses of 125 make tot3 650.
        // CalcTot4 is then 1250 + 400 - 650 = 1000. Received items of other natures are not summed
        // here.
        const double tot1 = arredondaCentavos(valor("VLTRANSANT") + valor("VLRECTRANS") + recDevolucao);
        const double tot2 = arredondaCentavos(valor("VLSAIEXT") + valor("VLPRESTEXP") + valor("VLOUTCREDG"));
        const double tot3 = arredondaCentavos(transf + valor("VLREINCORP") + devolucao + compensacao);
        DataSet["CalcTot1"].setValue(tot1);
        DataSet["CalcTot2"].setValue(tot2);
        DataSet["CalcTot3"].setValue(tot3);
        // The result may be negative; it is kept as it is here, and PreparaMovimentoMes decides
        // whether it can be carried to the next month.
        DataSet["CalcTot4"].setValue(arredondaCentavos(tot1 + tot2 - tot3));
    });
}

// Leaves the table on the statement of the module's document, creating and posting it when there
// is none. The previous balance is carried only at creation: a statement that already exists keeps
// its VLTRANSANT, even if the earlier month has changed since.
void TDMDia::PreparaMovimentoMes() {
    Dataset& c = *t_CredAcumulado;
    AbreCreditoAcumulado();
    // The search below visits the previous month's row, which the bound controls should not
    // follow. The destructor of Religa turns them on again on every way out, exceptions included.
    c.disableControls();
    struct Religa {
        Dataset& ds;
        ~Religa() { ds.enableControls(); }
    } religa{c};

    // The previous month's closing balance, worked out with that month's items.
    const QString referencia = DTREF;
    const QString anterior = ::ReferenciaAnterior(referencia);
    double saldo = 0;
    {
        // Puts the document's reference back when the block ends, also on an exception. Otherwise
        // the module would go on working on the previous month.
        struct Volta {
            QString& dtref;
            QString valor;
            ~Volta() { dtref = valor; }
        } volta{DTREF, referencia};
        // Switching DTREF makes the item queries sum the previous month's items and changes the
        // calculation stamp. CalcTot4 must therefore be read inside this block. When no statement
        // is found for that month, saldo stays 0.
        DTREF = anterior;
        LocateOptions semCaixa;
        semCaixa.caseInsensitive = true;
        if (c.locate(QStringLiteral("NRINSCEST;DTREF"), {NRINSCEST, anterior}, semCaixa))
            saldo = c.field(QStringLiteral("CalcTot4")).asFloat();
    }

    if (!c.locate(QStringLiteral("NRINSCEST;DTREF"), {NRINSCEST, referencia})) {
        // The calculation stays muted while the row has no keys. Both the normal path and the
        // catch return tag to 0, because a tag left at 1 would stop the lines from being worked
        // out for every row.
        c.tag = 1;
        try {
            c.append();
            c["NRINSCEST"].setValue(NRINSCEST);
            c["DTREF"].setValue(referencia);
        } catch (...) {
            c.tag = 0;
            throw;
        }
        c.tag = 0;
        // Only a positive balance is carried: 250.10 goes into VLTRANSANT, -30 leaves it empty and
        // warns the user, and 0 leaves it empty without a message.
        if (saldo < 0)
            Mensagens::mostra(
                QStringLiteral(
                    "O Valor 'Transportado do Mês Anterior (1.1)' foi apagado por possuir um valor "
                    "negativo."),
                QStringLiteral("Aviso"), Mensagens::Icone::Atencao);
        else if (saldo > 0)
            c["VLTRANSANT"].setValue(saldo);
        c.post();
    }
}

// ---------------------------------------------------------------------------
// The items

void TDMDia::PreparaDetalhamento() {
    // Only natures still in force and begun by the reference are offered.
    const QVariant referencia = AnoMesOuVazio(DTREF).toInt();
    const std::pair<Dataset*, const char*> listas[] = {
        {t_NaturezaTransf, "T"}, {t_NaturezaReceb, "R"}, {t_NaturezaUtiliz, "U"}};
    for (const auto& [lista, tipo] : listas) {
        // Runs on every call because the reference may have changed. DTREF is turned into a
        // year-month number to compare with DTINIVIG, so 03/2003 becomes 200303. A nature with any
        // end date is left out, even when the reference comes before that date.
        lista->setFilter(QStringLiteral("TPNATUREZA = ? AND DTFIMVIG IS NULL AND DTINIVIG <= ?"),
                         {QString::fromLatin1(tipo), referencia});
        if (!lista->isActive()) lista->open();
    }
    for (Dataset* ds : {t_CredTransferido, t_CredRecebido, t_CredUtilizado}) {
        // Both key columns are fixed, so each table shows only this document's items. The nature
        // lists are opened before them because the lookup fields read from those lists.
        ds->setRange({NRINSCEST, DTREF}, {NRINSCEST, DTREF});
        if (!ds->isActive()) ds->open();
    }
}

namespace {
// The next order number of a document's items in one table: one after the
// highest stored (gaps left by deletions stay).
int proximaOrdem(const Dataset& ds, const QString& tabela, const QString& inscricao,
                 const QString& referencia) {
    // Asks the database rather than the dataset, so rows not yet stored do not count. MAX over no
    // rows is null, which gives 1 for the first item; stored numbers 1, 2 and 5 give 6. If the
    // highest item is deleted, its number is given out again.
    const QVariant maior =
        valorUnico(ds.database(),
                   QStringLiteral("SELECT MAX(NRORDEM) AS MAXORDEM FROM %1 WHERE NRINSCEST = ? AND DTREF = ?")
                       .arg(tabela),
                   {inscricao, referencia});
    bool ok = false;
    const int n = maior.isNull() ? 0 : maior.toString().toInt(&ok);
    return (ok ? n : 0) + 1;
}
} // namespace

// The new item's identity is given while the row is new, so a row the user never
// types in is still withdrawn when left.
void TDMDia::t_CredTransferidoNewRecord(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR016]"), [&] {
        // ProximaOrdemCredito is shared by the three new-record handlers and overwritten by each,
        // so it holds just the last number given. The numbering itself is separate for each table,
        // which is why the table name here must be that of the dataset being filled.
        ProximaOrdemCredito = proximaOrdem(DataSet, QStringLiteral("DMCASTRN"), NRINSCEST, DTREF);
    });
    comCodigo(QStringLiteral("[DMDIA-ERR012]"), [&] {
        DataSet["NRINSCEST"].setValue(NRINSCEST);
        DataSet["DTREF"].setValue(DTREF);
        DataSet["NRORDEM"].setValue(ProximaOrdemCredito);
    });
}

void TDMDia::t_CredRecebidoNewRecord(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR018]"), [&] {
        ProximaOrdemCredito = proximaOrdem(DataSet, QStringLiteral("DMCASRCB"), NRINSCEST, DTREF);
    });
    comCodigo(QStringLiteral("[DMDIA-ERR013]"), [&] {
        DataSet["NRINSCEST"].setValue(NRINSCEST);
        DataSet["DTREF"].setValue(DTREF);
        DataSet["NRORDEM"].setValue(ProximaOrdemCredito);
    });
}

void TDMDia::t_CredUtilizadoNewRecord(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR037]"), [&] {
        ProximaOrdemCredito = proximaOrdem(DataSet, QStringLiteral("DMCASUTL"), NRINSCEST, DTREF);
    });
    comCodigo(QStringLiteral("[DMDIA-ERR015]"), [&] {
        DataSet["NRINSCEST"].setValue(NRINSCEST);
        DataSet["DTREF"].setValue(DTREF);
        DataSet["NRORDEM"].setValue(ProximaOrdemCredito);
    });
}

namespace {
// The checks of a transferred or received item, in their order.
void verificaItem(const Dataset& ds, const char* razao, const char* cnpj, const char* valor) {
    // The first failed check throws, so the user sees one message per attempt, in this order. The
    // column names come as parameters because the transferred and received tables name these three
    // fields differently.
    if (VazioOuBranco(ds[razao])) recusa(QStringLiteral("O campo Razão Social deve ser preenchido."));
    if (VazioOuBranco(ds[cnpj])) recusa(QStringLiteral("O campo CNPJ deve ser preenchido."));
    if (VazioOuBranco(ds["NRNOTA"])) recusa(QStringLiteral("O campo Nr NotaF deve ser preenchido."));
    if (VazioOuBranco(ds["DTNOTA"])) recusa(QStringLiteral("O campo Data NotaF deve ser preenchido."));
    if (VazioOuBranco(ds["CDNATUREZA"])) recusa(QStringLiteral("O campo Natur Transf deve ser preenchido."));
    if (VazioOuBranco(ds[valor])) recusa(QStringLiteral("O campo Valr Crédito deve ser preenchido."));
    // Nature 1 and the process number exclude each other: an item of nature 1 with a process is
    // refused, and so is one of any other nature without it. The code is compared as trimmed text.
    const bool outroEstabelecimento = textoCampo(ds, "CDNATUREZA") == QLatin1String("1");
    const bool processo = !VazioOuBranco(ds["NRPROCESSO"]);
    if (outroEstabelecimento && processo)
        recusa(QStringLiteral("O campo Processo não deve ser preenchido para esta Natureza."));
    if (!outroEstabelecimento && !processo) recusa(QStringLiteral("O campo Processo deve ser preenchido."));
}
} // namespace

void TDMDia::t_CredTransferidoBeforePost(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR044]"),
              [&] { verificaItem(DataSet, "DSRZSOCDES", "NRCNPJDEST", "VLTRANSF"); });
}

void TDMDia::t_CredRecebidoBeforePost(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR045]"),
              [&] { verificaItem(DataSet, "DSRZSOCORG", "NRCNPJORIG", "VLRECEBIDO"); });
}

// Unlike transferred and received items, a used item needs a process number whatever its nature.
// DSCMPOUT may be filled only with nature 99; the check runs in that direction alone, so nature 99
// with an empty DSCMPOUT passes.
void TDMDia::t_CredUtilizadoBeforePost(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR046]"), [&] {
        if (VazioOuBranco(DataSet["CDNATUREZA"]))
            recusa(QStringLiteral("O campo Natureza Compensação deve ser preenchido."));
        if (!VazioOuBranco(DataSet["DSCMPOUT"]) && textoCampo(DataSet, "CDNATUREZA") != QLatin1String("99"))
            recusa(
                QStringLiteral("O campo Desc Outras Situações não deve ser preenchido para esta Natureza de "
                               "Compensação."));
        if (VazioOuBranco(DataSet["VLUTILIZ"]))
            recusa(QStringLiteral("O campo Vlr Crédito deve ser preenchido."));
        if (VazioOuBranco(DataSet["NRPROCESSO"]))
            recusa(QStringLiteral("O campo Processo deve ser preenchido."));
    });
}

// Shared by the three item tables. Returning lets the deletion go on; throwing Abortar stops it
// when the user does not confirm.
void TDMDia::CredBeforeDelete(Dataset&) {
    if (!Mensagens::confirma(QStringLiteral("O registro ativo será excluído.\rDeseja continuar?")))
        throw Abortar();
}

namespace {
// A cell holding only mask characters empties the field. Anything else is parsed with its slashes
// in place, and a text that gives no valid date is refused before setValue, so the field keeps its
// former value.
void dataNota(Field& f, const QString& texto) {
    if (semMascara(texto).isEmpty()) {
        f.clear();
        return;
    }
    const QDate data = Formatos::leData(texto.trimmed());
    if (!data.isValid()) recusa(QStringLiteral("Data Inválida"));
    f.setValue(data);
}

void cnpj(Field& f, const QString& texto) {
    if (semMascara(texto).isEmpty()) {
        f.clear();
        return;
    }
    if (!DigitosConferem(ValidaCNPJ, texto)) recusa(QStringLiteral("CNPJ Inválido!"));
    // The text is stored as typed apart from outer blanks, so the punctuation of the mask goes
    // into the field with the digits.
    f.setValue(texto.trimmed());
}
} // namespace

void TDMDia::t_CredTransferidoDTNOTASetText(Field& Sender, const QString& Text) {
    comCodigo(QStringLiteral("[DMDIA-ERR017]"), [&] { dataNota(Sender, Text); });
}

void TDMDia::t_CredRecebidoDTNOTASetText(Field& Sender, const QString& Text) {
    comCodigo(QStringLiteral("[DMDIA-ERR040]"), [&] { dataNota(Sender, Text); });
}

void TDMDia::t_CredTransferidoNRCNPJDESTSetText(Field& Sender, const QString& Text) {
    comCodigo(QStringLiteral("[DMDIA-ERR038]"), [&] { cnpj(Sender, Text); });
}

void TDMDia::t_CredRecebidoNRCNPJORIGSetText(Field& Sender, const QString& Text) {
    comCodigo(QStringLiteral("[DMDIA-ERR039]"), [&] { cnpj(Sender, Text); });
}

void TDMDia::t_CredNRPROCESSOSetText(Field& Sender, const QString& Text) {
    comCodigo(QStringLiteral("[DMDIA-ERR043]"), [&] {
        const QString t = Text.trimmed();
        if (t.isEmpty()) {
            Sender.clear();
            return;
        }
        if (!ValidaNumeroProcesso(t)) recusa(QStringLiteral("O número do processo informado não é válido."));
        Sender.setValue(t.toDouble());
    });
}

// ---------------------------------------------------------------------------
// Stock

QString TDMDia::LegendaEstoque(int Indice) const {
    // Indexes 0 and 1 speak of the year before the reference, 2 and 3 of its own year. For
    // 04/2003, index 0 gives "Valor Estoque Inicial em 2002:" and index 3 "Valor Estoque Final em
    // 2003:". The questions about stock values cut the final colon with chopped(1), so the text
    // must keep ending in exactly one character after the year.
    const int ano = AnoReferencia(DTREF).toInt();
    static const char* const textos[] = {"Valor Estoque Inicial em ", "Valor Estoque Final em ",
                                         "Valor Estoque Inicial em ", "Valor Estoque Final em "};
    if (Indice < 0 || Indice > 3) throw ErroInterno(QStringLiteral("LegendaEstoque: índice %1").arg(Indice));
    return QString::fromUtf8(textos[Indice]) + QString::number(Indice < 2 ? ano - 1 : ano) + QLatin1Char(':');
}

// Leaves the table on the document's stock row. A missing row is appended with its keys and
// carried values but not posted here, unlike the statement, which is why the first test has to
// recognise a row still being edited: searching again would move away from it.
void TDMDia::PreparaEstoque() {
    Dataset& e = *t_Estoque;
    // Already on the document's row (a new one not posted yet): nothing to do.
    if (e.isActive() && e.isEditing() && e["NRINSCEST"].asString() == NRINSCEST &&
        e["DTREF"].asString() == DTREF)
        return;
    e.setRange({NRINSCEST}, {NRINSCEST});
    if (!e.isActive()) e.open();

    // The values of the year before come from the same month a year earlier, each
    // only when that document declared its own previous-year counterpart.
    const QString umAnoAntes = DTREF.left(3) + QString::number(AnoReferencia(DTREF).toInt() - 1);
    double inicial = 0, final_ = 0;
    // What was the current year a year ago is the previous year now, so the ATU values move to the
    // plain ones. If 04/2002 holds VLESTINI 100 and VLESTINIATU 150, then 04/2003 starts with
    // VLESTINI 150. Were VLESTINI null there, nothing would be carried into it.
    if (e.findKey({NRINSCEST, umAnoAntes})) {
        if (!e["VLESTINI"].isNull()) inicial = e["VLESTINIATU"].asFloat();
        if (!e["VLESTFIM"].isNull()) final_ = e["VLESTFIMATU"].asFloat();
    }
    // A row that exists is used as it stands; the values gathered above serve only a new one.
    if (e.findKey({NRINSCEST, DTREF})) return;
    e.append();
    e["NRINSCEST"].setValue(NRINSCEST);
    e["DTREF"].setValue(DTREF);
    // A carried value of 0 leaves the field empty instead of storing a zero. Since setValue does
    // not go through the text handlers, the user is not asked to confirm these values.
    if (inicial != 0) e["VLESTINI"].setValue(inicial);
    if (final_ != 0) e["VLESTFIM"].setValue(final_);
}

namespace {
// A stock value typed by the user: empty text empties it; a value outside the
// expected occasion is stored only when the user confirms it.
void valorEstoque(Field& f, const QString& texto, bool pergunta, const QString& questao) {
    if (texto.trimmed().isEmpty()) {
        f.clear();
        return;
    }
    // The text is converted before the question is asked, so the user confirms only a value that
    // could be read.
    const QVariant valor = f.parseText(texto);
    if (pergunta && !Mensagens::confirma(questao)) {
        // Declining empties the field; the value it held before is not brought back.
        f.clear();
        return;
    }
    f.setValue(valor);
}
} // namespace

void TDMDia::t_EstoqueVLESTINISetText(Field& Sender, const QString& Text) {
    // The year-month text has a fixed width, so comparing it as text follows the calendar. For the
    // previous year's values the question comes up after December 2001 in every month but April:
    // 05/2003 asks, while 04/2003 and 11/2001 do not. An empty result compares lower and asks
    // nothing.
    const QString p = AnoMesOuVazio(DTREF);
    const bool pergunta = p > QLatin1String("200112") && MesReferencia(DTREF) != QLatin1String("04");
    valorEstoque(
        Sender, Text, pergunta,
        QStringLiteral("Os campos ") + LegendaEstoque(0).chopped(1) + QStringLiteral(" e ") +
            LegendaEstoque(1).chopped(1) +
            QStringLiteral(
                " devem ser preenchidos apenas quando da apresentação da declaração do mês de referência "
                "abril, exceto em caso de cancelamento ou baixa de inscrição. Confirma preenchimento como "
                "sendo adequado ?"));
}

void TDMDia::t_EstoqueVLESTINIATUSetText(Field& Sender, const QString& Text) {
    // April is no exception for the current year's values: 04/2003 asks here, though it does not
    // for the previous year's pair.
    const bool pergunta = AnoMesOuVazio(DTREF) > QLatin1String("200112");
    valorEstoque(
        Sender, Text, pergunta,
        QStringLiteral("Os campos ") + LegendaEstoque(2).chopped(1) + QStringLiteral(" e ") +
            LegendaEstoque(3).chopped(1) +
            QStringLiteral(
                " devem ser preenchidos somente em caso de cancelamento ou baixa de inscrição.  Confirma "
                "preenchimento como sendo adequado ?"));
}
