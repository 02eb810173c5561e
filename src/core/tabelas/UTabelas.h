#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The table catalogue: for the whole run, the tables that the bulk operations (copy by
// taxpayer, restore, reindexing, load-line insertion) walk, always in row order, and
// the special sections that the detailed mirror reports. Both lists are built once,
// on first use, and never change afterwards.
//
// Filters are SQLite SQL in which ":rtv0" to ":rtv5" stand for values that
// SubstituiParametros (UKOVAUtils.h) binds: ":rtv0" a sequence number, ":rtv1" a
// registration list, ":rtv2" the reference "MM/AAAA", ":rtv3" and ":rtv4" the first
// and last day of the reference ("AAAA-MM-DD"), ":rtv5" the reference "AAAAMM".
// Table names carry no ".DB".

// Index options, as a small number: primary and unique, case-insensitive, descending.
enum OpcoesIndice : std::uint8_t {
    IndicePrimario = 1,
    IndiceUnico = 2,
    IndiceSemCaixa = 8,
    IndiceDescendente = 4,
};

struct TIndiceCatalogo {
    QString Nome;
    QString Campos; // field names separated by ";"
    std::uint8_t Opcoes = 0;
};

struct TInfoTable {
    QString Nome;
    // Index definitions, taken from the schema registry (UEsquema.h): the first is
    // always "PrimaryKey" with options 3; QtdIndices (1 or 2) says how many are used.
    std::uint8_t QtdIndices = 0;
    std::array<TIndiceCatalogo, 2> Indices;
    // A selection of the table's rows (fuel map, credit and per-municipality rows).
    QString FiltroSelecao;
    QString CamposSelecao;
    QString ExpressoesSelecao;
    // Load-file record letter and field layout (fuel-map rows only; InsereLinhaCarga).
    QString RegistroCarga;
    QString LayoutCarga;
    // Second letter, filter with the sequence ":rtv0" and layout without key fields.
    QString RegistroSeq;
    QString FiltroSeq;
    QString LayoutSeq;
    bool NaEntrega = false;                   // staged for the delivery (mode 1)
    bool NaCopia = false;                     // part of the backup and restore (mode 2)
    bool NaManutencao = true;                 // third flag, kept with the catalogue
    QString FiltroTodos;                      // all documents of the listed taxpayers
    QString FiltroReferencia;                 // the listed taxpayers' documents of one reference
    QString Operador = QStringLiteral("AND"); // joins the filters of several lists
    // Registration lists the row follows in delivery mode: "1" Regime Normal, "2"
    // simplified regime (DS), "3" rural producers.
    QString Tipos;

    QStringList camposChave() const; // fields of the primary key
};

struct TInfoEspTable {
    QString Tabela;
    QString Filtro; // with ":rtv1", ":rtv2" or ":rtv5"
    QString Titulo;
};

// The 48 catalogue rows, in their fixed order.
const QList<TInfoTable>& CatalogoTabelas();
// The 12 special sections of the detailed mirror, in their fixed order.
const QList<TInfoEspTable>& SecoesDetalhe();
// The six fuel-map tables, in catalogue order; the load-line insertion takes the
// target table from here by the catalogue row's position.
const QStringList& NomesTabelasMRESC();

// Catalogue walk modes.
enum ModoCatalogo : int {
    ModoEntrega = 1, // only rows with NaEntrega
    ModoCopia = 2,   // only rows with NaCopia
    // any other value: every row
};
// Whether a catalogue row takes part in a walk of that mode.
bool NoModo(const TInfoTable& Linha, int Modo);
