/*
 * Converts reference months between their text forms and moves or compares them as numbers. The
 * positional routines cut the text by column and build on one another, so a malformed text passes
 * through them unchecked; the checked ones validate before they compute and throw ErroRegra. Both
 * kinds step back a month through anterior, and the accepted-month tests compare single counts
 * from ContaMeses. Nothing is kept between calls, and only AnoQuatroDigitos depends on the clock.
 */
#include "UReferencia.h"

#include "Erros.h"
#include "Relogio.h"

#include <QStringList>

#include <optional>

namespace {

struct Mes {
    int mes = 0;
    int ano = 0;
};

// "MM/AAAA" or "M/AAAA" with a month 1 to 12.
std::optional<Mes> leReferencia(const QString& referencia) {
    // Blanks are dropped only around the whole text: " 7/2005 " is read, while "7 /2005" fails the
    // digit test below.
    const QStringList partes = referencia.trimmed().split(QLatin1Char('/'));
    if (partes.size() != 2) return std::nullopt;
    const QString& m = partes[0];
    const QString& a = partes[1];
    // Checked before toInt, which would let a sign through: "+7" is refused here.
    auto soDigitos = [](const QString& s) {
        for (QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        return !s.isEmpty();
    };
    if (m.size() > 2 || a.size() != 4 || !soDigitos(m) || !soDigitos(a)) return std::nullopt;
    Mes r{m.toInt(), a.toInt()};
    if (r.mes < 1 || r.mes > 12 || r.ano < 1) return std::nullopt;
    return r;
}

// The month before, across the turn of a year.
Mes anterior(Mes m) {
    // 01/2006 drops to month 0, which becomes 12/2005.
    if (--m.mes == 0) {
        m.mes = 12;
        --m.ano;
    }
    return m;
}

// The throwing face of leReferencia, for callers that cannot go on without a month; MesAceito uses
// leReferencia directly to answer false instead.
Mes exigeReferencia(const QString& referencia) {
    const auto r = leReferencia(referencia);
    if (!r)
        throw ErroRegra(QStringLiteral("A referência \"%1\" não é um mês válido (MM/AAAA).").arg(referencia));
    return *r;
}

} // namespace

// ====================================================================== positional

QString AnoReferencia(const QString& Referencia) {
    // Columns are fixed, so a month without its leading zero shifts everything: "7/2005" gives the
    // year "005" and, in MesReferencia, the month "7/".
    return Referencia.mid(3, 4);
}

QString MesReferencia(const QString& Referencia) {
    return Referencia.left(2);
}

QString AnoMesReferencia(const QString& Referencia) {
    return AnoReferencia(Referencia) + MesReferencia(Referencia);
}

QString AnoMesOuVazio(const QString& Referencia) {
    // The size is tested first, so that index 2 exists when it is read. Only the shape counts:
    // "ab/cdef" still gives "cdefab".
    if (Referencia.size() != 7 || Referencia[2] != QLatin1Char('/')) return {};
    return AnoMesReferencia(Referencia);
}

QString ReferenciaAnoMes(const QString& AnoMes) {
    return MesDeAnoMes(AnoMes) + QLatin1Char('/') + AnoDeAnoMes(AnoMes);
}

QString AnoDeAnoMes(const QString& AnoMes) {
    return AnoMes.left(4);
}

QString MesDeAnoMes(const QString& AnoMes) {
    return AnoMes.mid(4, 2);
}

int ContaMesesAnoMes(const QString& AnoMes) {
    return ContaMeses(AnoDeAnoMes(AnoMes).toInt(), MesDeAnoMes(AnoMes).toInt());
}

QString AnoMesAnterior(const QString& AnoMes) {
    // Text that is not a number turns into 0 here, with no error. "200601" goes in as month 1 of
    // 2006 and comes out as "200512", zero-padded so that it still sorts as text.
    const Mes m = anterior({MesDeAnoMes(AnoMes).toInt(), AnoDeAnoMes(AnoMes).toInt()});
    return QStringLiteral("%1%2").arg(m.ano, 4, 10, QLatin1Char('0')).arg(m.mes, 2, 10, QLatin1Char('0'));
}

QString AnoQuatroDigitos(const QString& Ano) {
    if (Ano.size() != 2) return Ano;
    return (Relogio::hoje() > QDate(1999, 12, 31) ? QStringLiteral("20") : QStringLiteral("19")) + Ano;
}

QString AnoMesData(const QDate& Data) {
    return Data.toString(QStringLiteral("yyyyMM"));
}

QDate PrimeiroDiaReferencia(const QString& Referencia) {
    // A month such as 13, or text that toInt reads as 0, yields an invalid QDate instead of an
    // exception.
    return QDate(AnoReferencia(Referencia).toInt(), MesReferencia(Referencia).toInt(), 1);
}

QString PrimeiroDiaIso(const QString& Referencia) {
    // An invalid date writes itself as an empty text.
    return PrimeiroDiaReferencia(Referencia).toString(Qt::ISODate);
}

int ContaMeses(int Ano, int Mes) {
    // 12/2005 gives 24071 and 01/2006 gives 24072, so neighbouring months differ by one even
    // across a year.
    return Ano * 12 + Mes - 1;
}

QString SomaMeses(const QString& Referencia, int Meses) {
    int mes = MesReferencia(Referencia).toInt() + Meses;
    int ano = AnoReferencia(Referencia).toInt();
    // One correction of twelve is enough because Meses stays within -12 to 12: "11/2005" plus 3
    // makes month 14, hence "2/2006". The unpadded result suits leReferencia but not the
    // positional routines, SomaMeses itself included.
    if (mes >= 13) {
        mes -= 12;
        ++ano;
    } else if (mes < 1) {
        mes += 12;
        --ano;
    }
    return QStringLiteral("%1/%2").arg(mes).arg(ano, 4, 10, QLatin1Char('0'));
}

QString SomaMesesDS(const QString& Referencia, int Meses) {
    return SomaMeses(ReferenciaAnoMes(Referencia), Meses);
}

// ====================================================================== checked

void CalculaMesAnterior(const QString& Referencia, QString& Resultado) {
    const Mes m = anterior(exigeReferencia(Referencia));
    Resultado = QStringLiteral("%1/%2").arg(m.mes, 2, 10, QLatin1Char('0')).arg(m.ano);
}

QString ReferenciaAnterior(const QString& Referencia) {
    bool okMes = false, okAno = false;
    const int mes = MesReferencia(Referencia).toInt(&okMes);
    const int ano = AnoReferencia(Referencia).toInt(&okAno);
    if (Referencia.size() != 7 || Referencia[2] != QLatin1Char('/') || !okMes || !okAno || mes < 1 ||
        mes > 12)
        throw ErroRegra(QStringLiteral("A referência \"%1\" não é válida: esperava-se mês e ano (MM/AAAA).")
                            .arg(Referencia));
    const Mes m = anterior({mes, ano});
    return QStringLiteral("%1/%2").arg(m.mes, 2, 10, QLatin1Char('0')).arg(m.ano, 4, 10, QLatin1Char('0'));
}

int CalculaDiasMes(int Mes, int Ano) {
    // Month 0 is let through because DiasMes has an entry for it; the test also keeps the index
    // inside the array.
    if (Mes < 0 || Mes > 12) throw ErroRegra(QStringLiteral("O mês %1 não existe.").arg(Mes));
    if (Mes == 2 && QDate::isLeapYear(Ano)) return 29;
    return DiasMes[std::size_t(Mes)];
}

QDate CalculaInicioReferencia(const QString& Referencia) {
    const Mes m = exigeReferencia(Referencia);
    return QDate(m.ano, m.mes, 1);
}

QDate CalculaFimReferencia(const QString& Referencia) {
    const Mes m = exigeReferencia(Referencia);
    return QDate(m.ano, m.mes, CalculaDiasMes(m.mes, m.ano));
}

// ====================================================================== accepted months

bool MesExiste(int Mes) {
    return Mes >= 1 && Mes <= 12;
}

int PosicaoNosMesesAceitos(int Ano, int Mes) {
    if (!MesExiste(Mes)) throw ErroRegra(QStringLiteral("O mês %1 não existe.").arg(Mes));
    // Both limits belong to the accepted range: 12/2018 counts 24227 and gives 0, 01/2019 counts
    // 24228 and gives 1.
    const int mes = ContaMeses(Ano, Mes);
    if (mes < ContaMeses(AnoPrimeiroMesAceito, MesPrimeiroMesAceito)) return -1;
    if (mes > ContaMeses(AnoUltimoMesAceito, MesUltimoMesAceito)) return 1;
    return 0;
}

bool MesAceito(const QString& Referencia) {
    // The left side guards the right: without a parsed month there is nothing to dereference, and
    // a parsed one is within 1 to 12, so PosicaoNosMesesAceitos cannot throw.
    const auto m = leReferencia(Referencia);
    return m && PosicaoNosMesesAceitos(m->ano, m->mes) == 0;
}
