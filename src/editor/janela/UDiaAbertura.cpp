// TF_Dia: preparing the document when it opens, saving and closing its header tables,
// and the editor's part of the open-document handling.
#include "UDia.h"
#include "UReferencia.h"

#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Formatos.h"
#include "Mensagens.h"
#include "Modal.h"
#include "Relogio.h"
#include "UComandDocumento.h"
#include "UComandLinhas.h"
#include "UComandPrazos.h"
#include "UDMDia.h"
#include "UDMDia_MRESC.h"
#include "UData.h"
#include "UGlobal.h"
#include "UNovoDoc.h"
#include "UTools.h"

#include <QLabel>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTreeWidget>

#include <memory>
#include <optional>

namespace {

// GravaAoFechar false for the duration of a block: closing the header drops its edits.
class SemGravarAoFechar {
public:
    SemGravarAoFechar() : m_antes(GravaAoFechar) { GravaAoFechar = false; }
    ~SemGravarAoFechar() { GravaAoFechar = m_antes; }
    SemGravarAoFechar(const SemGravarAoFechar&) = delete;
    SemGravarAoFechar& operator=(const SemGravarAoFechar&) = delete;

private:
    bool m_antes;
};

// Sets a dataset's tag for a block and puts 0 back however it ends.
class TagDurante {
public:
    TagDurante(std::initializer_list<Dataset*> lista, int tag) : m_lista(lista) {
        for (Dataset* ds : m_lista)
            ds->tag = tag;
    }
    ~TagDurante() {
        for (Dataset* ds : m_lista)
            ds->tag = 0;
    }
    TagDurante(const TagDurante&) = delete;
    TagDurante& operator=(const TagDurante&) = delete;

private:
    std::vector<Dataset*> m_lista;
};

// Posts what the user changed in a row left in edit; a row the program opened for
// editing and nobody touched is left without writing it (an empty line offered for
// typing is no line).
void gravaPendente(Dataset* ds) {
    if (ds->isActive() && ds->isEditing()) ds->checkBrowseMode();
}

// The presentation kind as the main window's panel shows it (19 characters).
QString textoForma(const QVariant& sttipo) {
    if (!sttipo.isValid()) return QString();
    switch (sttipo.toInt()) {
    case 0:
        return QStringLiteral("ORIG. NO PRAZO     ");
    case 1:
        return QStringLiteral("RET. NO PRAZO      ");
    case 2:
        return QStringLiteral("ORIG. FORA DO PRAZO");
    case 3:
        return QStringLiteral("RET. FORA DO PRAZO ");
    default:
        return QString();
    }
}

} // namespace

void TF_Dia::T_DIAAfterOpen() {
    q_CodICMS->close();
    q_CodICMS->setParam(QStringLiteral("tipoDec"), QString::number(TipoDocumento));
    q_CodICMS->setParam(QStringLiteral("ref"), AnoMesReferencia(Referencia).toInt());
    q_CodICMS->open();
}

void TF_Dia::T_DIABeforeClose() {
    if (!GravaAoFechar) return; // the pending edits go with the close
    GravaCabecalhos();
    q_CodICMS->close();
}

void TF_Dia::GravaCabecalhos() {
    // A posted line writes its totals into the header: the header goes last.
    gravaPendente(T_Dia2);
    gravaPendente(T_Dia3);
    gravaPendente(T_DIA);
}

void TF_Dia::FechaCabecalhos() {
    const TagDurante fechando({T_DIA, T_Dia2, T_Dia3}, 2);
    T_DIA->close();
    T_Dia2->close();
    T_Dia3->close();
}

void TF_Dia::RetomaEdicao() {
    if (T_DIA->isActive() && !T_DIA->isEditing()) T_DIA->edit();
    TDMDia* dm = DM();
    if (dm && dm->t_CredAcumulado->isActive() && !dm->t_CredAcumulado->isEditing())
        dm->t_CredAcumulado->edit();
}

