#pragma once

#include "TrabalhoImpressao.h"

#include <QSize>
#include <QString>

// Where finished print jobs go: memory (tests), a PDF file or the system printer.
// The destination also gives the page size and measures text, so a job is laid
// out for the device it will reach.
class DestinoImpressao {
public:
    virtual ~DestinoImpressao();

    // Device pixels per inch.
    virtual int resolucao() const = 0;
    // The printable area of a page in device pixels.
    virtual QSize areaImpressao(Orientacao orientacao) const = 0;
    // Width and height of a text in a font, in device pixels.
    virtual QSize medeTexto(const FonteImpressao& fonte, const QString& texto) const = 0;

    // A job is about to begin. Raises ErroRegra when it cannot start (the message
    // names the printer or the file) and Abortar when the user gave up.
    virtual void iniciaTrabalho(const QString& titulo, Orientacao orientacao) = 0;
    // A job has ended: it goes to paper or file. Raises ErroRegra on failure.
    virtual void entregaTrabalho(const TrabalhoImpressao& trabalho) = 0;
    // A job begun with iniciaTrabalho was aborted and goes nowhere.
    virtual void descartaTrabalho();
    // The print command ends: output still pending is finished (the PDF file is
    // written under its final name). Raises ErroRegra on failure.
    virtual void conclui();
};
