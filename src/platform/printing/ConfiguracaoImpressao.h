#pragma once

#include <QPageSize>
#include <QString>

// The run's choice of where mirrors go; it is kept for the run only, never in
// kova.ini.
class ConfiguracaoImpressao {
public:
    enum class Destino { Impressora, Pdf };

    Destino destino = Destino::Pdf;
    QString impressora; // CUPS queue name when destino is Impressora
    QString ultimoPdf;  // last PDF file chosen, offered again by the next save dialog
    // The print-to-file choice accepted in the printer set-up: the next command
    // writes there without asking again. It is used once, so a later command asks
    // (offering it) instead of silently replacing what that one wrote.
    QString arquivoEscolhido;
    QPageSize::PageSizeId papel = QPageSize::A4;

    // The CUPS default printer when there is one, else PDF.
    static ConfiguracaoImpressao inicial();
    // The run's configuration, set to inicial() on first use.
    static ConfiguracaoImpressao& atual();
};
