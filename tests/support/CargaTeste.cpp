/*
 * Lays out fixed-column load records and joins them into a file for the import's tests.
 * RegistroCarga places each field at its column, the record builders fill one letter's layout, and
 * ArquivoCarga keeps the resulting lines in call order until conteudo() encodes them. Nothing
 * checks the sequence or the totals, so the caller adds the header first, the trailer last and
 * supplies its counts. The functions at the end insert matching database rows directly and do not
 * touch the file.
 */
#include "CargaTeste.h"

#include "AmbienteTeste.h"
#include "Cp1252.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace {
// The minus sign uses one of the columns: -1234 in width 11 gives "-0000001234". A number too long
// for the width is not cut, so callers must pass values that fit or the text runs into the next
// field.
QString digitos(qint64 v, int largura) {
    QString s = QString::number(v < 0 ? -v : v).rightJustified(largura - (v < 0 ? 1 : 0), QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + s : s;
}
} // namespace

RegistroCarga::RegistroCarga(QChar letra) : m_linha(letra) {}

// Columns start at 1, string positions at 0. The line is first padded to the end of the new text,
// because QString::replace does nothing past the end; then exactly as many characters are replaced
// as are written, so later fields never shift. "03" at column 11 of a 10-character line pads it to
// 12 and fills positions 10 and 11.
RegistroCarga& RegistroCarga::poe(int coluna, const QString& texto) {
    const int fim = coluna - 1 + int(texto.size());
    if (m_linha.size() < fim) m_linha = m_linha.leftJustified(fim, QLatin1Char(' '));
    m_linha.replace(coluna - 1, texto.size(), texto);
    return *this;
}

// Fills the whole width even for an empty text, so blanks also erase what an earlier call left in
// the field.
RegistroCarga& RegistroCarga::texto(int coluna, int largura, const QString& t) {
    return poe(coluna, t.leftJustified(largura, QLatin1Char(' '), true));
}

RegistroCarga& RegistroCarga::valor(int coluna, int largura, double v) {
    return poe(coluna, CampoValorCarga(v, largura));
}

RegistroCarga& RegistroCarga::data(int coluna, const QDate& d) {
    return poe(coluna, CampoDataCarga(d));
}

QString CampoValorCarga(double valor, int largura) {
    // Rounds instead of truncating: 0.29 * 100 is slightly below 29 in binary and would otherwise
    // lose a cent.
    return digitos(std::llround(valor * 100), largura);
}

QString CampoDataCarga(const QDate& data) {
    return data.isValid() ? data.toString(QStringLiteral("ddMMyyyy")) : QStringLiteral("00000000");
}

QString CampoDataCafeCarga(const QDate& data) {
    return data.toString(QStringLiteral("yyyyMMdd"));
}

// Scales and rounds the whole volume before splitting it, so a carry reaches the integer part:
// with 3 decimals, 1.9996 becomes 2000, hence 2 and "000". For 12.5 with 12 and 3 digits, v is
// 12500 and the result is "000000000012" followed by "500".
QString CampoVolumeCarga(double volume, int inteiros, int decimais) {
    const qint64 escala = qint64(std::pow(10, decimais));
    const qint64 v = std::llround(volume * double(escala));
    return digitos(v / escala, inteiros) +
           QString::number(qAbs(v % escala)).rightJustified(decimais, QLatin1Char('0'));
}

QString DigitosInscricao(const QString& inscricao) {
    QString r;
    for (QChar c : inscricao)
        if (c.isDigit()) r += c;
    return r;
}

// Appends like any other line and does not move to the front, so it has to be the first call.
ArquivoCarga& ArquivoCarga::cabecalho(const QString& texto) {
    return linha(texto);
}

ArquivoCarga& ArquivoCarga::linha(const QString& texto) {
    m_linhas << texto;
    return *this;
}

ArquivoCarga& ArquivoCarga::ds(const QString& inscricao, const QString& referencia) {
    RegistroCarga r(QLatin1Char('6'));
    // The reference is cut by position: "03/2010" gives month "03" from left(2) and year "2010"
    // from mid(3, 4), skipping the slash.
    r.poe(2, DigitosInscricao(inscricao))
        .poe(11, referencia.left(2))
        .poe(13, referencia.mid(3, 4))
        .poe(17, QStringLiteral("1"));
    // A fixed amount, written as "00000150000" in columns 18 to 28.
    r.valor(18, 11, 1500.00);
    return linha(r);
}

