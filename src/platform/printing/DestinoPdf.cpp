/*
 * Gathers the jobs of a print command in one PDF, through a file, a writer and a painter that stay
 * open from job to job. iniciaTrabalho settles the name and opens the file, entregaTrabalho adds
 * the pages, and conclui closes everything. QSaveFile replaces its target only on commit, so a
 * file already there stays as it was until conclui succeeds. Page size comes from layout, which
 * also sets the painted pages, and text is measured on a separate writer.
 */
#include "DestinoPdf.h"

#include "ConfiguracaoImpressao.h"
#include "DialogoArquivo.h"
#include "Erros.h"
#include "Mensagens.h"
#include "Modal.h"
#include "ReproducaoImpressao.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

// The writer takes the address of m_descarte, which is declared before m_medidor and so is built
// first and destroyed last.
DestinoPdf::DestinoPdf(ConfiguracaoImpressao& configuracao)
    : m_configuracao(configuracao), m_medidor(std::make_unique<QPdfWriter>(&m_descarte)) {
    m_medidor->setResolution(resolucao());
    m_medidas.defineDispositivo(m_medidor.get());
}

// Finishes a command that was not concluded by its caller. An exception leaving a destructor would
// end the program, so a failure is only logged.
DestinoPdf::~DestinoPdf() {
    try {
        conclui();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

QPageLayout DestinoPdf::layout(Orientacao orientacao) const {
    return QPageLayout(QPageSize(m_configuracao.papel),
                       orientacao == Orientacao::Paisagem ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(6, 6, 6, 6), QPageLayout::Millimeter);
}

QSize DestinoPdf::areaImpressao(Orientacao orientacao) const {
    // The rectangle is the paper less its margins: 6 mm at 600 dpi takes about 142 pixels from
    // each side.
    return layout(orientacao).paintRectPixels(resolucao()).size();
}

QSize DestinoPdf::medeTexto(const FonteImpressao& fonte, const QString& texto) const {
    return m_medidas.mede(fonte, texto);
}

QString DestinoPdf::perguntaArquivo() const {
    QFileDialog dialogo(QApplication::activeWindow(), QStringLiteral("Salvar espelho em PDF"));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setFileMode(QFileDialog::AnyFile);
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    PreparaDialogoArquivo(dialogo);
    // Overwriting is confirmed through Mensagens below.
    dialogo.setOption(QFileDialog::DontConfirmOverwrite);
    dialogo.setNameFilter(QStringLiteral("Arquivos PDF (*.pdf)"));
    dialogo.setDefaultSuffix(QStringLiteral("pdf"));
    if (!m_configuracao.ultimoPdf.isEmpty())
        dialogo.selectFile(m_configuracao.ultimoPdf);
    else
        dialogo.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Repeats until a free name is given, replacing a file is agreed to, or the user cancels,
    // which raises Abortar. A refused replacement reopens the dialog on the same name.
    for (;;) {
        if (executaModal(dialogo) != QDialog::Accepted) throw Abortar();
        const QStringList escolhidos = dialogo.selectedFiles();
        if (escolhidos.isEmpty() || escolhidos.first().isEmpty()) throw Abortar();
        QString caminho = escolhidos.first();
        // The suffix is completed before the check below, so the question is about the file that
        // will really be written.
        if (!caminho.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) caminho += QStringLiteral(".pdf");
        if (!QFileInfo::exists(caminho) ||
            Mensagens::confirma(QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?")
                                    .arg(QDir::toNativeSeparators(caminho)),
                                QStringLiteral("Atenção!")))
            return caminho;
        dialogo.selectFile(caminho);
    }
}

void DestinoPdf::iniciaTrabalho(const QString&, Orientacao) {
    if (m_concluido) throw std::logic_error("DestinoPdf: job begun after the print command ended");
    // Later jobs of the command continue in the file already open.
    if (m_arquivo) return;
    // A file accepted in the printer set-up was confirmed there: it is not asked again.
    const QString caminho = m_configuracao.arquivoEscolhido.isEmpty()
                                ? perguntaArquivo()
                                : std::exchange(m_configuracao.arquivoEscolhido, QString());
    m_configuracao.ultimoPdf = caminho;
    auto arquivo = std::make_unique<QSaveFile>(caminho);
    if (!arquivo->open(QIODevice::WriteOnly))
        throw ErroRegra(QStringLiteral("Não foi possível criar o arquivo \"%1\".\r%2")
                            .arg(QDir::toNativeSeparators(caminho), arquivo->errorString()));
    // Set only once the file is open: after a failure m_arquivo is still null, and the next job
    // chooses a file again.
    m_caminho = caminho;
    m_arquivo = std::move(arquivo);
}

void DestinoPdf::entregaTrabalho(const TrabalhoImpressao& trabalho) {
    if (!m_arquivo) throw std::logic_error("DestinoPdf: job ended without being begun");
    const QPageLayout pagina = layout(trabalho.orientacao);
    for (const PaginaImpressa& p : trabalho.paginas) {
        // The writer waits for the first page because its layout must be set before begin, which
        // opens that page.
        if (!m_escritor) {
            m_escritor = std::make_unique<QPdfWriter>(m_arquivo.get());
            m_escritor->setResolution(resolucao());
            m_escritor->setPageLayout(pagina);
            m_escritor->setTitle(trabalho.titulo);
            m_escritor->setCreator(QStringLiteral("KOVA"));
            if (!m_pintor.begin(m_escritor.get())) {
                // Without the reset, a later delivery would take the other branch and paint with a
                // painter that never began.
                m_escritor.reset();
                throw ErroRegra(QStringLiteral("Não foi possível gravar o arquivo \"%1\".")
                                    .arg(QDir::toNativeSeparators(m_caminho)));
            }
        } else {
            // A new layout counts from the next page on, so it goes before newPage; a landscape
            // job can thus follow a portrait one.
            m_escritor->setPageLayout(pagina);
            m_escritor->newPage();
        }
        reproduzPagina(m_pintor, p, resolucao());
        ++m_paginas;
    }
}

void DestinoPdf::conclui() {
    if (m_concluido) return;
    // Marked before the work, so that the destructor does not try again after a failed commit.
    m_concluido = true;
    // Ending the painter writes the rest of the PDF through the writer into the file, hence the
    // order painter, writer, file.
    if (m_pintor.isActive()) m_pintor.end();
    m_escritor.reset();
    if (!m_arquivo) return;
    auto arquivo = std::move(m_arquivo);
    if (m_paginas == 0) {
        // Nothing was printed: the temporary file goes, no file is written.
        arquivo->cancelWriting();
        return;
    }
    if (!arquivo->commit())
        throw ErroRegra(QStringLiteral("Não foi possível gravar o arquivo \"%1\".\r%2")
                            .arg(QDir::toNativeSeparators(m_caminho), arquivo->errorString()));
}
