/*
 * Derives a month's delivery deadline and judges lateness and fines by comparing it with
 * Relogio::hoje(). Everything that needs a deadline goes through prazoEntrega, which checks the
 * reference before it reads LIMENTRE, so a malformed month raises ErroRegra without a query. The
 * rest reads a month's VRTE, keeps the activity start date in SAIDAS and fetches a reception time
 * over a separate connection. GravaDataInicioAtividade asks LeDataInicioAtividade first and writes
 * only when the date differs.
 */
#include "UComandPrazos.h"

#include "Banco.h"
#include "Erros.h"
#include "Relogio.h"
#include "UReferencia.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// Accepts only the characters 0 to 9, not the digits of other scripts; an empty text is refused.
bool soDigitos(const QString& texto) {
    for (QChar c : texto)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return !texto.isEmpty();
}

struct Mes {
    int ano;
    int mes;
};

// Length and digits are checked before the conversions, so toInt always meets plain numbers here;
// only the month's range is left to check.
Mes leAAAAMM(const QString& aaaamm) {
    if (aaaamm.size() != 6 || !soDigitos(aaaamm))
        throw ErroRegra(
            QStringLiteral("A referência \"%1\" não é válida: esperava-se ano e mês (AAAAMM).").arg(aaaamm));
    const Mes m{AnoDeAnoMes(aaaamm).toInt(), MesDeAnoMes(aaaamm).toInt()};
    if (m.mes < 1 || m.mes > 12)
        throw ErroRegra(
            QStringLiteral("A referência \"%1\" não é válida: o mês deve estar entre 01 e 12.").arg(aaaamm));
    return m;
}

// "MM/AAAA" to "AAAAMM".
QString aaaammDe(const QString& referencia) {
    // The length test must stay first: referencia[2] may only be read once the text is known to be
    // long enough.
    if (referencia.size() != 7 || referencia[2] != QLatin1Char('/') ||
        !soDigitos(MesReferencia(referencia)) || !soDigitos(AnoReferencia(referencia)))
        throw ErroRegra(QStringLiteral("A referência \"%1\" não é válida: esperava-se mês e ano (MM/AAAA).")
                            .arg(referencia));
    // The month's range is not checked here: "13/2020" passes and is refused later by leAAAAMM,
    // through prazoEntrega.
    return AnoMesReferencia(referencia);
}

QDate prazoEntrega(const QString& aaaamm) {
    const Mes m = leAAAAMM(aaaamm);
    // A row without a date counts as no row: a deadline of "no date" would make every
    // document late.
    const QVariant v =
        valorUnico(QStringLiteral("SELECT DTENTREGA FROM LIMENTRE WHERE AAMMREF = ?"), {aaaamm});
    if (v.isValid() && !v.isNull()) {
        const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
        // A stored text that is not an ISO date falls through to the default deadline below.
        if (d.isValid()) return d;
    }
    // December rolls into the next year: 202312 gives 15/01/2024, while 202405 gives 15/06/2024.
    return m.mes >= 12 ? QDate(m.ano + 1, 1, 15) : QDate(m.ano, m.mes + 1, 15);
}

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

} // namespace

QDate PrazoEntrega(const QString& AAMMREF) {
    return prazoEntrega(AAMMREF);
}

bool VerificaPrazoExcedido(const QString& Referencia) {
    // The fortieth day itself is still in time: with a deadline of 15 June, 25 July gives false
    // and 26 July gives true.
    return Relogio::hoje() > prazoEntrega(aaaammDe(Referencia)).addDays(40);
}

double CalculaMultaForma(const QString& AAMMREF, int Forma) {
    // Called only for its check, so that the kinds that return 50 without needing a deadline also
    // refuse a malformed reference.
    leAAAAMM(AAMMREF);
    if (Forma != 2) return 50;
    if (Relogio::hoje() <= prazoEntrega(AAMMREF)) return 0;
    // Six-digit AAAAMM numbers sort like the calendar, so a plain integer comparison separates
    // 201707 (20) from 201708 (100).
    return AAMMREF.toInt() <= 201707 ? 20 : 100;
}

double CalculaMultaDias(const QString& AAMMREF) {
    const QDate prazo = prazoEntrega(AAMMREF);
    const QDate hoje = Relogio::hoje();
    // Both limits are inclusive: with a deadline of 15 June the result is 5 up to 5 July, 10 up to
    // 15 July and 20 from 16 July. A day before the deadline also gives 5.
    if (hoje <= prazo.addDays(20)) return 5;
    if (hoje <= prazo.addDays(30)) return 10;
    return 20;
}

