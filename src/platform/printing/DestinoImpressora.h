#pragma once

#include "DestinoImpressao.h"
#include "ReproducaoImpressao.h"

#include <QPageSize>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;

// Sends each job to a system printer (CUPS) as a job of its own, named by the
// job's title, at 600 dpi within the printer's own margins.
class DestinoImpressora : public DestinoImpressao {
public:
    explicit DestinoImpressora(QString impressora, QPageSize::PageSizeId papel = QPageSize::A4);
    ~DestinoImpressora() override;

    // Tests: the printer writes each job to the PDF file this names, without a
    // print server.
    void defineSaidaEmArquivo(std::function<QString(const TrabalhoImpressao&)> nomeArquivo);

    int resolucao() const override { return 600; }
    QSize areaImpressao(Orientacao orientacao) const override;
    QSize medeTexto(const FonteImpressao& fonte, const QString& texto) const override;
    void iniciaTrabalho(const QString& titulo, Orientacao orientacao) override;
    void entregaTrabalho(const TrabalhoImpressao& trabalho) override;

private:
    void configura(QPrinter& impressora, Orientacao orientacao) const;

    QString m_impressora;
    QPageSize::PageSizeId m_papel;
    std::function<QString(const TrabalhoImpressao&)> m_saidaEmArquivo;
    // Measures text and page on the printer's own device; it never paints.
    std::unique_ptr<QPrinter> m_medidor;
    MedidorTexto m_medidas;
};
