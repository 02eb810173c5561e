#pragma once

#include "UReferencia.h"

#include <QString>

#include <array>

// The special sections a Regime Normal document may carry, in the order of their
// INFESP flags (and of their letters A to H).
enum class SecaoEspecial {
    MudancaMunicipio, // STMUDAMUNI, A
    ValorAdicionado,  // STVLADICIO, B
    GIICMS,           // STGIICMS, C
    MovimentoCafeCru, // STMOVCACRU, D
    Estoque,          // STESTOQUE, E
    OpcRegApuracao,   // STOPCREGAP, F
    CreditoAcumulado, // STCREDACUM, G
    MRCombustivel     // STMRESC, H
};

// The "S"/"N" flags of one document's INFESP row (true is "S").
struct FlagsInfEspeciais {
    std::array<bool, 8> marcadas{};
    bool& operator[](SecaoEspecial s) { return marcadas[size_t(s)]; }
    bool operator[](SecaoEspecial s) const { return marcadas[size_t(s)]; }
};

// References are "MM/AAAA". The row of a document is found by registration and
// reference without regard to case; STMRCOMBUSTIVEL is neither read nor written.

// Reads the flags of the document's row; false (flags untouched) when it has none.
bool LeFlagsInfEspeciais(const QString& Inscricao, const QString& Referencia, FlagsInfEspeciais& Flags);
// Writes the document's row from the flags, creating it when missing.
void GravaFlagsInfEspeciais(const QString& Inscricao, const QString& Referencia,
                            const FlagsInfEspeciais& Flags);

// True when the document of the reference has its accumulated-credit flag at "S".
bool CreditoAcumuladoNaReferencia(const QString& Inscricao, const QString& Referencia);

// Deletes the section's stored rows of the document (change of municipality, value
// added, GI/ICMS, stock, accumulated credit, raw coffee or fuel summary map) and
// writes the document's flags, as one unit of work: on a failure nothing is
// deleted and the flags stay as they were.
void ExcluiSecaoEspecial(SecaoEspecial Secao, const QString& Inscricao, const QString& Referencia,
                         const FlagsInfEspeciais& Flags);
