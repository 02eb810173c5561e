// The checks of the special sections a document switches on: change of municipality
// against its lines, the April GI/ICMS obligation, the GI/ICMS completeness, the
// stock values, the option of regime and the raw-coffee declaration.
#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "FechaAoFim.h"
#include "Field.h"
#include "UComandLinhas.h"
#include "UDMDia.h"
#include "UPend.h"
#include "UPendSecoes.h"
#include "Vazio.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>
#include <optional>
#include <vector>

namespace {

QString flag(ContextoPend& c, const char* campo) {
    Dataset& ds = c.F.t_InfoEspeciais;
    if (!ds.isActive() || ds.isEmpty()) return {};
    return ds.field(QString::fromLatin1(campo)).asString();
}

// The rows of a read of a reference table on a kept statement. Within a run of
// repeated reads (the delivery validates one document after another) the same read
// made again while nothing was written gets the rows read before: the reference rows
// are the same for every document of the run.
std::shared_ptr<const LeituraGuardada> leReferencia(const QString& sql, const QVariantList& valores) {
    QSqlDatabase db = Banco::principal();
    qint64 marca = -1;
    if (LeiturasRepetidas::ativas())
        if (auto lida = leituraGuardada(db, sql, valores, marca)) return lida;
    auto lida = std::make_shared<LeituraGuardada>();
    {
        ComandoPreparado leitura(db, sql, valores);
        QSqlQuery& q = leitura.query();
        lida->registro = q.record();
        const int colunas = lida->registro.count();
        while (q.next()) {
            std::vector<QVariant> linha;
            linha.reserve(size_t(colunas));
            for (int i = 0; i < colunas; ++i)
                linha.push_back(q.value(i));
            lida->linhas.push_back(std::move(linha));
        }
    }
    if (marca >= 0) guardaLeitura(db, sql, valores, marca, lida);
    return lida;
}

// The CFOP code (CDCFOP_I) of each line number (IDSITDIA2) of the groups valid on
// a day, as a search of the rows in code order would find it: the lowest code of a
// number wins (no code before any), a line's number is compared in the stored form
// of the groups' number field (right-trimmed, empty as no number, which finds a row
// without a number) and a row without a code gives none. The groups are read as a
// reference table, in no order: picking the lowest code spares the read a sort. The
// groups of the earlier numberings start before the day as well, so the key's index
// (which begins with that date) would find most rows one by one and each again in
// the table; the small table is read straight through instead.
class GruposPorLinha {
public:
    GruposPorLinha(const Field& numero, const QString& dia) : m_numero(numero) {
        const auto grupos = leReferencia(
            QStringLiteral("SELECT IDSITDIA2, CDCFOP_I FROM DEFSCFOP NOT INDEXED WHERE TPCFOP = '1' "
                           "AND DTINICIAL <= ? AND (DTFINAL >= ? OR DTFINAL IS NULL) "
                           "AND substr(CDCFOP_A, 1, 1) IN ('1', '2', '3', '5', '6', '7')"),
            {dia, dia});
        for (const std::vector<QVariant>& linha : grupos->linhas) {
            const QVariant& id = linha[0];
            const QVariant& codigo = linha[1];
            const Codigo c = codigo.isNull() ? std::nullopt : Codigo(codigo.toLongLong());
            if (id.isNull()) {
                if (!m_temSemNumero || antes(c, m_semNumero)) m_semNumero = c;
                m_temSemNumero = true;
                continue;
            }
            const auto it = m_codigos.find(id.toString());
            if (it == m_codigos.end())
                m_codigos.insert(id.toString(), c);
            else if (antes(c, *it))
                *it = c;
        }
    }
    std::optional<qint64> codigo(const QVariant& linha) const {
        QVariant numero;
        try {
            numero = m_numero.toStored(linha);
        } catch (const ErroRegra&) {
            return std::nullopt; // longer than any number
        }
        if (numero.isNull()) return m_semNumero;
        return m_codigos.value(numero.toString());
    }

private:
    using Codigo = std::optional<qint64>;
    // The order of the codes ascending, no code first.
    static bool antes(const Codigo& a, const Codigo& b) { return b && (!a || *a < *b); }
    const Field& m_numero;
    QHash<QString, Codigo> m_codigos;
    bool m_temSemNumero = false;
    Codigo m_semNumero;
};

// The declared value (VLCONTABIL, empty as 0) of each code of the document's
// change-of-municipality sheet, read on a kept statement; a row without a code is
// not reachable.
class FolhaPorCodigo : public QHash<qint64, double> {
public:
    FolhaPorCodigo(const QString& inscricao, const QString& referencia) {
        ComandoPreparado leitura(Banco::principal(),
                                 QStringLiteral("SELECT CDCFOP_I, VLCONTABIL FROM DETMUDANCA "
                                                "WHERE NRINSCEST = ? AND DTREF = ? ORDER BY CDCFOP_I"),
                                 {inscricao, referencia});
        QSqlQuery& q = leitura.query();
        while (q.next()) {
            const QVariant codigo = q.value(0);
            if (codigo.isNull() || contains(codigo.toLongLong())) continue;
            insert(codigo.toLongLong(), q.value(1).toDouble());
        }
    }
};

} // namespace

