#pragma once

#include <QString>
#include <QStringList>

// Small text routines used across the program. All are pure functions of their
// arguments except RestauraArquivoAjuda.

// The items joined with Separador between them; an empty list gives "".
QString JuntaLista(const QStringList& Lista, const QString& Separador);
// Appends to Lista every non-empty piece of Texto between occurrences of Separador
// (Lista is not cleared first). An empty Separador makes the whole text one piece.
void SeparaTexto(QStringList& Lista, const QString& Texto, const QString& Separador);
// Valor placed into the mask "99.999.999/9999-99" ("999.999.999-99" for the CPF).
// The mask's literals in Valor are skipped, so a formatted value stays as it is;
// positions left without a character show "*".
QString FormataCNPJ(const QString& Valor);
QString FormataCPF(const QString& Valor);
// Only "0" to "9" and the decimal comma, in their order.
QString ExtraiNumero(const QString& Texto);
// While the text is shorter than Tamanho, adds Preenchimento on the left (Esquerda)
// or on the right. An empty filler leaves the text as it is; a filler longer than
// one character may overshoot Tamanho.
QString CompletaTexto(const QString& Texto, const QString& Preenchimento, int Tamanho, bool Esquerda);
// Only "0" to "9", in their order.
QString ExtraiDigitos(const QString& Texto);
QString CompletaBrancosDireita(const QString& Texto, int Tamanho);
QString CompletaZerosEsquerda(const QString& Texto, int Tamanho);
// While a document window exists, the help file goes back to the program's own
// ("Help/KOVA2005.HLP"); otherwise it is left as it is. Whether the window exists is
// asked through the open-document hooks the editor registers.
void RestauraArquivoAjuda();
