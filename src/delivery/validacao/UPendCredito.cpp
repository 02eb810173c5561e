// The accumulated-credit checks of the validation: the description every other use
// by compensation needs (an error), the sheet (filled without exports, item 2.3 half
// filled, 1.1 against the previous month, exports against the document's credits,
// item 1.2) and each transferred, received or used item's process number and CNPJ
// root against its nature (observations). All run only for a document whose
// special-section flag STCREDACUM is "S".
#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "FechaAoFim.h"
#include "Formatos.h"
#include "UComandDigitos.h"
#include "UComandLinhas.h"
#include "UDMDia.h"
#include "UInfEspeciais.h"
#include "UPend.h"
#include "UPendSecoes.h"
#include "UTools.h"

#include <cmath>
#include <optional>

namespace {

void secao(int numero, const std::function<void()>& fn) {
    comCodigo(QStringLiteral("[PEN-ERR%1]").arg(numero, 3, 10, QLatin1Char('0')), fn);
}

bool temCreditoAcumulado(ContextoPend& c) {
    const Dataset& info = c.F.t_InfoEspeciais;
    if (!info.isActive() || info.isEmpty()) return false;
    return info["STCREDACUM"].asString() == QLatin1String("S");
}

// The sheet of a document as it stands: an absent sheet reads empty.
struct Ficha {
    bool existe = false;
    QVariant VLTRANSANT, VLRECTRANS, VLSAIEXT, DSOUTCREDG, VLOUTCREDG;
};

Ficha lePlanilha(TDMDia& dm, const QString& inscricao, const QString& referencia) {
    Dataset& t = *dm.t_CredAcumulado;
    Ficha f;
    if (!t.locate(QStringLiteral("NRINSCEST;DTREF"), {inscricao, referencia})) return f;
    f.existe = true;
    f.VLTRANSANT = t["VLTRANSANT"].value();
    f.VLRECTRANS = t["VLRECTRANS"].value();
    f.VLSAIEXT = t["VLSAIEXT"].value();
    f.DSOUTCREDG = t["DSOUTCREDG"].value();
    f.VLOUTCREDG = t["VLOUTCREDG"].value();
    return f;
}

bool nuloOuZero(const QVariant& v) {
    return !v.isValid() || v.isNull() || v.toDouble() == 0;
}

double comoValor(const QVariant& v) {
    return !v.isValid() || v.isNull() ? 0.0 : v.toDouble();
}

QString linha64(const QString& texto) {
    return texto.leftJustified(64, QLatin1Char(' '));
}

// A process number's text: the stored float as a plain integer ("1000000000" for
// 1e9, never an exponent form); a fraction keeps it and is then no integer.
QString textoProcesso(const Field& f) {
    const double v = f.asFloat();
    if (v == std::floor(v) && std::fabs(v) < 1e18) return QString::number(qint64(v));
    return Formatos::geral(v, false);
}

// The root of a CNPJ: its first eight digits, whether it is written with the mask
// (the editor, the registry) or as fourteen digits (the load file).
QString raizCnpj(const QString& cnpj) {
    return ExtraiDigitos(cnpj).left(8);
}

QString ordem(const Dataset& ds) {
    return QString::number(ds["NRORDEM"].asInteger());
}

// The document's used-credit items on their first row. The error part reads them and
// the observations read them again at the end of the run; nothing in between writes
// them, so the second works on the rows of the first while the table stays open.
Dataset& itensUtilizados(ContextoPend& c) {
    return LidoNaChave(c, *c.DM.t_CredUtilizado);
}

} // namespace

// ---------------------------------------------------------------------------
// Error part

void VerificaOutrosUsosCredito(ContextoPend& c) {
    if (!temCreditoAcumulado(c)) return;
    // Left open for the observations on the same items (VerificaCreditoUtilizado).
    Dataset& u = itensUtilizados(c);
    for (; !u.eof(); u.next()) {
        if (u["CDNATUREZA"].isNull() || u["CDNATUREZA"].asInteger() != 99) continue;
        if (!u["DSCMPOUT"].asString().trimmed().isEmpty()) continue;
        c.F.ErroPend({QStringLiteral(". Informar a descrição de outra situação de utilização de "),
                      QStringLiteral("  Créditos mediante Compensação no registro de ordem ") + ordem(u) +
                          QStringLiteral(". ")});
    }
}

// ---------------------------------------------------------------------------
// The sheet

