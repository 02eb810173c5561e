/*
 * Two message services for tests: one logs each box and answers questions from a queue, the other
 * fails the test on any box. The guard swaps the first one in and, on destruction, hands back the
 * service it displaced, so guards can nest. QTest::qFail only records a failure and returns, so a
 * question still has to give an answer afterwards.
 */
#include "MensagensRoteiro.h"

#include <QTest>

QStringList MensagensRoteiro::textos() const {
    QStringList r;
    for (const auto& e : m_exibidas)
        r << e.texto;
    return r;
}

void MensagensRoteiro::exibe(const QString& texto, const QString& titulo, Icone icone) {
    m_exibidas << Exibida{texto, titulo, icone, false};
    if (aoExibir) aoExibir(m_exibidas.last());
}

Mensagens::Resposta MensagensRoteiro::questiona(const QString& texto, const QString& titulo, Botoes,
                                                Icone icone) {
    m_exibidas << Exibida{texto, titulo, icone, true};
    // The callback runs before the queue is looked at, so it can still queue the answer to this
    // very question.
    if (aoExibir) aoExibir(m_exibidas.last());
    if (m_respostas.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("Pergunta inesperada: ") + texto), __FILE__, __LINE__);
        return Resposta::Cancelar;
    }
    return m_respostas.takeFirst();
}

RoteiroInstalado::RoteiroInstalado() {
    auto r = std::make_unique<MensagensRoteiro>();
    // The pointer is taken before the move, which leaves r empty and passes ownership to instala.
    m_roteiro = r.get();
    m_anterior = Mensagens::instala(std::move(r));
}

RoteiroInstalado::~RoteiroInstalado() {
    Mensagens::instala(std::move(m_anterior));
}

void MensagensProibidas::exibe(const QString& texto, const QString& titulo, Icone) {
    QTest::qFail(qPrintable(QStringLiteral("Mensagem inesperada (%1): %2").arg(titulo, texto)), __FILE__,
                 __LINE__);
}

Mensagens::Resposta MensagensProibidas::questiona(const QString& texto, const QString& titulo, Botoes,
                                                  Icone) {
    QTest::qFail(qPrintable(QStringLiteral("Pergunta inesperada (%1): %2").arg(titulo, texto)), __FILE__,
                 __LINE__);
    return Resposta::Cancelar;
}
