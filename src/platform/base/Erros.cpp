/*
 * Turns exceptions into what the user sees or the log receives. protegido runs an operation and
 * passes its failure to TrataExcecao, which shows a message unless it is the silent abort;
 * comCodigo adds a code to a failure on its way up. Failures swallowed by a caller go through
 * excecaoEngolida to a replaceable hook, shared by the whole process.
 */
#include "Erros.h"

#include "Mensagens.h"

#include <QDebug>

// m_mensagem is declared first and so is initialised first: m_utf8 has to be built from it, as the
// parameter is already moved from.
ErroRegra::ErroRegra(QString mensagem) : m_mensagem(std::move(mensagem)), m_utf8(m_mensagem.toStdString()) {}

ErroInterno::ErroInterno(const QString& mensagem) : std::logic_error(mensagem.toStdString()) {}

void comCodigo(const QString& codigo, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Abortar&) {
        // Abortar is also a std::exception, so it is caught first; the next handler would turn it
        // into an ErroRegra with a visible message.
        throw;
    } catch (const std::exception& e) {
        // With code "A" around code "B", the text becomes "A\rB\rmessage".
        throw ErroRegra(codigo + QStringLiteral("\r") + textoExcecao(e));
    }
}

QString textoExcecao(const std::exception& e) {
    if (auto* regra = dynamic_cast<const ErroRegra*>(&e)) return regra->mensagem();
    return QString::fromUtf8(e.what());
}

void avisaGancho(const QString& lugar, const QString& texto);

void TrataExcecao(const std::exception& e) {
    if (dynamic_cast<const Abortar*>(&e)) return;
    const QString texto = textoExcecao(e);
    // A programming error is shown as any failure, and also goes to the hook: the
    // program logs it, tests fail on it.
    if (dynamic_cast<const ErroInterno*>(&e)) avisaGancho(QStringLiteral("tratamento de erro"), texto);
    // Also silences an exception of another type that carries the abort's text.
    if (texto == QLatin1String("RaiseAbort")) return;
    Mensagens::mostra(texto, QStringLiteral("Erro!"), Mensagens::Icone::Erro);
}

bool protegido(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        TrataExcecao(e);
    } catch (...) {
        Mensagens::mostra(QStringLiteral("Erro inesperado."), QStringLiteral("Erro!"),
                          Mensagens::Icone::Erro);
    }
    return false;
}

namespace {
GanchoExcecaoEngolida& ganchoEngolida() {
    static GanchoExcecaoEngolida g;
    return g;
}
} // namespace

GanchoExcecaoEngolida instalaGanchoExcecaoEngolida(GanchoExcecaoEngolida gancho) {
    GanchoExcecaoEngolida anterior = std::move(ganchoEngolida());
    ganchoEngolida() = std::move(gancho);
    return anterior;
}

void excecaoEngolida(const char* onde) noexcept {
    try {
        QString texto;
        try {
            // Rethrows the exception the caller is handling, to find its type. Outside a catch
            // block there is none, and this would end the program through std::terminate.
            throw;
        } catch (const Abortar&) {
            return; // the silent abort is no failure
        } catch (const std::exception& e) {
            texto = textoExcecao(e);
        } catch (...) {
            texto = QStringLiteral("Erro inesperado.");
        }
        // The hook may throw as well; the outer catch keeps that from leaving this noexcept
        // function.
        avisaGancho(QString::fromUtf8(onde), texto);
    } catch (...) {
    }
}

void avisaGancho(const QString& lugar, const QString& texto) {
    if (ganchoEngolida())
        ganchoEngolida()(lugar, texto);
    else
        qWarning().noquote() << QStringLiteral("Falha em %1: %2").arg(lugar, texto);
}