// The line tables on the document and the line numbers of the reference's era.
void TF_Dia::abreLinhas() {
    const QString ref = AnoMesReferencia(Referencia);
    struct Faixa {
        const char* entradaDe;
        const char* entradaAte;
        const char* saidaDe;
        const char* saidaAte;
    };
    Faixa f{"1100", "3900", "5100", "7900"};
    if (ref <= QLatin1String("200212"))
        f = {"00", "39", "40", "69"};
    else if (AnoDeAnoMes(ref) < QLatin1String("2004"))
        f = {"13", "48", "49", "84"};
    auto abre = [this](Dataset* ds, const char* de, const char* ate) {
        ds->close();
        ds->setRange({Inscricao, Referencia, QString::fromLatin1(de)},
                     {Inscricao, Referencia, QString::fromLatin1(ate)});
        ds->open();
    };
    abre(T_Dia2, f.entradaDe, f.entradaAte);
    abre(T_Dia3, f.saidaDe, f.saidaAte);
}

namespace {

const QString CodigoMulta = QStringLiteral("8010");
const QString TextoMulta = QStringLiteral("Multa KOVA fora do prazo");
const QDate CorteMulta(2017, 8, 31);
const char* const ControlesMulta[] = {"DBL_CDVenc47", "DBE_DTVenc47", "DBE_VLVenc47", "DBE_DSOutros23",
                                      "DBE_VLOutros23"};
const char* const CamposMulta[] = {"CDVENC47", "DTVENC47", "VLVENC47", "DSOUTROS23", "VLOUTROS23"};
// The quadro edits an estimate document may not type into.
const char* const EditsEstimativa[] = {"vl04", "vl06", "vl07", "vl08", "vl09",         "vl12",        "vl14",
                                       "vl15", "vl18", "vl19", "vl20", "DBL_CDVenc40", "DBE_VLVenc40"};

// The VRTE of a month "AAAAMM"; nothing when it is not registered, a VRTE of 0
// included: step 7 would otherwise write a fine of 0 over the one stored.
std::optional<double> vrteDoMes(const QString& aaaamm) {
    return VrteDoMes(Banco::principal(), aaaamm);
}

} // namespace

// The reference as the opener handed it, normalised to "MM/AAAA": a one-digit month
// gets its zero and a two-digit year its century. Month and year are taken on either
// side of the slash, so "3/2006" is March 2006.
static QString normalizaReferencia(const QString& referencia) {
    QString mes, ano;
    const qsizetype barra = referencia.indexOf(QLatin1Char('/'));
    if (barra >= 0) {
        mes = ExtraiDigitos(referencia.left(barra));
        ano = ExtraiDigitos(referencia.mid(barra + 1));
    } else {
        mes = ExtraiDigitos(MesReferencia(referencia));
        ano = ExtraiDigitos(AnoReferencia(referencia));
    }
    if (mes.size() == 1) mes.prepend(QLatin1Char('0'));
    ano = AnoQuatroDigitos(ano);
    return mes + QLatin1Char('/') + ano;
}

bool TF_Dia::AbreDocumento(int CodigoAtividade) {
    if (DocumentoFechado) return false;
    bool aberto = false;
    {
        const TagDurante preparando({T_DIA}, 1);
        // A failure is shown once (the steps that refuse show their own message and
        // answer false); the opener then closes the document without saving. The whole
        // preparation is one unit of work: what a kind change deleted before the
        // opening was refused or cancelled comes back with everything else.
        protegido([&] {
            Transacao t;
            // Opened only once the preparation is stored: a commit that fails leaves
            // the document unopened, as its preparation was undone.
            if (preparaDocumento(CodigoAtividade)) {
                t.confirma();
                aberto = true;
            }
        });
    }
    // The calculated fields follow the prepared row.
    if (aberto && T_DIA->isActive()) T_DIA->recalc();
    return aberto;
}

