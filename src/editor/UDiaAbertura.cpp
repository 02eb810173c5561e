// TF_Dia: preparing the document when it opens, saving and closing its header tables,
// and the editor's part of the open-document handling.
#include "UDia.h"

#include "Dataset.h"
#include "Erros.h"
#include "Mensagens.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UNovoDoc.h"
#include "UTools.h"

#include <QMainWindow>

#include <memory>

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

// "MM/AAAA" as "AAAAMM".
QString anoMes(const QString& referencia) {
    return referencia.mid(3, 4) + referencia.left(2);
}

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
    q_CodICMS->setParam(QStringLiteral("ref"), anoMes(Referencia).toInt());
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
    const QString ref = anoMes(Referencia);
    struct Faixa {
        const char* entradaDe;
        const char* entradaAte;
        const char* saidaDe;
        const char* saidaAte;
    };
    Faixa f{"1100", "3900", "5100", "7900"};
    if (ref <= QLatin1String("200212"))
        f = {"00", "39", "40", "69"};
    else if (ref.left(4) < QLatin1String("2004"))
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

bool TF_Dia::AbreDocumento(int CodigoAtividade) {
    Q_UNUSED(CodigoAtividade); // the kind-dependent header fields use it
    if (DocumentoFechado) return false;
    bool aberto = false;
    const TagDurante preparando({T_DIA}, 1);
    protegido([&] {
        // The header row: found, or created unless the taxpayer has a DS of the month.
        T_DIA->close();
        T_DIA->setRange({Inscricao, Referencia}, {Inscricao, Referencia});
        T_DIA->open();
        if (T_DIA->findKey({Inscricao, Referencia})) {
            DocumentoNovo = false;
        } else {
            DocumentoNovo = true;
            t_DiaSimpl->close();
            t_DiaSimpl->setRange({Inscricao, anoMes(Referencia)}, {Inscricao, anoMes(Referencia)});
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
                return;
            }
            T_DIA->append();
            T_DIA->field(QStringLiteral("CDINSCEST")).setValue(Inscricao);
            T_DIA->field(QStringLiteral("DTREF")).setValue(Referencia);
        }
        if (!T_DIA->isEditing()) T_DIA->edit();

        // The document's kind and presentation as the opener chose them.
        Field& sttipo = T_DIA->field(QStringLiteral("STTIPO"));
        if (sttipo.asString() != QString::number(FormaApresentacao)) sttipo.setValue(FormaApresentacao);
        Field& diatipo = T_DIA->field(QStringLiteral("DIATIPO"));
        if (diatipo.asString() != QString::number(TipoDocumento)) diatipo.setValue(TipoDocumento);

        abreLinhas();

        // The main window shows the document; its document commands come on.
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
        aberto = true;
    });
    return aberto;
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
    return aberto;
}
