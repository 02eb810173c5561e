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
    QPageSize::PageSizeId papel = QPageSize::A4;

    // The CUPS default printer when there is one, else PDF.
    static ConfiguracaoImpressao inicial();
    // The run's configuration, set to inicial() on first use.
    static ConfiguracaoImpressao& atual();
};