ArquivoCarga& ArquivoCarga::dsComplementos() {
    // valor() returns a reference to the temporary record, which lives until the end of the full
    // expression; linha() has copied its text by then.
    for (const char* letra : {"7", "8", "9"})
        linha(RegistroCarga(QLatin1Char(letra[0])).valor(2, 11, 10.00));
    return *this;
}

ArquivoCarga& ArquivoCarga::produtor(const NotaProdutorCarga& n) {
    RegistroCarga r(QLatin1Char('O'));
    r.poe(2, DigitosInscricao(n.inscricao)).poe(11, n.referencia.left(2)).poe(13, n.referencia.mid(3, 4));
    r.texto(17, 7, n.nota);
    QString emissao = n.emissao;
    // "15/03/2010" becomes "15032010", exactly the eight columns of the field; with the slashes
    // left in, texto() would cut the year.
    emissao.remove(QLatin1Char('/'));
    r.texto(24, 8, emissao);
    r.texto(32, 9, n.destino).texto(41, 5, n.local).texto(46, 2, n.natureza).texto(48, 2, n.tipo);
    r.valor(50, 10, n.valor).valor(60, 10, n.icms);
    return linha(r);
}

namespace {
// One field of a record: its name, first column and width. The name is also the key looked up in
// the document's maps, and its prefix decides how the field is written.
struct Coluna {
    const char* nome;
    int coluna;
    int largura;
};
// Record "2" after the presentation digit, and record "3".
constexpr Coluna Colunas2[] = {
    {"VLDEBPER", 18, 11},    {"VLDEBOUT", 29, 11},    {"VLESTCRED", 40, 11},   {"DSOUTROS04", 51, 30},
    {"VLOUTROS04", 81, 11},  {"VLCREDPER", 92, 11},   {"VLCREDOUT", 103, 11},  {"VLESTDEB", 114, 11},
    {"VLDEDUC", 125, 11},    {"DSOUTROS10", 136, 30}, {"VLOUTROS10", 166, 11}, {"VLSALDCRED", 177, 11},
    {"VLICMSREC", 188, 11},  {"VLMESSEG", 199, 11},   {"VLICMSDIF", 210, 11},  {"VLICMSSUB", 221, 11},
    {"VLICMSFUND", 232, 11}, {"VLOUTROS19", 243, 11}, {"VLOUTROS20", 254, 11}, {"DSOUTROS21", 265, 30},
    {"VLOUTROS21", 295, 11}, {"DSOUTROS22", 306, 30}, {"VLOUTROS22", 336, 11}, {"DSOUTROS23", 347, 30},
    {"VLOUTROS23", 377, 11},
};
// Each field starts where the previous one ends, as in 101 + 30 = 131, so changing a width means
// moving all the columns after it.
constexpr Coluna Colunas3[] = {
    {"VLAGUA", 2, 11},       {"VLENERG", 13, 11},     {"VLTELEF", 24, 11},     {"VLALUG", 35, 11},
    {"VLRETIRADA", 46, 11},  {"VLTRIBFED", 57, 11},   {"VLCONTPREV", 68, 11},  {"VLTRIBMUN", 79, 11},
    {"VLBRUFOLHA", 90, 11},  {"DSOUTROS34", 101, 30}, {"VLOUTROS34", 131, 11}, {"DSOUTROS35", 142, 30},
    {"VLOUTROS35", 172, 11}, {"DSOUTROS36", 183, 30}, {"VLOUTROS36", 213, 11}, {"DSOUTROS37", 224, 30},
    {"VLOUTROS37", 254, 11}, {"DSOUTROS38", 265, 30}, {"VLOUTROS38", 295, 11}, {"DSOUTROS39", 306, 30},
    {"VLOUTROS39", 336, 11},
};

// Names beginning with "DS" are texts, the others amounts. A key missing from the map yields an
// empty text or 0, written as blanks or zeros. A key that is in neither column table is never
// read, so a misspelt name in a test passes silently.
void preenche(RegistroCarga& r, const DocumentoCarga& d, const Coluna& c) {
    const QString nome = QString::fromLatin1(c.nome);
    if (nome.startsWith(QLatin1String("DS")))
        r.texto(c.coluna, c.largura, d.textos.value(nome));
    else
        r.valor(c.coluna, c.largura, d.valores.value(nome));
}
} // namespace

