#pragma once

#include "UReferencia.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

// Routines that work on whole tables through the table catalogue (UTabelas.h):
// copying the rows of chosen taxpayers from one database folder to another,
// merging a folder's tables into another, inserting one fuel-map line of a load
// file, and the ":rtv" filter parameters. The reference-month routines
// (UReferencia.h) come with it.
//
// A database folder holds one kova.db (Banco.h). Folder arguments may end in "/"
// or not. Copies between folders attach the other folder's file and move rows with
// INSERT ... SELECT inside one transaction; every value is bound.

// Progress step: called with the caller's Valor once per catalogue row (or file)
// handled; an empty function means no progress display.
using TPassoProgresso = std::function<void(int Valor)>;

// ---------------------------------------------------------------- filter parameters
// Values of the ":rtv0" to ":rtv5" references of the catalogue's filters, item i
// standing for ":rtv" + i. An item holding a QStringList is a list ("in (:rtv1)");
// any other item is one value. Values are never written into SQL: they are bound.
using TParametros = QVariantList;

// A filter ready to run: SQL with a "?" for each value, and the values in order.
struct TFiltroSQL {
    QString SQL;
    QVariantList Valores;
};

// Parametros := [Sequencia, the registrations of Lista] and, when Referencia is not
// empty: the reference "MM/AAAA" (padded on the left with "0" to 7 characters), its
// first and last day "AAAA-MM-DD" and "AAAAMM". Registrations may come enclosed in
// double quotes, as callers of the text-built filters wrote them: the quotes are
// removed. A reference that is not a month raises ErroRegra.
void MontaParametros(int Sequencia, const QStringList& Lista, const QString& Referencia,
                     TParametros& Parametros);
// The same for a one-registration list.
void MontaParametrosInscricao(int Sequencia, const QString& Inscricao, const QString& Referencia,
                              TParametros& Parametros);
// Resultado := Filtro with every ":rtv" + i (any letter case, i below the count of
// Parametros, outside quoted literals) replaced by "?" (a list by "?, ?, ..."; an
// empty list by nothing, so "in ()" selects no row) and its value appended to
// Resultado.Valores in the order of the text. A ":rtv" reference without a value is left for the database to
// refuse. Run it as executa(db, "select ... where " + Resultado.SQL, Resultado.Valores).
void SubstituiParametros(const QString& Filtro, const TParametros& Parametros, TFiltroSQL& Resultado);

// ---------------------------------------------------------------- folders and tables

// Copies every file of Origem into Destino, overwriting, calling Progresso once per
// entry of Origem; sub-folders are not entered. A SQLite database is copied through
// SQLite itself (VACUUM INTO a temporary file, then renamed over the target), so a
// live file or its journal is never copied as bytes; its "-wal"/"-shm" companions are
// not copied and stale ones at the target are removed. The new folder is built beside
// the target (its present contents plus the copies) and swapped in, so a copy that
// fails or is killed at any moment leaves the target all old or all new; what an
// interrupted copy left behind is cleared before the next one starts. The first
// failure raises ErroRegra naming the file, and the target stays as it was.
void CopiaArquivosPasta(const QString& Origem, const QString& Destino, const TPassoProgresso& Progresso = {},
                        int Valor = 0);

// The pieces of that swap, for a folder replaced whole (Alvo without a final "/").
// PastaNovaCopia: where the new folder of Alvo is built, beside it.
QString PastaNovaCopia(const QString& Alvo);
// Clears what an interrupted swap into Alvo left behind (the new folder built
// half-way, the earlier folder set aside, temporary copies inside Alvo); a swap that
// stopped between its renames is undone, so Alvo is the whole earlier folder.
void LimpaSobrasCopia(const QString& Alvo);
// Repeats the folder De (files, sub-folders, links) in Para by hard links, a byte
// copy where links are refused.
void ReplicaPasta(const QString& De, const QString& Para);
// Puts the finished folder Nova in place of Alvo in one step where the file system
// can swap two names, else in two renames that LimpaSobrasCopia undoes; the earlier
// folder is removed afterwards. Raises ErroRegra when Alvo cannot be replaced.
void TrocaPastas(const QString& Nova, const QString& Alvo);

