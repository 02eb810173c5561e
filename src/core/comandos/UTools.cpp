/*
 * Splits, joins, filters, pads and masks text, and can point the help back at the program's own
 * file. The two document-number formatters share aplicaMascara, and the two fixed fillers go
 * through CompletaTexto. The text routines keep no state; the help routine depends on a hook
 * registered elsewhere.
 */
#include "UTools.h"

#include "Ajuda.h"
#include "Formatos.h"
#include "Pastas.h"
#include "UComandDocumento.h"

namespace {

bool ehDigito(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Places the characters of Valor, in order, at the "9" positions of the mask; the
// mask's own literals found in Valor are skipped.
QString aplicaMascara(const QString& mascara, const QString& valor) {
    QString dados;
    for (QChar c : valor)
        if (ehDigito(c) || !mascara.contains(c)) dados += c;
    QString r;
    qsizetype k = 0;
    for (QChar m : mascara) {
        // "123456" in the CPF mask gives "123.456.***-**"; characters beyond the last "9" are
        // ignored.
        if (m == QLatin1Char('9'))
            r += k < dados.size() ? dados[k++] : QLatin1Char('*');
        else
            r += m;
    }
    return r;
}

} // namespace

QString JuntaLista(const QStringList& Lista, const QString& Separador) {
    return Lista.join(Separador);
}

void SeparaTexto(QStringList& Lista, const QString& Texto, const QString& Separador) {
    // Handled apart because QString::split with an empty separator would cut between the
    // characters.
    if (Separador.isEmpty()) {
        if (!Texto.isEmpty()) Lista << Texto;
        return;
    }
    for (const QString& parte : Texto.split(Separador, Qt::SkipEmptyParts))
        Lista << parte;
}

QString FormataCNPJ(const QString& Valor) {
    return aplicaMascara(QStringLiteral("99.999.999/9999-99"), Valor);
}

QString FormataCPF(const QString& Valor) {
    return aplicaMascara(QStringLiteral("999.999.999-99"), Valor);
}

QString ExtraiNumero(const QString& Texto) {
    QString r;
    for (QChar c : Texto)
        if (ehDigito(c) || c == Formatos::SeparadorDecimal) r += c;
    return r;
}

QString CompletaTexto(const QString& Texto, const QString& Preenchimento, int Tamanho, bool Esquerda) {
    if (Preenchimento.isEmpty()) return Texto;
    QString r = Texto;
    // A text already long enough is returned whole, never cut. Filling "1" with "ab" to 4 gives
    // five characters.
    while (r.size() < Tamanho) {
        if (Esquerda)
            r.prepend(Preenchimento);
        else
            r.append(Preenchimento);
    }
    return r;
}

QString ExtraiDigitos(const QString& Texto) {
    QString r;
    for (QChar c : Texto)
        if (ehDigito(c)) r += c;
    return r;
}

QString CompletaBrancosDireita(const QString& Texto, int Tamanho) {
    return CompletaTexto(Texto, QStringLiteral(" "), Tamanho, false);
}

QString CompletaZerosEsquerda(const QString& Texto, int Tamanho) {
    return CompletaTexto(Texto, QStringLiteral("0"), Tamanho, true);
}

void RestauraArquivoAjuda() {
    // The hook is tested before it is called, so with none registered the help file stays
    // unchanged.
    const auto& existeJanela = ganchosDocumento().existeJanela;
    if (existeJanela && existeJanela())
        Ajuda::defineArquivo(Pastas::arquivoDoPrograma(QStringLiteral("Help/KOVA2005.HLP")));
}