RegistroCarga DocumentoCarga::registro2() const {
    RegistroCarga r(QLatin1Char('2'));
    r.poe(2, DigitosInscricao(inscricao)).poe(11, referencia.left(2)).poe(13, referencia.mid(3, 4));
    r.texto(17, 1, apresentacao);
    for (const Coluna& c : Colunas2)
        preenche(r, *this, c);
    // Column 388 follows directly on the last table field, which starts at 377 and is 11 wide.
    r.texto(388, 1, tipo);
    return r;
}

RegistroCarga DocumentoCarga::registro3() const {
    RegistroCarga r(QLatin1Char('3'));
    for (const Coluna& c : Colunas3)
        preenche(r, *this, c);
    return r;
}

RegistroCarga DocumentoCarga::registro4() const {
    RegistroCarga r(QLatin1Char('4'));
    for (int k = 0; k < 8; ++k) {
        const Vencimento& v = vencimentos[k];
        // Each slot takes 23 columns: 4 of code, 8 of date and 11 of amount. Slot k = 1 therefore
        // has its code at 25, date at 29 and amount at 37, and the last slot ends at column 185.
        r.texto(2 + 23 * k, 4, v.codigo).data(6 + 23 * k, v.data).valor(14 + 23 * k, 11, v.valor);
    }
    return r;
}

// Five amounts of 11 columns follow the code, starting at 6, 17, 28, 39 and 50.
RegistroCarga DocumentoCarga::registro5(const Linha& linha) {
    RegistroCarga r(QLatin1Char('5'));
    r.texto(2, 4, linha.codigo);
    for (int i = 0; i < 5; ++i)
        r.valor(6 + 11 * i, 11, linha.valores[i]);
    return r;
}

// Adds three records plus one for each item of d.linhas, in list order; a document without lines
// still gets its first three.
ArquivoCarga& ArquivoCarga::documento(const DocumentoCarga& d) {
    linha(d.registro2()).linha(d.registro3()).linha(d.registro4());
    for (const DocumentoCarga::Linha& l : d.linhas)
        linha(DocumentoCarga::registro5(l));
    return *this;
}

RegistroCarga RegistroCafeCarga(const QString& inscricao, const QString& referencia, int sacasIniciais,
                                const QString& apresentacao) {
    RegistroCarga r(QLatin1Char('A'));
    // Here the year precedes the month: "03/2010" puts "2010" at column 11 and "03" at 15, the
    // reverse of the documents and the producer's notes.
    r.poe(2, DigitosInscricao(inscricao)).poe(11, referencia.mid(3, 4)).poe(15, referencia.left(2));
    // The bags are a whole count, so they go through digitos() directly and are not multiplied by
    // 100 as valor() would do.
    r.texto(17, 1, apresentacao).poe(18, digitos(sacasIniciais, 7));
    return r;
}

RegistroCarga MovimentoCafeCarga::registro() const {
    RegistroCarga r(QLatin1Char('B'));
    // The date goes in as text because data() would write day first, and would put zeros instead
    // of blanks for a null date.
    r.texto(2, 7, nota).texto(9, 8, data.isValid() ? CampoDataCafeCarga(data) : QString());
    r.texto(17, 15, contraparte).texto(32, 5, local).texto(37, 5, sacas).texto(42, 2, liga);
    r.texto(44, 3, tipo).texto(47, 4, cfop).texto(51, 2, movimento).texto(53, 2, controle);
    r.texto(55, 17, csic).valor(72, 11, icms).texto(83, 15, descarga).texto(98, 2, uf);
    return r;
}

RegistroCarga CertificadoCafeCarga(const QString& numero, double valor) {
    RegistroCarga r(QLatin1Char('C'));
    r.texto(2, 7, numero).valor(9, 11, valor);
    return r;
}

RegistroCarga CreditoAcumuladoCarga::registro() const {
    RegistroCarga r(QLatin1Char('F'));
    r.valor(2, 14, transferidoAnterior).valor(16, 14, recebido).valor(30, 14, saidasExterior);
    // Columns 44 to 57 are always zero; the struct has no member for them.
    r.valor(44, 14, 0).valor(58, 14, prestacoesExterior).texto(72, 60, descricao);
    r.valor(132, 14, outros).valor(146, 14, reincorporado);
    return r;
}

