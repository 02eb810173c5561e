/*
 * Cuts a byte stream into lines and converts their fixed-column fields. TLeitorCarga holds one
 * block of the device in m_buffer, with m_pos at the first unread byte; Le consumes from there and
 * calls enche for the next block once the current one is used up. Each byte decodes to exactly one
 * character, so byte columns and string positions agree. CampoCarga then cuts a field as a view of
 * the line, and the conversion functions, which keep no state, return its value or throw
 * ErroConversao.
 */
#include "ULeitorCarga.h"

#include "Cp1252.h"
#include "Formatos.h"

#include <QIODevice>

#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

constexpr qint64 TamanhoBloco = 1 << 16;

// The character of every byte of the code page, so that a line decodes with one
// look-up per column.
const std::array<char16_t, 256>& tabelaCp1252() {
    // Built once, on first use. It relies on decode returning one character per byte, so that
    // position i of the text belongs to byte i.
    static const std::array<char16_t, 256> tabela = [] {
        std::array<char16_t, 256> t{};
        QByteArray todos(256, '\0');
        for (int i = 0; i < 256; ++i)
            todos[i] = char(i);
        const QString texto = Cp1252::decode(todos);
        for (int i = 0; i < 256; ++i)
            t[i] = texto.at(i).unicode();
        return t;
    }();
    return tabela;
}

QString decodifica(const char* bytes, qsizetype n) {
    const auto& tabela = tabelaCp1252();
    QString r(n, Qt::Uninitialized);
    QChar* destino = r.data();
    // The cast matters where char is signed: byte 0xE7 would otherwise index the table at -25.
    for (qsizetype i = 0; i < n; ++i)
        destino[i] = QChar(tabela[static_cast<unsigned char>(bytes[i])]);
    return r;
}

bool ehBranco(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView semBrancos(QStringView t) {
    qsizetype i = 0, f = t.size();
    while (i < f && ehBranco(t[i]))
        ++i;
    // Stopping at `i` makes an all-blank text an empty view.
    while (f > i && ehBranco(t[f - 1]))
        --f;
    return t.mid(i, f - i);
}

[[noreturn]] void numeroInvalido(QStringView texto) {
    throw ErroConversao(QLatin1Char('\'') + texto.toString() + QStringLiteral("' não é um número válido."));
}

// Digits with an optional sign and blanks around them; at most 18 digits, so the
// value is exact.
qint64 inteiro(QStringView texto) {
    QStringView t = semBrancos(texto);
    bool negativo = false;
    if (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        negativo = t[0] == QLatin1Char('-');
        t = t.mid(1);
    }
    // Eighteen digits stay below the qint64 limit of about 9.2e18, so the loop cannot overflow.
    // Leading zeros count towards the limit, and a lone sign fails here.
    if (t.isEmpty() || t.size() > 18) numeroInvalido(texto);
    qint64 v = 0;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) numeroInvalido(texto);
        v = v * 10 + (c.unicode() - '0');
    }
    return negativo ? -v : v;
}

} // namespace

TLeitorCarga::TLeitorCarga(QIODevice& Arquivo) : m_arquivo(Arquivo) {
    m_tamanho = Arquivo.isSequential() ? 0 : Arquivo.size();
}

// Overwrites the buffer, so it may be called only when all of it has been consumed. Once m_fim is
// set the device is not read again.
bool TLeitorCarga::enche() {
    if (m_fim) return false;
    m_buffer.resize(TamanhoBloco);
    const qint64 n = m_arquivo.read(m_buffer.data(), TamanhoBloco);
    if (n <= 0) {
        // A read error ends the file as its end would: what was read stays read.
        m_buffer.clear();
        m_pos = 0;
        m_fim = true;
        return false;
    }
    m_buffer.resize(n);
    m_pos = 0;
    return true;
}

bool TLeitorCarga::TemLinhas() {
    if (m_pos < m_buffer.size()) return true;
    return enche();
}

