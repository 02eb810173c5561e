/*
 * Draws text, rules and boxes at grid columns and lines of a printed page, and builds from them
 * the closing boxes of a mirror. PaginaGrade turns grid positions into canvas coordinates through
 * m_grade, which recalcula() builds from the printer. Font and pen are state of the canvas, shared
 * by all these routines, so each one sets what it needs and what it leaves set affects the next
 * text. The closing boxes end in either signature lines or a reception stamp, whose date and time
 * come from files in the temp folder.
 */
#include "URecibos.h"

#include "Canvas.h"
#include "Erros.h"
#include "Impressora.h"
#include "Pastas.h"
#include "Relogio.h"
#include "UComandPrazos.h"

#include <QFileInfo>
#include <QSettings>

// ---------------------------------------------------------------- page grid

PaginaGrade::PaginaGrade(Impressora& impressora) : m_impressora(impressora) {}

// Builds the grid anew from the printer. Positions drawn earlier do not move; what follows uses
// the new grid.
void PaginaGrade::recalcula() {
    m_grade = Grade(m_impressora);
}

Canvas& PaginaGrade::canvas() const {
    return m_impressora.canvas();
}

void PaginaGrade::fonte(double tamanho, bool negrito) {
    canvas().defineTamanhoFonte(tamanho);
    canvas().defineNegrito(negrito);
}

void PaginaGrade::negrito(bool negrito) {
    canvas().defineNegrito(negrito);
}

void PaginaGrade::tamanho(double tamanho) {
    canvas().defineTamanhoFonte(tamanho);
}

// The offset is added after the grid conversion, so it is in canvas units and not in grid lines.
// It serves for small shifts, such as a caption just under a rule.
void PaginaGrade::texto(int coluna, int linha, const QString& texto, int deslocamentoY) const {
    canvas().escreveTexto(m_grade.x(coluna), m_grade.y(linha) + deslocamentoY, texto);
}

// The start is worked out from the text's width on the canvas, so font size and weight must be set
// before the call.
void PaginaGrade::textoDireita(int coluna, int linha, const QString& texto, int deslocamentoY,
                               int folga) const {
    canvas().escreveTexto(m_grade.xDireita(canvas(), coluna, texto, folga), m_grade.y(linha) + deslocamentoY,
                          texto);
}

void PaginaGrade::textoColuna(int coluna, int linha, const QString& conteudo, int borda,
                              int deslocamentoY) const {
    // The room runs from the column to the rule on its right, less a gap. With x(coluna) at 100,
    // x(borda) at 300 and a FolgaRegua of 4, the text may take 196. When nothing fits, nothing is
    // drawn.
    const int largura = m_grade.x(borda) - FolgaRegua - m_grade.x(coluna);
    const QString cabe = canvas().textoNaLargura(conteudo, largura);
    if (!cabe.isEmpty()) texto(coluna, linha, cabe, deslocamentoY);
}

void PaginaGrade::textoDireitaColuna(int coluna, int linha, const QString& conteudo, int borda,
                                     int deslocamentoY, int folga) const {
    // Here borda is the rule to the left, since the text grows leftwards from its column. With
    // x(coluna) at 500, a folga of 2, x(borda) at 300 and a FolgaRegua of 4, 194 remain.
    const int largura = m_grade.x(coluna) - folga - m_grade.x(borda) - FolgaRegua;
    const QString cabe = canvas().textoNaLargura(conteudo, largura);
    if (!cabe.isEmpty()) textoDireita(coluna, linha, cabe, deslocamentoY, folga);
}

void PaginaGrade::rotuloEValor(int colunaRotulo, int linha, const QString& rotulo, int colunaValor,
                               const QString& valor) const {
    // The value has priority and is drawn whole; the label gets what is left. A value 60 wide
    // ending at 400 starts at 340, so a label starting at 100 with a horizontal unit of 5 may take
    // 235.
    const int fim = m_grade.x(colunaValor) - (valor.isEmpty() ? 0 : canvas().larguraTexto(valor));
    const QString cabe =
        canvas().textoNaLargura(rotulo, fim - m_grade.unidadeHorizontal() - m_grade.x(colunaRotulo));
    if (!cabe.isEmpty()) texto(colunaRotulo, linha, cabe);
    if (!valor.isEmpty()) textoDireita(colunaValor, linha, valor);
}