bool TF_Dia::preparaDocumento(int CodigoAtividade) {
    // 1-2. The reference.
    Referencia = normalizaReferencia(Referencia);
    if (TDMDia* dm = DM()) dm->DTREF = Referencia;
    const QString mes = MesReferencia(Referencia);
    const QString ano = AnoReferencia(Referencia);
    if (mes.size() != 2 || Referencia.size() != 7 || mes < QLatin1String("01") || mes > QLatin1String("12") ||
        ano < QLatin1String("1990")) {
        Mensagens::mostra(QStringLiteral("Referência Inválida"), QStringLiteral("Erro!"));
        return false;
    }
    const QString ref = AnoMesReferencia(Referencia);

    // 3. The month's VRTE.
    const std::optional<double> vrte = vrteDoMes(ref);
    if (!vrte) {
        Mensagens::mostra(
            QStringLiteral("VRTE não registrada para o mês solicitado. Acesse a tabela de VRTE no "
                           "menu e informe o valor."),
            QStringLiteral("Erro"), Mensagens::Icone::Erro);
        return false;
    }
    p_UFIR->setText(QStringLiteral("VRTE:  ") + Formatos::numero(*vrte, 4));

    // 4. The header row: found, or created unless the taxpayer has a DS of the month.
    T_DIA->close();
    T_DIA->setRange({Inscricao, Referencia}, {Inscricao, Referencia});
    T_DIA->open();
    if (T_DIA->findKey({Inscricao, Referencia})) {
        DocumentoNovo = false;
    } else {
        DocumentoNovo = true;
        t_DiaSimpl->close();
        t_DiaSimpl->setRange({Inscricao, ref}, {Inscricao, ref});
        t_DiaSimpl->open();
        const bool existeDS = !t_DiaSimpl->isEmpty();
        t_DiaSimpl->close();
        if (existeDS) {
            {
                const SemGravarAoFechar semGravar;
                T_DIA->close();
            }
            Mensagens::mostra(QStringLiteral("Já existe uma DS para este contribuinte neste mês!"),
                              QStringLiteral("Erro"), Mensagens::Icone::Erro);
            return false;
        }
        T_DIA->append();
        T_DIA->field(QStringLiteral("CDINSCEST")).setValue(Inscricao);
        T_DIA->field(QStringLiteral("DTREF")).setValue(Referencia);
    }
    // 5.
    if (!T_DIA->isEditing()) T_DIA->edit();

    // 6. The document's presentation and kind as the opener chose them.
    Field& sttipo = T_DIA->field(QStringLiteral("STTIPO"));
    if (sttipo.asString() != QString::number(FormaApresentacao)) {
        sttipo.setValue(FormaApresentacao);
        sttipo.setText(sttipo.asString());
    }
    Field& diatipo = T_DIA->field(QStringLiteral("DIATIPO"));
    if (diatipo.asString() != QString::number(TipoDocumento)) diatipo.setText(QString::number(TipoDocumento));
    // The coffee declaration is presented as its document is.
    alinhaApresentacaoCafe();

    // 7. The late-filing fine.
    if (!aplicaMulta()) return false;

    // 8.
    T_DIA->post();

    // 9. The bonus box shows what the header stores.
    const QString bonus = T_DIA->field(QStringLiteral("BONUS")).asString();
    if (bonus == QLatin1String("B"))
        defineIndiceAbono(0);
    else if (bonus == QLatin1String("O"))
        defineIndiceAbono(1);
    MostraBonus();

    // 10-11. The lines in the numbering of the reference's era, on the era's ranges.
    ConverteLinhasSitdia2(Inscricao, Referencia);
    if (!T_DIA->isEditing()) T_DIA->edit();
    abreLinhas();

    // 12. What an estimate document may not carry.
    if (T_DIA->field(QStringLiteral("DIATIPO")).asInteger() != 0) excluiSecoesEstimativa();

    // 13.
    AtualizaNosDetalhamento();

    // 14. The main window shows the document; its document commands come on.
    const auto& g = ganchosDocumento();
    if (g.mostraReferencia)
        g.mostraReferencia(Referencia, textoForma(T_DIA->field(QStringLiteral("STTIPO")).value()));
    T_DIA->post();
    T_DIA->edit();
    for (Dataset* linhas : {T_Dia2, T_Dia3}) {
        if (linhas->isEmpty())
            linhas->append();
        else
            linhas->edit();
    }
    if (g.habilitaItensDocumento) g.habilitaItensDocumento();

    // 15. The fine controls by the stored presentation.
    const QString forma = T_DIA->field(QStringLiteral("STTIPO")).asString().left(1);
    if (forma == QLatin1String("0") || forma == QLatin1String("1"))
        abreControlesMulta(true);
    else if (forma == QLatin1String("2") || forma == QLatin1String("3"))
        abreControlesMulta(!m_multaPreenchida);

    // 16-17. Which header fields can be typed, by kind.
    if (!T_DIA->isEditing()) T_DIA->edit();
    if (ref >= QLatin1String("200201")) camposPorTipo(CodigoAtividade);

    // 18.
    DefineDocumento(Inscricao, Referencia, SecoesEspeciais);
    RestauraArquivoAjuda();
    return true;
}

