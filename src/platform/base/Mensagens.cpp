/*
 * Shows messages and asks questions through one replaceable service. The static methods forward to
 * the object held by servico(), a MensagensCaixa until instala replaces it, and confirma is built
 * on pergunta, so a replacement sees its questions too. MensagensCaixa builds a modal QMessageBox
 * for each call, blocks in exec() until it is closed, and maps the clicked button to a Resposta.
 */
#include "Mensagens.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
std::unique_ptr<Mensagens>& servico() {
    static std::unique_ptr<Mensagens> s = std::make_unique<MensagensCaixa>();
    return s;
}

// Messages join their parts with a carriage return (the codes' convention) or a
// line feed; a message box breaks the line at either.
QString linhas(QString texto) {
    // The pair goes first: if lone CRs were replaced before it, "a\r\nb" would become "a\n\nb",
    // with a blank line between the parts.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

QMessageBox::Icon iconeQt(Mensagens::Icone icone) {
    switch (icone) {
    case Mensagens::Icone::Informacao:
        return QMessageBox::Information;
    case Mensagens::Icone::Atencao:
        return QMessageBox::Warning;
    case Mensagens::Icone::Erro:
        return QMessageBox::Critical;
    case Mensagens::Icone::Pergunta:
        return QMessageBox::Question;
    case Mensagens::Icone::Nenhum:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

Mensagens::~Mensagens() = default;

void Mensagens::mostra(const QString& texto, const QString& titulo, Icone icone) {
    atual().exibe(texto, titulo, icone);
}

Mensagens::Resposta Mensagens::pergunta(const QString& texto, const QString& titulo, Botoes botoes,
                                        Icone icone) {
    return atual().questiona(texto, titulo, botoes, icone);
}

bool Mensagens::confirma(const QString& texto, const QString& titulo) {
    // Whatever is not Sim counts as a refusal, including a box closed without a choice.
    return pergunta(texto, titulo, Botoes::SimNao, Icone::Pergunta) == Resposta::Sim;
}

std::unique_ptr<Mensagens> Mensagens::instala(std::unique_ptr<Mensagens> nova) {
    auto anterior = std::move(servico());
    // Null restores the real boxes, so the service is not left empty. The previous object passes
    // to the caller, who can hand it back to instala to undo the change.
    servico() = nova ? std::move(nova) : std::make_unique<MensagensCaixa>();
    return anterior;
}

Mensagens& Mensagens::atual() {
    return *servico();
}

void MensagensCaixa::exibe(const QString& texto, const QString& titulo, Icone icone) {
    // The active window becomes the parent, which keeps the box in front of it; with no active
    // window this is null and the box stands alone.
    QMessageBox caixa(iconeQt(icone), titulo, linhas(texto), QMessageBox::NoButton,
                      QApplication::activeWindow());
    caixa.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    caixa.exec();
}

Mensagens::Resposta MensagensCaixa::questiona(const QString& texto, const QString& titulo, Botoes botoes,
                                              Icone icone) {
    QMessageBox caixa(iconeQt(icone), titulo, linhas(texto), QMessageBox::NoButton,
                      QApplication::activeWindow());
    // A button that is not offered stays null, and the code after exec() relies on this to know
    // which set was shown.
    QPushButton* ok = nullptr;
    QPushButton* sim = nullptr;
    QPushButton* nao = nullptr;
    QPushButton* cancelar = nullptr;
    switch (botoes) {
    case Botoes::OK:
        ok = caixa.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        break;
    case Botoes::SimNao:
        sim = caixa.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        nao = caixa.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        break;
    case Botoes::SimNaoCancelar:
        sim = caixa.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        nao = caixa.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        cancelar = caixa.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        break;
    case Botoes::OKCancelar:
        ok = caixa.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancelar = caixa.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        break;
    }
    caixa.exec();
    auto* clicado = caixa.clickedButton();
    // The null check matters: with only OK offered, sim is null, and a null clicado would compare
    // equal to it and answer Sim.
    if (clicado && clicado == sim) return Resposta::Sim;
    if (clicado && clicado == nao) return Resposta::Nao;
    if (clicado && clicado == ok) return Resposta::OK;
    // Reached when no button above was clicked: by Cancelar itself, or by a box closed with no
    // button recorded. The answer is then the most cautious one offered: Cancelar if there is such
    // a button, else Nao, else OK. For SimNao that gives Nao, for OKCancelar Cancelar.
    if (cancelar) return Resposta::Cancelar;
    return nao ? Resposta::Nao : Resposta::OK;
}