void PaginaGrade::retangulo(int c1, int l1, int c2, int l2) const {
    canvas().retangulo(m_grade.x(c1), m_grade.y(l1), m_grade.x(c2), m_grade.y(l2));
}

void PaginaGrade::linha(int c1, int l1, int c2, int l2, int deslocamentoY) const {
    canvas().movePara(m_grade.x(c1), m_grade.y(l1) + deslocamentoY);
    canvas().linhaPara(m_grade.x(c2), m_grade.y(l2) + deslocamentoY);
}

void PaginaGrade::linhaPontilhada(int c1, int c2, int l, int dy) const {
    // The pen in use is kept and put back, so a dotted rule does not turn the caller's later lines
    // dotted.
    const EstiloCaneta anterior = canvas().caneta();
    canvas().defineCaneta(EstiloCaneta::Pontilhada);
    linha(c1, l, c2, l, dy);
    canvas().defineCaneta(anterior);
}

// ---------------------------------------------------------------- shared texts

QString TextoApresentacao(int STTIPO) {
    // The texts begin with ": " because they are drawn in a value column as they are. An unknown
    // code gives an empty text, which the callers test for.
    switch (STTIPO) {
    case 0:
        return QStringLiteral(": Original no prazo");
    case 1:
        return QStringLiteral(": Retificadora no prazo");
    case 2:
        return QStringLiteral(": Original fora do prazo");
    case 3:
        return QStringLiteral(": Retificadora fora do prazo");
    default:
        return QString();
    }
}

QString TextoApresentacaoContinuacao(int STTIPO) {
    const QString texto = TextoApresentacao(STTIPO);
    // Code 0 gives "Forma de Apresentação: Original no prazo". An unknown code gives nothing at
    // all, not a label without a value.
    return texto.isEmpty() ? QString() : QStringLiteral("Forma de Apresentação") + texto;
}