void TF_Pend::preparaMudanca() {
    // Both hold what AbreValoresGiSt read for the document, one row per direction
    // under its key ("chave", "E" or "S"): the statements run on kept prepared
    // queries, once per document, instead of a dataset opened at every call.
    q_GiSt_ValorAnterior.setMemory();
    q_GiSt_ValorAnterior.addField(FieldDef(QStringLiteral("chave")));
    q_GiSt_ValorAnterior.addField(FieldDef(QStringLiteral("valor"), ColumnType::Amount));
    q_valorGiSt.setMemory();
    q_valorGiSt.addField(FieldDef(QStringLiteral("chave")));
    q_valorGiSt.addField(FieldDef(QStringLiteral("SOMA_VLCONTABIL"), ColumnType::Amount));
    q_valorGiSt.addField(FieldDef(QStringLiteral("SOMA_VLCONTABIL2"), ColumnType::Amount));
}

namespace {

// Puts the kept totals on the row of a direction. A direction not read yet is read
// together with the other one: the statement gives one row, the columns of the
// direction asked for and then the other's, each in the dataset's order after the
// key.
void posiciona(Dataset& totais, const QString& tipo, const QString& outro, const QString& sql,
               const QVariantList& valores) {
    if (totais.locate(QStringLiteral("chave"), {tipo})) return;
    ComandoPreparado leitura(Banco::principal(), sql, valores);
    QSqlQuery& q = leitura.query();
    const bool temLinha = q.next();
    const int colunas = totais.fieldCount() - 1;
    auto guarda = [&](const QString& chave, int primeira) {
        totais.append();
        totais.field(0).setValue(chave);
        for (int i = 0; i < colunas; ++i)
            totais.field(i + 1).setValue(temLinha ? q.value(primeira + i) : QVariant());
        totais.post();
    };
    if (outro != tipo && !totais.locate(QStringLiteral("chave"), {outro})) guarda(outro, colunas);
    guarda(tipo, 0);
}

} // namespace

