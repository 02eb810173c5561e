#pragma once

#include <QString>
#include <memory>

class QWidget;

// Every message box and question of the program goes through here, so tests can
// answer questions and read every text shown.
class Mensagens {
public:
    enum class Icone { Nenhum, Informacao, Atencao, Erro, Pergunta };
    enum class Botoes { OK, SimNao, SimNaoCancelar, OKCancelar };
    enum class Resposta { OK, Sim, Nao, Cancelar };

    virtual ~Mensagens();

    // Shows a text with one OK button.
    static void mostra(const QString& texto, const QString& titulo, Icone icone = Icone::Nenhum);
    // Asks a question; the answer is one of the buttons offered.
    static Resposta pergunta(const QString& texto, const QString& titulo, Botoes botoes = Botoes::SimNao,
                             Icone icone = Icone::Pergunta);
    // Shortcut for a Sim/Não question: true on "Sim".
    static bool confirma(const QString& texto, const QString& titulo = QStringLiteral("Confirma?"));

    // Replaces the service (tests install a scripted double); returns the previous one.
    static std::unique_ptr<Mensagens> instala(std::unique_ptr<Mensagens> nova);
    static Mensagens& atual();

protected:
    virtual void exibe(const QString& texto, const QString& titulo, Icone icone) = 0;
    virtual Resposta questiona(const QString& texto, const QString& titulo, Botoes botoes, Icone icone) = 0;
};

// The real boxes, with Portuguese buttons.
class MensagensCaixa : public Mensagens {
protected:
    void exibe(const QString& texto, const QString& titulo, Icone icone) override;
    Resposta questiona(const QString& texto, const QString& titulo, Botoes botoes, Icone icone) override;
};
