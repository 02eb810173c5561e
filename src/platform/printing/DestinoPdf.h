#pragma once

#include "DestinoImpressao.h"
#include "ReproducaoImpressao.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <memory>

class ConfiguracaoImpressao;
class QPdfWriter;
class QSaveFile;

// Writes every job of one print command into one PDF file, at 600 dpi with 6 mm
// margins and each page in its job's orientation. The file name is asked when the
// first job begins (unless the printer set-up already chose it); the file is written under a temporary name
// and takes its own name only when the command ends, with at least one page.
class DestinoPdf : public DestinoImpressao {
public:
    explicit DestinoPdf(ConfiguracaoImpressao& configuracao);
    ~DestinoPdf() override;

    int resolucao() const override { return 600; }
    QSize areaImpressao(Orientacao orientacao) const override;
    QSize medeTexto(const FonteImpressao& fonte, const QString& texto) const override;
    void iniciaTrabalho(const QString& titulo, Orientacao orientacao) override;
    void entregaTrabalho(const TrabalhoImpressao& trabalho) override;
    void conclui() override;

    // The file chosen for this command (empty until the first job begins).
    const QString& caminho() const { return m_caminho; }

private:
    QPageLayout layout(Orientacao orientacao) const;
    QString perguntaArquivo() const;

    ConfiguracaoImpressao& m_configuracao;
    QString m_caminho;
    std::unique_ptr<QSaveFile> m_arquivo;
    std::unique_ptr<QPdfWriter> m_escritor;
    QPainter m_pintor;
    int m_paginas = 0;
    bool m_concluido = false;
    // Text is measured on a writer of the same resolution that never paints.
    QBuffer m_descarte;
    std::unique_ptr<QPdfWriter> m_medidor;
    MedidorTexto m_medidas;
};
