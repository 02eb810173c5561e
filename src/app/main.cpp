/*
 * Runs start-up first and enters the event loop only when it ends Normal.
 */
#include "Inicio.h"
#include "KovaApplication.h"
#include "UPrincip.h"

int main(int argc, char** argv) {
    KovaApplication app(argc, argv);
    Inicio inicio;
    if (inicio.executa() != Inicio::Resultado::Normal) return 0;
    inicio.principal()->show();
    return app.exec();
}
