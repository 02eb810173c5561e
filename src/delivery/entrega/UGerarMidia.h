#pragma once

#include <QString>
#include <QStringList>

// The delivery file and the external generator that writes it.
//
// The generator library "GerarMidiaVOR" (Pastas::GeradorMidia) has one C entry:
//
//   int GerarMidiaVorEx(const char* tabelas, const char* arquivo, const char* recibo,
//                       const char* a4, ..., const char* a14, char* mensagem);
//
// 14 zero-terminated texts, then a zero-filled writable buffer of TamanhoMensagemGerador
// bytes. The three paths (the table list, the delivery file, the receipt) are in the
// file system's encoding, the other texts UTF-8. A result of 1 is a failure, with its
// message in the buffer (UTF-8, up to the first NUL); on success the delivery file
// stands at the path of the second argument.

inline constexpr int TamanhoMensagemGerador = 255;
using TGerarMidiaVorEx = int (*)(const char*, const char*, const char*, const char*, const char*, const char*,
                                 const char*, const char*, const char*, const char*, const char*, const char*,
                                 const char*, const char*, char*);

// The full path of the next delivery file of the reference "MM/AAAA": DirVOR +
// "KOVA" + AAAAMM + the first sequence number (three digits at least: 001, 002, ...,
// 999, 1000) whose name is not taken in that folder. Empty when the text is not a
// month (month in characters 1-2, year in 4-7).
QString NomeArquivoEntrega(const QString& Referencia);

// The generator's first argument: the 27 staged items, each Pasta + name + "," + type
// + ",0;", the 26 delivery tables in alphabetical order and the memo of SITDIA last
// ("SITDIA.MB,MB,0;", which names no file). Item "NAME.DB" stands for table NAME of
// the folder's kova.db.
QString ListaTabelasMidia(const QString& Pasta);
// The 26 table names of the list, in its order.
const QStringList& TabelasMidia();

// Generates the delivery file of the reference from the staged tables: computes its
// name (Arquivo receives the full path, empty for a reference that is not a month),
// creates its folder, loads the generator and calls it with the list, the path, the
// receipt (ArquivoRecibo), the fixed texts and the program's version. The temporary
// files a generation killed part-way left in the folder ("KOVA<AAAAMM><n>.VOR.tmp-
// <uuid>") are removed first; finished files are never touched. True when the
// delivery file was written. Every failure is shown titled "Erro" and gives false:
// the library or its entry missing, the library's own message when it answers 1, and
// a file that is not there afterwards although the library answered success. An
// empty list generates nothing and answers true.
bool GerarMidia(const QString& ListaTabelasMidia, const QString& Referencia, QString& Arquivo);