bool TF_Pend::AbreValoresGiSt(const QString& Inscricao, const QString& Referencia, const QString& Tipo) {
    // Neither the previous year's lines nor the document's GI/ICMS (whose home-state
    // rows are zeroed before any check) are written while a document is validated:
    // a direction asked for again (the April checks and the observations ask for
    // each) is not read again, and both directions are read at once. The totals
    // kept are one document's, by direction, and the validation drops them when it
    // starts on a document.
    const QString documento = Inscricao + QLatin1Char('|') + Referencia;
    for (Dataset* totais : {&q_GiSt_ValorAnterior, &q_valorGiSt}) {
        if (!totais->isActive())
            totais->createDataSet();
        else if (documento != m_chaveGiStAnterior)
            totais->emptyDataSet();
    }
    m_chaveGiStAnterior = documento;
    const QString chave = QStringLiteral("chave");
    if (q_GiSt_ValorAnterior.locate(chave, {Tipo}) && q_valorGiSt.locate(chave, {Tipo})) return true;

    const QString anoAnterior =
        QString::number(AnoReferencia(Referencia).toInt() - 1).rightJustified(4, QLatin1Char('0'));
    // The interstate block of the previous year's numbering, first to last line, of
    // the direction asked for and of the other one.
    const QString outroTipo = Tipo == QLatin1String("E") ? QStringLiteral("S") : QStringLiteral("E");
    QString inicial, final, outroInicial, outroFinal, outras, transporte, comunicacao, energia;
    ObtemLinhasCFOP(QStringLiteral("FO"), Tipo, QStringLiteral("01/") + anoAnterior, inicial, final, outras,
                    transporte, comunicacao, energia);
    if (inicial.isEmpty()) return false;
    ObtemLinhasCFOP(QStringLiteral("FO"), outroTipo, QStringLiteral("01/") + anoAnterior, outroInicial,
                    outroFinal, outras, transporte, comunicacao, energia);

    // Codes are compared as numbers: the two-digit lines of the older numberings
    // would otherwise fall inside a range of four-digit codes by their text. The
    // year's twelve references are listed so that the key (taxpayer, reference,
    // line) finds the year's lines instead of reading all of the taxpayer's.
    QVariantList ano{inicial.toInt(), final.toInt(), outroInicial.toInt(), outroFinal.toInt(), Inscricao};
    for (int mes = 1; mes <= 12; ++mes)
        ano << QString::number(mes).rightJustified(2, QLatin1Char('0')) + QLatin1Char('/') + anoAnterior;
    posiciona(
        q_GiSt_ValorAnterior, Tipo, outroTipo,
        QStringLiteral("SELECT SUM(CASE WHEN CAST(NRLINHA AS INTEGER) "
                       "BETWEEN CAST(? AS INTEGER) AND CAST(? AS INTEGER) THEN VLCONTABIL END), "
                       "SUM(CASE WHEN CAST(NRLINHA AS INTEGER) "
                       "BETWEEN CAST(? AS INTEGER) AND CAST(? AS INTEGER) THEN VLCONTABIL END) "
                       "FROM SITDIA2 WHERE CDINSCEST = ? AND DTREF IN (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        ano);
    posiciona(q_valorGiSt, Tipo, outroTipo,
              QStringLiteral("SELECT SUM(CASE WHEN TIPO = ? THEN VLCONTABIL END), "
                             "SUM(CASE WHEN TIPO = ? THEN VLCONTABIL2 END), "
                             "SUM(CASE WHEN TIPO = ? THEN VLCONTABIL END), "
                             "SUM(CASE WHEN TIPO = ? THEN VLCONTABIL2 END) "
                             "FROM GIICMS WHERE NRINSCEST = ? AND DTREF = ?"),
              {Tipo, Tipo, outroTipo, outroTipo, Inscricao, Referencia});
    return true;
}

void VerificaMudancaMunicipio(ContextoPend& c) {
    // The module's routines read the document from here on (the energy check too).
    c.DM.NRINSCEST = c.F.T_Dia["CDINSCEST"].asString();
    c.DM.DTREF = c.F.T_Dia["DTREF"].asString();
    // The GI/ICMS totals kept from a validation before are not this one's.
    c.F.q_GiSt_ValorAnterior.close();
    c.F.q_valorGiSt.close();
    if (flag(c, "STMUDAMUNI") != QLatin1String("S")) return;

    // The document's lines as the line totals read them, after bringing them to the
    // reference's numbering: that set stays open on the document and nothing writes
    // the lines after it. They are read here only when it is not open.
    const FechaAoFim fecha(*c.DM.t_EntradasSaidas);
    Dataset* linhasAbertas = &c.F.T_Dia2;
    if (!linhasAbertas->isActive()) {
        linhasAbertas = c.DM.t_EntradasSaidas;
        linhasAbertas->setRange({c.DM.NRINSCEST, c.DM.DTREF}, {c.DM.NRINSCEST, c.DM.DTREF});
        linhasAbertas->open();
    }
    const Dataset& linhas = *linhasAbertas;

    // Each line is compared with its own group's sheet row only: a line without a
    // group row or without a sheet row has nothing to compare. The groups and the
    // sheet are read and indexed once for the document instead of searched for
    // every line.
    const GruposPorLinha cfopDaLinha(c.DM.q_defscfop->field(QStringLiteral("IDSITDIA2")),
                                     PrimeiroDiaIso(c.DM.DTREF));
    const FolhaPorCodigo folhaDoCodigo(c.DM.NRINSCEST, c.DM.DTREF);
    const int nrLinha = linhas.fieldIndex(QStringLiteral("NRLINHA"));
    const int vlLinha = linhas.fieldIndex(QStringLiteral("VLCONTABIL"));
    for (int i = 0; i < linhas.recordCount(); ++i) {
        const std::optional<qint64> cfop = cfopDaLinha.codigo(linhas.valueAt(i, nrLinha));
        if (!cfop) continue;
        const auto declarado = folhaDoCodigo.constFind(*cfop);
        if (declarado == folhaDoCodigo.constEnd()) continue;
        if (*declarado > linhas.valueAt(i, vlLinha).toDouble()) {
            c.F.ErroPend(
                {QStringLiteral(". Valores de Mudança de Municípios superiores aos de Entrada / Saída.")});
            break;
        }
    }
}

void VerificaInterestaduaisAbril(ContextoPend& c) {
    if (MesReferencia(c.Referencia) != QLatin1String("04")) return;
    TF_Pend& F = c.F;
    const QString inscricao = F.T_Dia["CDINSCEST"].asString();
    const QString referencia = F.T_Dia["DTREF"].asString();
    if (F.AbreValoresGiSt(inscricao, referencia, QStringLiteral("E")) &&
        F.q_GiSt_ValorAnterior["valor"].asFloat() > 0 && F.q_valorGiSt["SOMA_VLCONTABIL"].asFloat() <= 0)
        c.F.ErroPend(
            {QStringLiteral(". O contribunte possui movimento de entrada interestadual no ano anterior "),
             QStringLiteral(". O preenchimento da GI-ICMS de entrada é obrigatório. ")});
    if (F.AbreValoresGiSt(inscricao, referencia, QStringLiteral("S")) &&
        F.q_GiSt_ValorAnterior["valor"].asFloat() > 0 &&
        F.q_valorGiSt["SOMA_VLCONTABIL"].asFloat() + F.q_valorGiSt["SOMA_VLCONTABIL2"].asFloat() <= 0)
        c.F.ErroPend(
            {QStringLiteral(". O contribunte possui movimento de saída interestadual no ano anterior "),
             QStringLiteral(". O preenchimento da GI-ICMS de saída é obrigatório. ")});
}

void VerificaGIICMS(ContextoPend& c) {
    if (flag(c, "STGIICMS") != QLatin1String("S")) return;
    TDMDia& dm = c.DM;
    const QString inscricao = c.F.T_Dia["CDINSCEST"].asString();
    const QString referencia = c.F.T_Dia["DTREF"].asString();
    // The module's counting queries run on kept statements: a dataset opened for
    // every one-value count of every document would cost many times the count. The
    // count of states is the same for every document.
    QSqlDatabase db = Banco::principal();
    const auto estados = leReferencia(dm.q_TotalEstados->sql(), {});
    // Every state but one (the home state's row is all zeros).
    const qint64 k = estados->linhas.empty() ? -1 : estados->linhas.front().at(0).toLongLong() - 1;
    auto conta = [&](const Dataset* q) {
        return valorUnico(db, q->sql(), {inscricao, referencia}).toLongLong();
    };
    if (conta(dm.q_GIICMSPreenchidasE) < k)
        c.F.ErroPend({QStringLiteral(". Preencha os campos do Valor Contábil e Base de Cálculo da"),
                      QStringLiteral("  GI / ICMS (Entradas). Preencha com zero se não houve movimento.")});
    if (conta(dm.q_GIICMSPreenchidasS) < k)
        c.F.ErroPend({QStringLiteral(". Preencha os campos do Valor Contábil e Base de Cálculo da"),
                      QStringLiteral("  GI / ICMS (Saídas). Preencha com zero se não houve movimento.")});
}

void VerificaEstoque(ContextoPend& c) {
    if (flag(c, "STESTOQUE") != QLatin1String("S")) return;
    Dataset& estoque = *c.DM.t_Estoque;
    const FechaAoFim fecha(estoque);
    estoque.close();
    estoque.setRange({c.Inscricao, c.Referencia}, {c.Inscricao, c.Referencia});
    estoque.open();
    const QString ano = AnoReferencia(c.Referencia);
    const QString anoAnterior = QString::number(ano.toInt() - 1);
    auto faltaAno = [&](const QString& y) {
        c.F.ErroPend({QStringLiteral(". Preencha os campos do Estoque referentes à ") + y + QLatin1Char('.'),
                      QStringLiteral("  Preencha com zero se não houve movimento.")});
    };
    if (!estoque.findKey({c.Inscricao, c.Referencia})) {
        faltaAno(anoAnterior);
    } else if (MesReferencia(c.Referencia) == QLatin1String("04")) {
        if (Nulo(estoque["VLESTINI"]) || Nulo(estoque["VLESTFIM"])) faltaAno(anoAnterior);
    } else if (flag(c, "STMUDAMUNI") == QLatin1String("S")) {
        if (Nulo(estoque["VLESTINIATU"]) || Nulo(estoque["VLESTFIMATU"])) faltaAno(ano);
    } else if (Nulo(estoque["VLESTINI"]) || Nulo(estoque["VLESTFIM"]) || Nulo(estoque["VLESTINIATU"]) ||
               Nulo(estoque["VLESTFIMATU"])) {
        c.F.ErroPend({QStringLiteral(". Preencha os campos referentes ao Estoque."),
                      QStringLiteral("  Preencha com zero se não houve movimento.")});
    }
}

void VerificaOpcaoRegime(ContextoPend& c) {
    if (flag(c, "STOPCREGAP") != QLatin1String("S")) return;
    if (c.F.T_Dia["IC_CAMPO49"].isNull())
        c.F.ErroPend({QStringLiteral(". Informe a Opção de Regime através do Campo 52.")});
}

void VerificaCafeCru(ContextoPend& c) {
    if (flag(c, "STMOVCACRU") != QLatin1String("S")) return;
    Dataset& cafe = c.F.t_Cafe;
    const FechaAoFim fecha(cafe);
    const QString anoMes = AnoMesReferencia(c.Referencia);
    // The month before, from the year and month of the reference.
    int ano = AnoReferencia(c.Referencia).toInt();
    int mes = MesReferencia(c.Referencia).toInt() - 1;
    if (mes == 0) {
        mes = 12;
        --ano;
    }
    const QString anterior = QString::number(ano).rightJustified(4, QLatin1Char('0')) +
                             QString::number(mes).rightJustified(2, QLatin1Char('0'));
    // Only the two declarations the check reads.
    cafe.close();
    cafe.setRange({c.Inscricao, anterior}, {c.Inscricao, anoMes});
    cafe.open();
    if (!cafe.findKey({c.Inscricao, anoMes})) {
        c.F.ErroPend({QStringLiteral(". A ficha Movimento Café Cru não foi informada.").leftJustified(61)});
        return;
    }
    const QString linhaFicha = QStringLiteral("  Movimento Café Cru.").leftJustified(49);
    if (cafe["QTGLOBINI"].isNull())
        c.F.ErroPend({QStringLiteral(". Estoque Inicial deve ser informado na ficha "), linhaFicha});
    if (cafe["QTGLOBFIM"].asFloat() < 0)
        c.F.ErroPend({QStringLiteral(". Estoque Final não pode ser negativo na ficha  "), linhaFicha});
    const double inicial = cafe["QTGLOBINI"].asFloat();
    const QString inscricao = cafe["NRINSCEST"].asString();
    if (cafe.findKey({inscricao, anterior}) && cafe["QTGLOBFIM"].asFloat() != inicial) {
        // An observation, written where the check stands.
        c.F.ObservacaoPend({QStringLiteral(". Estoque Inicial diferente do Estoque Final do mês anterior")});
    }
}