void TF_Dia::abreControlesMulta(bool abre) {
    for (const char* nome : ControlesMulta) {
        if (abre)
            abreControle(QString::fromLatin1(nome));
        else
            travaControle(QString::fromLatin1(nome));
    }
}

// Step 7: false when the opening must be refused (the date not confirmed, or no VRTE
// for the confirmed month; the message, if any, was shown).
bool TF_Dia::aplicaMulta() {
    m_multaPreenchida = false;
    const QString digito = QString::number(FormaApresentacao).left(1);
    auto limpaSe = [this](const char* campo, const QString& valor,
                          std::initializer_list<const char*> campos) {
        if (T_DIA->field(QString::fromLatin1(campo)).asString() != valor) return;
        for (const char* c : campos)
            T_DIA->field(QString::fromLatin1(c)).clear();
    };
    if (digito == QLatin1String("0") || digito == QLatin1String("1")) {
        abreControlesMulta(true);
        limpaSe("CDVENC47", CodigoMulta, {"CDVENC47", "DTVENC47", "VLVENC47", "DSOUTROS23", "VLOUTROS23"});
        return true;
    }
    if (digito != QLatin1String("2") && digito != QLatin1String("3")) return true;

    TF_Data dialogo(this);
    if (executaModal(dialogo) != QDialog::Accepted) return false;
    const QDate confirmada = dialogo.data();
    const QString mesPagamento = confirmada.toString(QStringLiteral("yyyyMM"));
    const std::optional<double> vrte = vrteDoMes(mesPagamento);
    if (!vrte) {
        Mensagens::mostra(QStringLiteral("VRTE não registrada para o mês ") +
                              confirmada.toString(QStringLiteral("MM/yyyy")) +
                              QStringLiteral(".\rAcesse a Tabela de VRTE no menu e informe o valor."),
                          QStringLiteral("Erro"), Mensagens::Icone::Erro);
        return false;
    }
    const QString ref = AnoMesReferencia(Referencia);
    double multa = 0;
    if (Relogio::hoje() <= CorteMulta)
        multa = Formatos::arredondaCentavos(CalculaMultaDias(ref) * *vrte);
    else if (digito == QLatin1String("3") && VerificaPrazoExcedido(Referencia))
        multa = Formatos::arredondaCentavos(CalculaMultaForma(ref, 3) * *vrte);
    else if (digito == QLatin1String("2"))
        // An original delivered late pays the fine of its kind, as the validation
        // charges it; none while the deadline has not passed.
        multa = Formatos::arredondaCentavos(CalculaMultaForma(ref, 2) * *vrte);
    if (multa > 0) {
        preencheMulta(multa);
        return true;
    }
    abreControlesMulta(true);
    limpaSe("DSOUTROS23", TextoMulta, {"DSOUTROS23", "VLOUTROS23"});
    limpaSe("CDVENC47", CodigoMulta, {"CDVENC47", "DTVENC47", "VLVENC47"});
    return true;
}

void TF_Dia::preencheMulta(double valor) {
    bool ocupado = false;
    for (const char* c : CamposMulta)
        ocupado = ocupado || !T_DIA->field(QString::fromLatin1(c)).isNull();
    if (ocupado && T_DIA->field(QStringLiteral("CDVENC47")).asString() != CodigoMulta)
        Mensagens::mostra(
            QStringLiteral("Os dados contidos nos Campos 50 do Quadro D e 26 do Quadro B foram "
                           "removidos, esses dados deverão ser incluídos em outro campo do mesmo "
                           "quadro."),
            TituloAplicacao(), Mensagens::Icone::Atencao);
    T_DIA->field(QStringLiteral("CDVENC47")).setValue(CodigoMulta);
    T_DIA->field(QStringLiteral("DTVENC47")).setValue(Relogio::hoje());
    T_DIA->field(QStringLiteral("DSOUTROS23")).setValue(TextoMulta);
    T_DIA->field(QStringLiteral("VLVENC47")).setValue(valor);
    T_DIA->field(QStringLiteral("VLOUTROS23")).setValue(valor);
    abreControlesMulta(false);
    m_multaPreenchida = true;
}

