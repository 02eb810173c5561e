#pragma once

class TImportacao;

// Special records of a Regime Normal document in a load file, each one row of the
// document's current registration and reference, refused alone when it is wrong.
void RegistroCreditoAcumulado(TImportacao& Imp);     // "F"
void RegistroCreditoAcumuladoItem(TImportacao& Imp); // "G" ("T", "R", "C" in column 2)
void RegistroDetalheMunicipio(TImportacao& Imp);     // "H", "I", "J", "L"
void RegistroMudancaMunicipio(TImportacao& Imp);     // "K"
void RegistroGIICMS(TImportacao& Imp);               // "M"
void RegistroEstoque(TImportacao& Imp);              // "N"
void RegistroMapaCombustivel(TImportacao& Imp);      // "P" to "U", through the catalogue's load layouts