void VerificaFichaExportador(ContextoPend& c) {
    if (!temCreditoAcumulado(c)) return;
    c.DM.AbreCreditoAcumulado();
    MarcaLidoNoDocumento(c, *c.DM.t_CredAcumulado);
    const Ficha ficha = lePlanilha(c.DM, c.Inscricao, c.Referencia);
    if (!nuloOuZero(ficha.VLTRANSANT)) return;
    QString primeira, ultima, outras, transporte, comunicacao, energia;
    ObtemLinhasCFOP(QStringLiteral("EX"), QStringLiteral("S"), c.Referencia, primeira, ultima, outras,
                    transporte, comunicacao, energia);
    Dataset& linhas = LinhasDoDocumento(c);
    const int de = primeira.toInt();
    const int ate = ultima.toInt();
    bool exporta = false;
    const Field& linha = linhas["NRLINHA"];
    const Field& contabil = linhas["VLCONTABIL"];
    for (linhas.first(); !linhas.eof() && !exporta; linhas.next()) {
        bool ok = false;
        const int codigo = linha.asString().toInt(&ok);
        if (!ok || codigo < de || codigo > ate) continue;
        exporta = !contabil.isNull() && contabil.asFloat() != 0;
    }
    if (exporta) return;
    c.F.ObservacaoPend(
        {linha64(QStringLiteral(". Somente preenche esta planilha a empresa que faz operações de ")),
         linha64(QStringLiteral("  exportação e/ou saídas com fins específicos de exportação ou")),
         linha64(QStringLiteral("  recebeu créditos acumulados de empresa exportadora."))});
}

void VerificaValoresCreditoAcumulado(ContextoPend& c) {
    if (!temCreditoAcumulado(c)) return;
    TDMDia& dm = c.DM;
    // The exporter check, just before, opened the taxpayer's statements and nothing
    // writes them in between: they are read again only when that did not happen.
    if (!LidoNoDocumento(c, *dm.t_CredAcumulado)) dm.AbreCreditoAcumulado();
    const FechaAoFim fecha(*dm.t_CredAcumulado);

    secao(23, [&] {
        const Ficha ficha = lePlanilha(dm, c.Inscricao, c.Referencia);
        const bool descricao = !ficha.DSOUTCREDG.toString().trimmed().isEmpty();
        const bool valor = ficha.VLOUTCREDG.isValid() && !ficha.VLOUTCREDG.isNull();
        if (descricao != valor)
            c.F.ObservacaoPend(
                {QStringLiteral(". Informar descrição e valor do campo 2.3 em Créditos Acumulados.")});
    });

    // The previous month's closing balance is worked out with that month's items:
    // the module's reference points there only while it is read.
    const QString anterior = ReferenciaAnterior(c.Referencia);
    std::optional<double> saldoAnterior;
    {
        struct Volta {
            TDMDia& dm;
            QString referencia;
            ~Volta() { dm.DTREF = referencia; }
        } volta{dm, c.Referencia};
        dm.DTREF = anterior;
        if (dm.t_CredAcumulado->locate(QStringLiteral("NRINSCEST;DTREF"), {c.Inscricao, anterior}))
            secao(24,
                  [&] { saldoAnterior = dm.t_CredAcumulado->field(QStringLiteral("CalcTot4")).asFloat(); });
    }
    if (saldoAnterior) {
        secao(24, [&] {
            const Ficha ficha = lePlanilha(dm, c.Inscricao, c.Referencia);
            if (!Formatos::iguaisAoCentavo(comoValor(ficha.VLTRANSANT), *saldoAnterior))
                c.F.ObservacaoPend(
                    {QStringLiteral(". O Valor do campo 'Transportado do Mês Anterior - 1.1' é "),
                     QStringLiteral("  diferente da declaração do mês anterior. ")});
        });
    } else {
        secao(25, [&] {
            const Ficha ficha = lePlanilha(dm, c.Inscricao, c.Referencia);
            if (ficha.VLTRANSANT.isValid() && !ficha.VLTRANSANT.isNull())
                c.F.ObservacaoPend(
                    {QStringLiteral(". Não existe registro de Crédito Acumulado no mês anterior, "),
                     QStringLiteral("  porém o campo 'Transportado mês anterior - 1.1' foi "),
                     QStringLiteral("  declarado. ")});
        });
    }

    secao(26, [&] {
        const Ficha ficha = lePlanilha(dm, c.Inscricao, c.Referencia);
        if (Formatos::centavos(c.F.T_Dia["VLCREDPER"].asFloat()) <
            Formatos::centavos(comoValor(ficha.VLSAIEXT)))
            c.F.ObservacaoPend(
                {QStringLiteral(". O valor das Saídas para o Exterior declarado nos Créditos "),
                 QStringLiteral("  Acumulados é superior ao valor do Crédito do Imposto na KOVA. ")});
    });

    secao(27, [&] {
        const Ficha ficha = lePlanilha(dm, c.Inscricao, c.Referencia);
        if (ficha.VLRECTRANS.isValid() && !ficha.VLRECTRANS.isNull())
            c.F.ObservacaoPend({QStringLiteral(". O campo 'Recebido por Transferência e Acumulado - 1.2' "),
                                QStringLiteral("  somente será preenchido quando o Crédito Recebido por "),
                                QStringLiteral("  Transferência não for utilizado e o contribuinte desejar "),
                                QStringLiteral("  Apropriá-lo a seu montante de Créditos Acumulados. ")});
    });
}

// ---------------------------------------------------------------------------
// The items