std::optional<double> ValorVrte(const QVariant& VLUFIR) {
    if (!VLUFIR.isValid() || VLUFIR.isNull()) return std::nullopt;
    bool numero = false;
    const double valor = VLUFIR.toDouble(&numero);
    // Written as !(valor > 0) so that NaN is refused too; valor <= 0 would let it through.
    if (!numero || !(valor > 0)) return std::nullopt;
    return valor;
}

std::optional<double> VrteDoMes(QSqlDatabase Banco, const QString& AAMMREF) {
    return ValorVrte(
        valorUnico(Banco, QStringLiteral("SELECT VLUFIR FROM UFIR WHERE AAMMREF = ?"), {AAMMREF}));
}

// When several rows carry a date, the one of the earliest month is returned.
QDate LeDataInicioAtividade(const QString& Inscricao) {
    QSqlQuery q = executa(QStringLiteral("SELECT DtIni FROM SAIDAS WHERE CDINSCEST = ? AND DtIni IS NOT NULL "
                                         "ORDER BY AAMMREF"),
                          {Inscricao});
    if (!q.next()) return QDate();
    return QDate::fromString(q.value(0).toString(), Qt::ISODate);
}

void GravaDataInicioAtividade(const QString& Inscricao, const QDate& Data) {
    const QDate atual = LeDataInicioAtividade(Inscricao);
    // Two null dates compare equal, so clearing a date that is not there writes nothing.
    if (atual == Data) return;
    Transacao t;
    // Clears every row of the taxpayer, not just the one read, so that no date of an earlier month
    // is found before the new one.
    if (atual.isValid())
        executa(QStringLiteral("UPDATE SAIDAS SET DtIni = NULL WHERE DtIni IS NOT NULL AND CDINSCEST = ?"),
                {Inscricao});
    if (Data.isValid()) {
        const QString ref = Data.toString(QStringLiteral("yyyyMM"));
        const QVariant existe = valorUnico(
            QStringLiteral("SELECT 1 FROM SAIDAS WHERE CDINSCEST = ? AND AAMMREF = ?"), {Inscricao, ref});
        // An existing row keeps its other columns, the total of exits among them; only a missing
        // one is created.
        if (existe.isValid())
            executa(QStringLiteral("UPDATE SAIDAS SET DtIni = ? WHERE CDINSCEST = ? AND AAMMREF = ?"),
                    {iso(Data), Inscricao, ref});
        else
            executa(
                QStringLiteral("INSERT INTO SAIDAS (CDINSCEST, AAMMREF, DtIni, VLTTSAI) VALUES (?, ?, ?, 0)"),
                {Inscricao, ref, iso(Data)});
    }
    t.confirma();
}

QDateTime LeDataHoraConexao(const QString& DatabaseName) {
    const QString arquivo = Banco::arquivo(DatabaseName);
    if (!QFileInfo::exists(arquivo))
        throw ErroRegra(QStringLiteral("O banco de dados %1 não existe.").arg(arquivo));
    QDateTime resultado;
    QString erro;
    {
        // The connection lives only in this block. Errors leave it as text and are raised again
        // after it has closed, so a database error also reaches the caller as ErroRegra.
        ConexaoPropria conexao(arquivo, ConexaoPropria::Leitura);
        try {
            if (!conexao.aberta()) throw ErroBanco(conexao.erro().text(), conexao.erro());
            const QVariant v =
                valorUnico(conexao.db(), QStringLiteral("SELECT DtHrConexao FROM ADC LIMIT 1"));
            if (!v.isValid() || v.isNull())
                throw ErroRegra(QStringLiteral("A tabela ADC não tem a data e hora de conexão."));
            resultado = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // The form with a blank between date and time is tried first, then the ISO form with
            // "T".
            if (!resultado.isValid()) resultado = QDateTime::fromString(v.toString(), Qt::ISODate);
            if (!resultado.isValid())
                throw ErroRegra(
                    QStringLiteral("A data e hora de conexão \"%1\" não é válida.").arg(v.toString()));
        } catch (const std::exception& e) {
            erro = textoExcecao(e);
        }
    }
    if (!erro.isEmpty()) throw ErroRegra(erro);
    return resultado;
}
