#pragma once

#include "Formatos.h"

#include <QDate>
#include <QString>

// Small utilities of the shared command library. The money and rounding routines
// (FormataMoeda, FormataMoedaLonga, FormataNumero, ArredondaValor) live in Formatos.h,
// included here.

// The year for 'A'/'a', the month for 'M'/'m', the day for 'D'/'d', else 0.
quint16 ExtraiParteData(QChar Parte, const QDate& Data);
// Returns once Segundos seconds have passed, running the event loop meanwhile so the
// windows stay responsive.
void AguardaSegundos(quint16 Segundos);
// Deletes every file of the folder Pasta (read-only files included); sub-folders
// and their contents stay, and a symbolic link is removed without touching its
// target. The path is used as given (never upper-cased). An empty path or a missing
// folder does nothing; files that cannot be deleted are left.
void LimpaPasta(const QString& Pasta);

// Unpacks every entry of the ZIP archive Arquivo into the folder Pasta. True after
// the whole archive was extracted; false when anything failed (a broken, truncated
// or hostile archive, an entry that would land outside Pasta), never an exception.
bool DescompactaArquivo(const QString& Arquivo, const QString& Pasta);
// The first N characters; the whole text when N reaches its length, "" for N <= 0.
QString CopiaEsquerda(const QString& Texto, int N);
// True for an empty (or all-blank) text and for a number equal to 0 ("0,00"); false
// for any other number and for a text that is not a number.
bool EhZeroOuVazio(const QString& Texto);
// The text without any blank (" ").
QString RemoveEspacos(const QString& Texto);

// The program's version, from the build ("2023.1.0"). Only the running program's
// own file carries version information: for it Maior, Menor and Release receive the
// three numbers; for any other file they stay untouched.
void ObtemVersaoArquivo(const QString& Arquivo, quint16& Maior, quint16& Menor, quint16& Release);
// Maior, Menor and Release each written with at least two digits and read together
// as one number (2023.1.0 gives 20230100, 3.12.5 gives 31205); 0 for a file without
// version information.
int ObtemVersaoPrograma(const QString& Arquivo);
// The number ObtemVersaoPrograma forms from three version numbers.
int NumeroVersao(quint16 Maior, quint16 Menor, quint16 Release);