namespace {

// The taxpayer's CNPJ; empty when the taxpayer is not registered. One value of one
// row, read for each item table of every document: a kept statement, not a table.
QString cnpjContribuinte(const ContextoPend& c) {
    return valorUnico(QStringLiteral("SELECT CNPJ FROM SITCONTR WHERE NRINSCEST = ?"), {c.Inscricao})
        .toString();
}

struct TextosItem {
    const char* tabela;      // "Transferido" or "Recebido"
    const char* campoCnpj;   // NRCNPJDEST / NRCNPJORIG
    int primeiraSecao;       // 14 or 18
    QStringList outraRaiz;   // lines of T2/R2 before the order line
    QStringList mesmaRaiz;   // lines of T3/R3 before the order line
    QStringList semProcesso; // lines of T4/R4 before the order line
};

void verificaItens(ContextoPend& c, Dataset& ds, const TextosItem& t) {
    if (!temCreditoAcumulado(c)) return;
    const QString raizPropria = raizCnpj(cnpjContribuinte(c));
    ds.setRange({c.Inscricao, c.Referencia}, {c.Inscricao, c.Referencia});
    ds.open();
    const FechaAoFim fecha(ds);
    const QString campoCnpj = QString::fromLatin1(t.campoCnpj);
    for (ds.first(); !ds.eof(); ds.next()) {
        const QString fimOrdem = QStringLiteral("  (Ordem ") + ordem(ds) +
                                 QStringLiteral(", Crédito Acumulado %1). ").arg(t.tabela);
        const bool outroEstabelecimento = !ds["CDNATUREZA"].isNull() && ds["CDNATUREZA"].asInteger() == 1;
        const bool processo = !ds["NRPROCESSO"].isNull();
        const QString cnpj = ds[campoCnpj].asString().trimmed();
        secao(t.primeiraSecao, [&] {
            if (processo && !ValidaNumeroProcesso(textoProcesso(ds["NRPROCESSO"])))
                c.F.ObservacaoPend({QStringLiteral(". Número do processo inválido."), fimOrdem});
        });
        secao(t.primeiraSecao + 1, [&] {
            if (outroEstabelecimento && (cnpj.isEmpty() || raizCnpj(cnpj) != raizPropria))
                c.F.ObservacaoPend(t.outraRaiz + QStringList{fimOrdem});
        });
        secao(t.primeiraSecao + 2, [&] {
            if (!cnpj.isEmpty() && raizCnpj(cnpj) == raizPropria && !outroEstabelecimento)
                c.F.ObservacaoPend(t.mesmaRaiz + QStringList{fimOrdem});
        });
        secao(t.primeiraSecao + 3, [&] {
            if (!outroEstabelecimento && !processo) c.F.ObservacaoPend(t.semProcesso + QStringList{fimOrdem});
        });
    }
}

} // namespace

void VerificaCreditoTransferido(ContextoPend& c) {
    verificaItens(c, *c.DM.t_CredTransferido,
                  {"Transferido",
                   "NRCNPJDEST",
                   14,
                   {QStringLiteral(". Transferência para outro estabelecimento seu somente pode "),
                    QStringLiteral("  ser realizada entre estabelecimentos com a mesma raiz de CNPJ. ")},
                   {QStringLiteral(". As Transferências entre estabelecimentos da mesma empresa "),
                    QStringLiteral("  ( mesma raiz de CNPJ) devem possuir a natureza 'Outro "),
                    QStringLiteral("  Estabelecimento Seu'.")},
                   {QStringLiteral(". O preenchimento do processo é obrigatório quando a transferência "),
                    QStringLiteral("  não for para outro estabelecimento seu. ")}});
}

void VerificaCreditoRecebido(ContextoPend& c) {
    verificaItens(c, *c.DM.t_CredRecebido,
                  {"Recebido",
                   "NRCNPJORIG",
                   18,
                   {QStringLiteral(". Recebimento de Créditos de outro estabelecimento seu somente pode "),
                    QStringLiteral("  ser realizada entre estabelecimentos com a mesma raiz de CNPJ. ")},
                   {QStringLiteral(". Os Recebimentos de créditos entre estabelecimentos da mesma empresa "),
                    QStringLiteral("  ( mesma raiz de CNPJ ) devem possuir a natureza 'Outro "),
                    QStringLiteral("  Estabelecimento Seu'. ")},
                   {QStringLiteral(". O preenchimento do processo é obrigatório quando a recepção "),
                    QStringLiteral("  não for de outro estabelecimento seu. ")}});
}

void VerificaCreditoUtilizado(ContextoPend& c) {
    if (!temCreditoAcumulado(c)) return;
    Dataset& u = itensUtilizados(c);
    const FechaAoFim fecha(u);
    for (; !u.eof(); u.next()) {
        const QString fimOrdem =
            QStringLiteral("  (Ordem ") + ordem(u) + QStringLiteral(", Crédito Acumulado Utilizado). ");
        secao(22, [&] {
            if (u["NRPROCESSO"].isNull())
                c.F.ObservacaoPend(
                    {QStringLiteral(". O preenchimento do processo é obrigatório."), fimOrdem});
            else if (!ValidaNumeroProcesso(textoProcesso(u["NRPROCESSO"])))
                c.F.ObservacaoPend({QStringLiteral(". Número do processo inválido."), fimOrdem});
        });
    }
}