bool TLeitorCarga::Le(QString& Linha) {
    if (!TemLinhas()) return false;
    QByteArray parte;
    for (;;) {
        const char* inicio = m_buffer.constData() + m_pos;
        const qsizetype resto = m_buffer.size() - m_pos;
        const auto* quebra = static_cast<const char*>(std::memchr(inicio, '\n', std::size_t(resto)));
        const qsizetype n = quebra ? quebra - inicio : resto;
        // One byte beyond the limit is kept on purpose: without it, a CR that is merely the last
        // kept byte of a longer line would be chopped as a line ending. Once `parte` is full,
        // `cabe` is zero and the remaining bytes are only skipped and counted.
        const qsizetype cabe = std::min(n, TamanhoMaximoLinha + 1 - parte.size());
        if (quebra && parte.isEmpty() && cabe == n) {
            // The whole line is in the buffer: decoded from it directly.
            qsizetype tamanho = n;
            if (tamanho > 0 && inicio[tamanho - 1] == '\r') --tamanho;
            Linha = decodifica(inicio, std::min(tamanho, TamanhoMaximoLinha));
            m_pos += n + 1;
            m_lidos += n + 1;
            return true;
        }
        if (cabe > 0) parte.append(inicio, cabe);
        m_pos += n;
        m_lidos += n;
        if (quebra) {
            ++m_pos;
            ++m_lidos;
            break;
        }
        // A last line without a line break is still returned.
        if (!enche()) break;
    }
    // Done after joining, because a CR and its LF may fall in different blocks.
    if (parte.endsWith('\r')) parte.chop(1);
    if (parte.size() > TamanhoMaximoLinha) parte.truncate(TamanhoMaximoLinha);
    Linha = decodifica(parte.constData(), parte.size());
    return true;
}

QStringView CampoCarga(QStringView Linha, int Coluna, int Largura) {
    if (Coluna < 1 || Largura < 0) throw std::logic_error("load-file field outside the line's columns");
    const qsizetype inicio = Coluna - 1;
    if (inicio >= Linha.size()) return {};
    // The result views Linha, which must outlive it. On an eight-character line, column 7 with
    // width 5 gives the last two characters.
    return Linha.mid(inicio, std::min<qsizetype>(Largura, Linha.size() - inicio));
}

int LeInteiroCarga(QStringView Texto) {
    const qint64 v = inteiro(Texto);
    // Checked before narrowing, so 3000000000 is refused instead of wrapping.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) numeroInvalido(Texto);
    return int(v);
}

double LeValorCarga(QStringView Texto) {
    return Formatos::deCentavos(inteiro(Texto));
}

QDate LeDataCarga(QStringView Texto) {
    auto falha = [&]() -> QDate {
        throw ErroConversao(QLatin1Char('\'') + Texto.toString() +
                            QStringLiteral("' não é uma data válida."));
    };
    // The length must be exactly ten; blanks are not trimmed.
    if (Texto.size() != 10 || Texto[2] != QLatin1Char('/') || Texto[5] != QLatin1Char('/')) return falha();
    auto numero = [&](qsizetype de, qsizetype n) {
        int v = 0;
        for (qsizetype i = de; i < de + n; ++i) {
            const QChar c = Texto[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
            v = v * 10 + (c.unicode() - '0');
        }
        return v;
    };
    const int dia = numero(0, 2), mes = numero(3, 2), ano = numero(6, 4);
    if (dia < 0 || mes < 0 || ano < 1) return falha();
    const QDate d(ano, mes, dia);
    // "30/02/2024" passes the digit checks and is refused here.
    if (!d.isValid()) return falha();
    return d;
}

QString FormataDataDigitos(QStringView Texto) {
    // The year takes everything from the fifth character, so a text with extra digits comes out
    // longer than ten characters and LeDataCarga refuses it.
    return CampoCarga(Texto, 1, 2).toString() + QLatin1Char('/') + CampoCarga(Texto, 3, 2).toString() +
           QLatin1Char('/') + CampoCarga(Texto, 5, std::numeric_limits<int>::max()).toString();
}

QString FormataInscricaoCarga(QStringView Texto) {
    // "123456789" becomes "123.456.78-9"; a shorter text still gets all its separators.
    return CampoCarga(Texto, 1, 3).toString() + QLatin1Char('.') + CampoCarga(Texto, 4, 3).toString() +
           QLatin1Char('.') + CampoCarga(Texto, 7, 2).toString() + QLatin1Char('-') +
           CampoCarga(Texto, 9, 1).toString();
}

QString FormataInscricaoProdutorCarga(QStringView Texto) {
    return CampoCarga(Texto, 1, 7).toString() + QLatin1Char('-') + CampoCarga(Texto, 8, 2).toString();
}

QVariant TextoCarga(QStringView Texto) {
    // Only trailing spaces go; tabs and leading spaces are kept.
    qsizetype f = Texto.size();
    while (f > 0 && Texto[f - 1] == QLatin1Char(' '))
        --f;
    if (f == 0) return QVariant(QMetaType(QMetaType::QString));
    return Texto.left(f).toString();
}