RegistroCarga ItemCreditoCarga::registro() const {
    RegistroCarga r(QLatin1Char('G'));
    r.texto(2, 1, tipo).texto(3, 3, ordem).texto(6, 46, razao).texto(52, 14, cnpj).texto(66, 6, nota);
    // The date is a plain text here, placed as given with no validity check, so a case can write
    // any eight characters.
    r.texto(72, 8, data).texto(80, 2, natureza).texto(82, 60, descricao).valor(142, 14, valor);
    r.texto(156, 8, processo);
    return r;
}

RegistroCarga DetalheMunicipioCarga(QChar letra, const QString& municipio, double valor1, double valor2) {
    RegistroCarga r(letra);
    r.texto(2, 5, municipio).valor(7, 10, valor1).valor(17, 10, valor2);
    return r;
}

RegistroCarga MudancaMunicipioCarga(const QString& cfop, double valor) {
    RegistroCarga r(QLatin1Char('K'));
    r.texto(2, 4, cfop).valor(6, 10, valor);
    return r;
}

RegistroCarga GIICMSCarga(const QString& uf, const QString& tipo, const std::array<double, 7>& valores) {
    RegistroCarga r(QLatin1Char('M'));
    r.texto(2, 2, uf).texto(4, 1, tipo);
    // Seven adjacent fields of 10 columns: k = 0 starts at 5 and k = 6 at 65, ending the record at
    // column 74.
    for (int k = 0; k < 7; ++k)
        r.valor(5 + 10 * k, 10, valores[size_t(k)]);
    return r;
}

RegistroCarga EstoqueCarga(double inicial, double final_, double inicialAtual, double finalAtual) {
    RegistroCarga r(QLatin1Char('N'));
    r.valor(2, 10, inicial).valor(12, 10, final_).valor(22, 10, inicialAtual).valor(32, 10, finalAtual);
    return r;
}

// The counts are written as passed and never compared with the lines already added; 12 becomes
// "00012".
ArquivoCarga& ArquivoCarga::trailer(int registros, int normal, int estimativa, int produtor) {
    RegistroCarga r(QLatin1Char('D'));
    r.poe(2, digitos(registros, 5))
        .poe(7, digitos(normal, 5))
        .poe(12, digitos(estimativa, 5))
        .poe(17, digitos(produtor, 5));
    return linha(r);
}

QByteArray ArquivoCarga::conteudo(bool crlf) const {
    QByteArray r;
    const QByteArray fim = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    // Each line is a copy, so trimming leaves m_linhas intact and semBrancosNoFim() may be called
    // at any point before this. A line of blanks only is trimmed to an empty one but still gets
    // its line ending.
    for (QString l : m_linhas) {
        if (m_semBrancosNoFim)
            while (l.endsWith(QLatin1Char(' ')))
                l.chop(1);
        r += Cp1252::encode(l) + fim;
    }
    return r;
}

// QSaveFile writes to a temporary file and replaces the target only on commit(), which also
// returns false after a failed write; that is why the result of write() is not tested. On failure
// an existing file keeps its contents.
bool ArquivoCarga::grava(const QString& caminho, bool crlf) const {
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(conteudo(crlf));
    return f.commit();
}

// The registration is stored as passed, punctuation included, while the load records carry only
// its digits.
void contribuinteCarga(QSqlDatabase db, const QString& inscricao, int tpdoc) {
    insereLinhaTeste(db, QStringLiteral("SITCONTR"),
                     {{QStringLiteral("NRINSCEST"), inscricao},
                      {QStringLiteral("DSRAZAOSOC"), QStringLiteral("EMPRESA DE CARGA LTDA")},
                      {QStringLiteral("TPDOC"), tpdoc}});
}

void localCarga(QSqlDatabase db, const QString& sigla, const QString& descricao) {
    insereLinhaTeste(db, QStringLiteral("LOCAIS"),
                     {{QStringLiteral("SGLOCAL"), sigla},
                      {QStringLiteral("STLOCAL"), QStringLiteral("E")},
                      {QStringLiteral("DSLOCAL"), descricao}});
}

// The month is year first without a slash, as in "201003", unlike the "MM/AAAA" references given
// to the record builders.
void vrteCarga(QSqlDatabase db, const QString& aaaamm, double valor) {
    insereLinhaTeste(db, QStringLiteral("UFIR"),
                     {{QStringLiteral("AAMMREF"), aaaamm}, {QStringLiteral("VLUFIR"), valor}});
}