// Step 12: the credit, detail and coffee rows of a document that is not Regime
// Normal go, all or none, and campo 52 is emptied.
void TF_Dia::excluiSecoesEstimativa() {
    QSqlDatabase db = Banco::principal();
    const QString ref = AnoMesReferencia(Referencia);
    {
        Transacao t(db);
        for (const char* tabela :
             {"DMCASTRN", "DMCASRCB", "DMCASUTL", "DMCAS", "DETENERGIA", "DETTRANSP", "DETCOMUNIC"})
            executa(
                db,
                QStringLiteral("DELETE FROM %1 WHERE NRINSCEST = ? AND DTREF = ?").arg(QLatin1String(tabela)),
                {Inscricao, Referencia});
        for (const char* tabela : {"MOVCAFE", "CERTIFIC", "DECCAFE"})
            executa(db,
                    QStringLiteral("DELETE FROM %1 WHERE NRINSCEST = ? AND AAMMREF = ?")
                        .arg(QLatin1String(tabela)),
                    {Inscricao, ref});
        t.confirma();
    }
    T_DIA->field(QStringLiteral("IC_CAMPO49")).clear();
}

// Step 17.
void TF_Dia::camposPorTipo(int CodigoAtividade) {
    const QString ref = AnoMesReferencia(Referencia);
    const QString tipo = T_DIA->field(QStringLiteral("DIATIPO")).asString();
    if (tipo != QLatin1String("0")) {
        if (ref < QLatin1String("200308"))
            T_DIA->field(QStringLiteral("CDVENC40")).setValue(QStringLiteral("1333"));
        else if (CodigoAtividade == 0)
            T_DIA->field(QStringLiteral("CDVENC40")).setValue(QStringLiteral("1333"));
        else if (CodigoAtividade == 1)
            T_DIA->field(QStringLiteral("CDVENC40")).setValue(QStringLiteral("1546"));
    }
    if (tipo == QLatin1String("0")) {
        for (const char* nome : {"vl01", "vl02", "vl03"})
            abreControle(QString::fromLatin1(nome));
        mostraControle(QStringLiteral("dsvl04"), true);
        defineLegenda(QStringLiteral("lab_dsvl04"), QStringLiteral("- 05"));
        for (const char* nome : EditsEstimativa)
            abreControle(QString::fromLatin1(nome));
    } else if (tipo.startsWith(QLatin1Char('1')) || tipo.startsWith(QLatin1Char('2'))) {
        for (const char* nome : {"vl01", "vl02", "vl03"})
            travaControle(QString::fromLatin1(nome));
        Field& ds04 = T_DIA->field(QStringLiteral("DSOUTROS04"));
        ds04.setValue(QStringLiteral("ICMS Estim. Microempresa"));
        mostraControle(QStringLiteral("dsvl04"), false);
        defineLegenda(QStringLiteral("lab_dsvl04"), ds04.asString() + QStringLiteral(" - 05"));
        for (const char* nome : EditsEstimativa)
            travaControle(QString::fromLatin1(nome));
    }
}

void TF_Dia::DefineDocumento(const QString& Inscricao_, const QString& Referencia_,
                             const QString& Indicadores) {
    Inscricao = Inscricao_;
    Referencia = Referencia_;
    if (Indicadores.contains(QLatin1Char('H'))) AbreMRESCEditor(Inscricao_, Referencia_);
}

void TF_Dia::AbreMRESCEditor(const QString& Inscricao_, const QString& Referencia_) {
    MRESCEditor->AbreMRESC(Inscricao_, Referencia_, true);
    // The map's pages are built when first shown; already built, they follow the map now.
    ajustaColunasMRESC();
}

