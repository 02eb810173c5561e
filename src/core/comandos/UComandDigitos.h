#pragma once

#include <QString>
#include <array>

class Field;

// The number of decimal places in words for the numeric check's message, indexed 1
// to 8 (index 0 unused; index 1 is empty, see ValidaValorDigitado).
extern const std::array<QString, 9> NumerosPorExtenso;

// Checks an amount typed into a numeric field against Inteiros integer digits and
// Decimais decimals; raises ErroRegra with the rule's message when it breaks one:
// "Os campos não podem ter valores negativos!", "O valor digitado não pode exceder
// 9999999999,99" or "O número pode ter no máximo duas casas decimais!". The field's
// text is the value in the general format (as Field::asString gives it), written
// without exponent so that tiny values show their decimals. Called from a field's
// onValidate handler, whose throw puts the previous value back.
void ValidaValorDigitado(const Field& Campo, int Inteiros, int Decimais);
void ValidaValorDigitado(double Valor, int Inteiros, int Decimais);

// Check digits. Each answers true or false; a character that is not a digit where a
// digit is needed raises ErroRegra "[COM-ERRnnn]" + "\r" + the conversion message.
// State registration "999.999.99-9": ".", "," and "-" removed, blanks read as zeros. [COM-ERR007]
bool ValidaInscricaoEstadual(const QString& Texto);
// Producer registration: 7 digits, hyphen, 2 check digits. [COM-ERR006]
bool ValidaInscricaoProdutor(const QString& Texto);
// Administrative process number: up to 8 digits, the last one a check digit. Any
// text that is not made of digits only is false. [COM-ERR003]
bool ValidaNumeroProcesso(const QString& Texto);
// CNPJ "99.999.999/9999-99" (".", "-" and "/" removed). [COM-ERR004]
bool ValidaCNPJ(const QString& Texto);
// CPF "999.999.999-99" ("." and "-" removed). [COM-ERR008]
bool ValidaCPF(const QString& Texto);

// The answer of a check-digit routine for a text typed into a masked edit: a text it
// cannot read (a blank left where a digit belongs, a letter) simply does not check,
// so the caller gives the field's own message instead of a conversion message.
bool DigitosConferem(bool (*Rotina)(const QString&), const QString& Texto);
