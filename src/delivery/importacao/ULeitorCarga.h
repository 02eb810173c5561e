#pragma once

#include "Erros.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>

class QIODevice;

// Reading of a load file ("arquivo de carga"): a text file of fixed-column records
// written by other systems, so untrusted input. Each line is read as Windows-1252,
// one byte per column, ended by LF or CR LF. Every field is taken through
// CampoCarga, the one place that checks a column against the line's length.

// Reads the lines of a load file one at a time.
class TLeitorCarga {
public:
    // No record is wider than a few hundred columns; a longer line keeps its first
    // TamanhoMaximoLinha bytes and the rest is skipped, so a file without line breaks
    // cannot take the memory.
    static constexpr qsizetype TamanhoMaximoLinha = 65536;

    explicit TLeitorCarga(QIODevice& Arquivo);

    // The next line, without its line break; false at the end of the file.
    bool Le(QString& Linha);
    // True while the file has a line left to read.
    bool TemLinhas();
    // Bytes consumed so far and the file's size (0 when unknown), for the progress bar.
    qint64 BytesLidos() const { return m_lidos; }
    qint64 Tamanho() const { return m_tamanho; }

private:
    bool enche();

    QIODevice& m_arquivo;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_lidos = 0;
    qint64 m_tamanho = 0;
    bool m_fim = false;
};

// The field of Largura columns that starts at Coluna (1-based) of the line; shorter,
// or empty, when the line ends first. A column below 1 or a negative width is a
// programming error (std::logic_error).
QStringView CampoCarga(QStringView Linha, int Coluna, int Largura);

// A value of a field that does not read as its kind. Its message is the one the
// import logs after the line number.
class ErroConversao : public ErroRegra {
public:
    using ErroRegra::ErroRegra;
};

// Conversions of field texts; each raises ErroConversao with "'" + text + "' não é um
// número válido." or "'" + text + "' não é uma data válida.".
// An integer: digits with an optional sign, blanks around them ignored. Blanks only,
// or anything else, fail.
int LeInteiroCarga(QStringView Texto);
// An amount with two implied decimals: the integer read as above, divided by 100.
double LeValorCarga(QStringView Texto);
// A date "DD/MM/AAAA" that exists in the calendar.
QDate LeDataCarga(QStringView Texto);

// "DDMMAAAA" written "DD/MM/AAAA": "/" after the 2nd and the 4th character.
QString FormataDataDigitos(QStringView Texto);
// A registration of nine digits in its key form "999.999.99-9".
QString FormataInscricaoCarga(QStringView Texto);
// A producer's registration of nine digits in its key form "9999999-99".
QString FormataInscricaoProdutorCarga(QStringView Texto);
// The text right-trimmed; an empty result is NULL, as stored texts are.
QVariant TextoCarga(QStringView Texto);
