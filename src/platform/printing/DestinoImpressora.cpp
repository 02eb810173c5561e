/*
 * Replays each recorded job on a QPrinter made for it, while a second, long-lived QPrinter only
 * answers page sizes and text widths. Both are set up by configura, so a job is painted with the
 * resolution, paper and kind of output it was laid out for. A job arrives complete in
 * entregaTrabalho, after iniciaTrabalho has checked that the queue exists.
 */
#include "DestinoImpressora.h"

#include "Erros.h"
#include "ReproducaoImpressao.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

DestinoImpressora::DestinoImpressora(QString impressora, QPageSize::PageSizeId papel)
    : m_impressora(std::move(impressora)), m_papel(papel),
      m_medidor(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // The device is configured before the text measurer takes it, because font metrics depend on
    // its resolution.
    configura(*m_medidor, Orientacao::Retrato);
    m_medidas.defineDispositivo(m_medidor.get());
}

DestinoImpressora::~DestinoImpressora() = default;

void DestinoImpressora::defineSaidaEmArquivo(std::function<QString(const TrabalhoImpressao&)> nomeArquivo) {
    m_saidaEmArquivo = std::move(nomeArquivo);
    // The kind of output changed, so the measuring printer is set up again and the fonts and
    // widths cached for it are dropped.
    configura(*m_medidor, Orientacao::Retrato);
    m_medidas.defineDispositivo(m_medidor.get());
}

void DestinoImpressora::configura(QPrinter& impressora, Orientacao orientacao) const {
    if (m_saidaEmArquivo)
        impressora.setOutputFormat(QPrinter::PdfFormat);
    else
        impressora.setPrinterName(m_impressora);
    impressora.setResolution(resolucao());
    impressora.setPageSize(QPageSize(m_papel));
    impressora.setPageOrientation(orientacao == Orientacao::Paisagem ? QPageLayout::Landscape
                                                                     : QPageLayout::Portrait);
}

QSize DestinoImpressora::areaImpressao(Orientacao orientacao) const {
    // Turns the shared measuring printer to the orientation asked for; the resolution stays the
    // same, so text widths already cached still hold.
    configura(*m_medidor, orientacao);
    return QSize(m_medidor->width(), m_medidor->height());
}

QSize DestinoImpressora::medeTexto(const FonteImpressao& fonte, const QString& texto) const {
    return m_medidas.mede(fonte, texto);
}

void DestinoImpressora::iniciaTrabalho(const QString&, Orientacao) {
    if (m_saidaEmArquivo) return;
    if (m_impressora.isEmpty() || QPrinterInfo::printerInfo(m_impressora).isNull())
        throw ErroRegra(m_impressora.isEmpty()
                            ? QStringLiteral("Nenhuma impressora foi escolhida.")
                            : QStringLiteral("A impressora \"%1\" não está disponível.").arg(m_impressora));
}

void DestinoImpressora::entregaTrabalho(const TrabalhoImpressao& trabalho) {
    QPrinter impressora(QPrinter::HighResolution);
    configura(impressora, trabalho.orientacao);
    impressora.setDocName(trabalho.titulo);
    impressora.setCreator(QStringLiteral("KOVA"));
    const QString arquivo = m_saidaEmArquivo ? m_saidaEmArquivo(trabalho) : QString();
    if (m_saidaEmArquivo) impressora.setOutputFileName(arquivo);
    // The article completes the "n" of the messages below: "n" with "o arquivo" reads "no
    // arquivo", with "a impressora" it reads "na impressora".
    const QString onde = m_saidaEmArquivo
                             ? QStringLiteral("o arquivo \"%1\"").arg(QDir::toNativeSeparators(arquivo))
                             : QStringLiteral("a impressora \"%1\"").arg(m_impressora);

    QPainter pintor;
    if (!pintor.begin(&impressora))
        throw ErroRegra(QStringLiteral("Não foi possível imprimir \"%1\" n%2.").arg(trabalho.titulo, onde));
    bool primeira = true;
    for (const PaginaImpressa& pagina : trabalho.paginas) {
        // The painter already stands on a first page, so newPage is called only between pages;
        // otherwise each job would open with a blank sheet.
        if (!primeira) impressora.newPage();
        primeira = false;
        reproduzPagina(pintor, pagina, resolucao());
    }
    if (!pintor.end())
        throw ErroRegra(QStringLiteral("Não foi possível imprimir \"%1\" n%2.").arg(trabalho.titulo, onde));
}