// Copies the rows of the listed taxpayers from Origem's database into Destino's
// (created when missing, with the tables of the mode), table by table over the
// catalogue rows of Modo (1 delivery, 2 backup, else all).
//   Listas: exactly three lists, Regime Normal (DIA), DS and rural producers; any
//     other count raises "A lista de nrInscEst deve conter valores para DIA, DS e
//     RURAL." before anything is written.
//   Referencia: "MM/AAAA" or empty. Filtro: 0 copies the tables whole, 1 uses each
//     row's FiltroTodos, any other value its FiltroReferencia.
// Per table: a row without its chosen filter text (or with Filtro 0) is copied whole;
// otherwise the destination table is emptied and gets the origin rows that the
// filters of the non-empty lists select, joined with the row's Operador (in delivery
// mode a list counts only when the row's Tipos holds its kind); no applicable list
// leaves it empty. Tables outside the mode are not touched. The registration lists go
// through a temporary table. Progresso is called for every catalogue row in the copy
// pass, once per row of the mode in the reorganisation pass, and for every catalogue
// row in the fill pass. Everything runs in one transaction: a failure leaves the
// destination as it was and raises "[KOVA-ERR001]" + CR + "Problemas com a instrução
// SQL: " + the statement + CR + the database's message. Origem and Destino must be
// different folders.
void CopiaTabelasContribuintes(const QString& Origem, const QString& Destino,
                               const QList<QStringList>& Listas, const QString& Referencia, int Filtro,
                               int Modo, const TPassoProgresso& Progresso = {}, int Valor = 0);

// Modes of RestauraTabelas.
enum ModoRestauracao : int {
    RestauraMantem = 0,   // existing destination rows stay
    RestauraSobrepoe = 1, // restored rows replace existing ones
    RestauraLimpa = 2,    // each restored table is emptied first
};

// Merges the tables of Origem's database into Destino's by primary key, over the
// catalogue rows of Modo. Only tables that Origem's database holds are touched (a
// table the backup lacks keeps its rows, also with RestauraLimpa; without a kova.db
// in Origem nothing is restored). Columns are matched by name. ModoRestauracao: 0
// keeps existing rows, 1 overwrites them, 2 empties the table just before its rows
// are copied. Progresso: once per catalogue row, then once per catalogue row of the
// reorganisation pass. The whole restore is one transaction: any failure leaves
// Destino unchanged and raises.
void RestauraTabelas(const QString& Origem, const QString& Destino, int ModoRestauracao, int Modo,
                     const TPassoProgresso& Progresso = {}, int Valor = 0);

// Inserts the fuel-map row of one load-file line into Banco. The first catalogue row
// whose RegistroCarga begins the line gives the table (NomesTabelasMRESC) and the
// layout, decoded from the column after the letter:
//   ":rtvN"  the parameter (a list must hold exactly one registration), no columns;
//   "An"     n columns, trimmed; all blank leaves the field out;
//   "Nw[,d]" w columns of digits (a leading "-" allowed), then d columns of digit
//            decimals; the number they write;
//   "D"      8 columns DDMMAAAA, stored "AAAA-MM-DD"; all blank leaves the field out;
//   "(select ...)" run with the parameters and the ":FIELD" values of the line
//            bound, a field the line leaves blank as an empty value; the first
//            column of its first row. No row leaves the field out, unless the field
//            belongs to the table's key (the reason then names the blank fields the
//            look-up used). A look-up naming anything else that has no value (a
//            parameter not given) is refused before it runs.
// Every refusal raises ErroBanco (Banco.h; chaveDuplicada() tells a duplicate key)
// and stores nothing: a number or date that does not read gives "[KOVA-ERR004]" + CR
// + the reason; a key field whose look-up finds nothing, or a failing statement,
// gives "[KOVA-ERR004]" + CR + "Problemas com a instrução SQL: " + the statement + CR
// + the reason. SQL receives the statement with its values written in for reading (logs and
// messages only; what runs is the statement with bound values). A line whose letter
// no row has inserts nothing and leaves SQL empty.
void InsereLinhaCarga(QSqlDatabase Banco, const QString& Linha, const TParametros& Parametros, QString& SQL);