// The movement grids follow the taxpayer's kind of map: a fuel station's exits name
// no consumer, and only a TRR's movements carry an injunction.
void TF_Dia::ajustaColunasMRESC() {
    if (!DBGrid_MVMRESC_Entrada) return;
    const QString tipo = MRESCEditor->TpMResc();
    const bool posto = tipo == QLatin1String("P");
    const bool trr = tipo == QLatin1String("T");
    DBGrid_MVMRESC_Saida->setColumnVisible(QStringLiteral("NRIDENT"), !posto);
    DBGrid_MVMRESC_Saida->setColumnVisible(QStringLiteral("UF_CALC"), !posto);
    for (DataGrid* g : {DBGrid_MVMRESC_Entrada, DBGrid_MVMRESC_Saida})
        g->setColumnVisible(QStringLiteral("NRLIMINAR"), trr);
    DBGrid_MVMRESC_Entrada->setColumnTitle(QStringLiteral("NRIDENT"), QStringLiteral("Fornecedor"));
    DBGrid_MVMRESC_Saida->setColumnTitle(QStringLiteral("NRIDENT"), QStringLiteral("Consumidor"));
}

// ---------------------------------------------------------------------------
// The editor's part of the open-document handling

namespace {

void liberaJanela() {
    std::unique_ptr<TF_Dia> janela(F_Dia);
    F_Dia = nullptr;
    if (!janela) return;
    if (auto* principal = qobject_cast<QMainWindow*>(janela->parentWidget());
        principal && principal->centralWidget() == janela.get())
        principal->takeCentralWidget();
}

void liberaModuloDados() {
    std::unique_ptr<TDMDia> dm(DMDia);
    DMDia = nullptr;
    if (dm) dm->FechaDetalhes();
}

} // namespace

void RegistraGanchosEditor() {
    auto& g = ganchosDocumento();
    g.existeJanela = [] { return F_Dia != nullptr; };
    g.cabecalhoAberto = [] { return F_Dia && F_Dia->T_DIA->isActive(); };
    g.existeModuloDados = [] { return DMDia != nullptr; };
    g.gravaDetalhes = [] { DMDia->GravaAlteracoesDetalhes(); };
    g.gravaMRESC = [] { F_Dia->GravaMRESCEditor(); };
    g.fechaCabecalhos = [] { F_Dia->FechaCabecalhos(); };
    g.liberaJanela = liberaJanela;
    g.liberaModuloDados = liberaModuloDados;
}

bool AbreDocumentoNoEditor(QMainWindow* principal, const ResultadoAbrirDocumento& documento,
                           int TipoAbertura) {
    RegistraGanchosEditor();
    // One document at a time: one still open is closed first, and stays if it refuses.
    if (F_Dia || DMDia) FechaDocumento();
    if (F_Dia || DMDia) return false;
    DocumentoRecemAberto = true;
    DocumentoFechado = false;

    auto* dm = new TDMDia(principal);
    DMDia = dm;
    dm->NRINSCEST = documento.Inscricao;
    dm->DTREF = documento.Referencia;
    auto* janela = new TF_Dia(*dm);
    F_Dia = janela;
    dm->janela = janela;
    principal->setCentralWidget(janela);
    // Shown now, not when the event loop comes round: the document is worked on at once.
    janela->show();

    // A document that does not open is closed without writing what its preparation
    // had begun.
    auto fechaSemGravar = [] {
        const SemGravarAoFechar semGravar;
        FechaDocumento();
    };
    bool aberto = false;
    try {
        janela->FormShow();
        janela->Inscricao = documento.Inscricao;
        janela->Referencia = documento.Referencia;
        janela->TipoDocumento = documento.TipoDocumento;
        janela->TipoAbertura = TipoAbertura;
        janela->FormaApresentacao = documento.FormaApresentacao;
        janela->SecoesEspeciais = documento.SecoesEspeciais;
        janela->MontaArvoreSecoes(janela->tv_opcoes);
        aberto = janela->AbreDocumento(documento.Atividade);
    } catch (...) {
        protegido(fechaSemGravar);
        throw;
    }
    if (!aberto) fechaSemGravar();
    RestauraArquivoAjuda();
    // The keyboard starts in the section tree: the arrows choose a section at once.
    if (F_Dia == janela) janela->tv_opcoes->setFocus(Qt::OtherFocusReason);
    return aberto;
}