// Texto keeps the caller's value when neither file exists. When both do, the date from the
// database replaces the text from the ini file, so the order of the two blocks matters.
void ObtemTextoRecepcao(QString& Texto) {
    comCodigo(QStringLiteral("[REC-ERR002]"), [&] {
        const QString ini = Pastas::DirTemp() + QStringLiteral("adc.ini");
        if (QFileInfo::exists(ini)) {
            const QSettings adicional(ini, QSettings::IniFormat);
            Texto = adicional.value(QStringLiteral("Parametros/Adicional")).toString();
        }
        // The reception time that the transmission program may leave in the temp
        // folder's database; an unreadable one gives the current time.
        if (QFileInfo::exists(Pastas::DirTemp() + QStringLiteral("kova.db"))) {
            QDateTime recebido;
            try {
                recebido = LeDataHoraConexao(Pastas::DirTemp());
            } catch (const std::exception&) {
                recebido = Relogio::agora();
            }
            Texto = recebido.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
    });
}

// ---------------------------------------------------------------- closing boxes

void ImprimeCaixaIdentificacao(PaginaGrade& pg, const CaixaIdentificacao& Caixa) {
    pg.fonte(Caixa.TamanhoTitulo, false);
    pg.retangulo(Caixa.c1, Caixa.l1, Caixa.c2, Caixa.l2);
    pg.texto(Caixa.c1 + 2, Caixa.l1 - 1, Caixa.Titulo);
    pg.tamanho(7);
    // Rows stand two grid lines apart, from l1 + 3 to l1 + 11, so the box given in Caixa must be
    // tall enough to hold the last one.
    const int l = Caixa.l1 + 3;
    pg.texto(Caixa.ColunaRotulo, l, Caixa.RotuloNome);
    pg.texto(Caixa.ColunaValor, l, QStringLiteral(": ") + Caixa.Nome);
    pg.texto(Caixa.ColunaRotulo, l + 2, Caixa.RotuloInscricao);
    pg.texto(Caixa.ColunaValor, l + 2, QStringLiteral(": ") + Caixa.Inscricao);
    pg.texto(Caixa.ColunaRotulo, l + 4, QStringLiteral("Referência"));
    pg.negrito(true);
    pg.texto(Caixa.ColunaValor, l + 4, QStringLiteral(": ") + Caixa.Referencia);
    pg.negrito(false);
    pg.texto(Caixa.ColunaRotulo, l + 6, QStringLiteral("Forma de Apresentação"));
    // No ": " is added here, unlike in the other rows: TextoApresentacao already supplies it.
    if (!Caixa.Apresentacao.isEmpty()) pg.texto(Caixa.ColunaValor, l + 6, Caixa.Apresentacao);
    pg.fonte(9, true);
    pg.texto(Caixa.ColunaRotulo, l + 8, QStringLiteral("Código Controle"));
    pg.texto(Caixa.ColunaValor, l + 8, QStringLiteral(": ") + Caixa.Controle);
    pg.negrito(false);
}

// The bottom edge, the rules and the captions have fixed lines; Topo and Declaracao alone vary.
// Declaracao must leave room for two lines of text, 3 apart, above the rule at 186.
void ImprimeCaixasFinais(PaginaGrade& pg, bool Carimbo, int Topo, int Declaracao) {
    Canvas& c = pg.canvas();
    pg.fonte(9, false);
    c.defineCaneta(EstiloCaneta::Solida);
    pg.retangulo(1, Topo, 99, 200);
    pg.texto(3, Topo - 1, QStringLiteral("Declaração do Contribuinte"));
    pg.tamanho(8);
    pg.texto(20, Declaracao, QStringLiteral("Declaro, sob as penas da lei, serem"));
    pg.texto(20, Declaracao + 3, QStringLiteral("verdadeiras as informações prestadas"));
    pg.linha(20, 186, 96, 186);
    pg.texto(20, 186, QStringLiteral("Local e Data"), 3);
    pg.linha(20, 194, 96, 194);
    pg.texto(20, 194, QStringLiteral("Assinatura"), 3);

    pg.tamanho(9);
    c.defineCaneta(EstiloCaneta::Solida);
    pg.retangulo(101, Topo, 200, 200);
    pg.texto(103, Topo - 1, QStringLiteral("Recepção - Carimbo da repartição"));
    pg.fonte(8, false);
    if (Carimbo) {
        ImprimeCarimbo(pg);
        return;
    }
    pg.linha(120, 186, 196, 186);
    pg.texto(120, 186, QStringLiteral("Local e Data"), 3);
    pg.linha(120, 194, 196, 194);
    pg.texto(120, 194, QStringLiteral("Assinatura do Servidor"), 3);
}

void ImprimeCarimbo(PaginaGrade& pg) {
    QString recebido;
    ObtemTextoRecepcao(recebido);
    // Position 10 is the end of a dd/MM/yyyy date, so the word lands between date and time. The
    // minimum matters for shorter text: QString::insert past the end would pad it with blanks.
    recebido.insert(std::min<qsizetype>(10, recebido.size()), QStringLiteral(" às "));
    pg.fonte(8, false);
    pg.texto(125, 171, QStringLiteral("Documento Recebido via INTERNET"));
    pg.texto(134, 174, QStringLiteral("pelo Servidor VELDO/OV"));
    pg.texto(131, 177, QStringLiteral("em ") + recebido + QStringLiteral(" h"));
    // No reception protocol is ever known here.
    pg.texto(137, 180, QStringLiteral("Protocolo: "));
    pg.texto(125, 183, QStringLiteral("Sujeito à confirmação posterior"));
}

double numero(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}
