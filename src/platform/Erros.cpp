/*
 * Carries failures from the code that raises them to the message the user sees. Operations run
 * inside protegido, which hands what it catches to TrataExcecao; Abortar ends an operation
 * silently on that path.
 */
#include "Erros.h"

#include "Mensagens.h"

ErroRegra::ErroRegra(QString mensagem) : m_mensagem(std::move(mensagem)), m_utf8(m_mensagem.toStdString()) {}

void comCodigo(const QString& codigo, const std::function<void()>& fn)
{
    try {
        // Nested calls stack their codes: "A" around "B" around "falhou" gives "A\rB\rfalhou".
        // Abortar is caught first because it is a std::exception too and would gain a message.
        fn();
    } catch (const Abortar&) {
        throw;
    } catch (const std::exception& e) {
        throw ErroRegra(codigo + QStringLiteral("\r") + textoExcecao(e));
    }
}

QString textoExcecao(const std::exception& e)
{
    if (auto* regra = dynamic_cast<const ErroRegra*>(&e)) return regra->mensagem();
    return QString::fromUtf8(e.what());
}

void TrataExcecao(const std::exception& e)
{
    if (dynamic_cast<const Abortar*>(&e)) return;
    const QString texto = textoExcecao(e);
    if (texto == QLatin1String("RaiseAbort")) return;
    Mensagens::mostra(texto, QStringLiteral("Erro!"), Mensagens::Icone::Erro);
}

bool protegido(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        TrataExcecao(e);
    } catch (...) {
        Mensagens::mostra(QStringLiteral("Erro inesperado."), QStringLiteral("Erro!"), Mensagens::Icone::Erro);
    }
    return false;
}
