/*
 * Starts the print target from the system's default printer, when Qt reports one, and holds a
 * single shared copy that callers change in place.
 */
#include "ConfiguracaoImpressao.h"

#include <QPrinterInfo>

ConfiguracaoImpressao ConfiguracaoImpressao::inicial() {
    ConfiguracaoImpressao c;
    const QString padrao = QPrinterInfo::defaultPrinterName();
    if (!padrao.isEmpty()) {
        c.destino = Destino::Impressora;
        c.impressora = padrao;
    }
    return c;
}

ConfiguracaoImpressao& ConfiguracaoImpressao::atual() {
    static ConfiguracaoImpressao configuracao = inicial();
    return configuracao;
}
