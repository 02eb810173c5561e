/*
 * Tells whether a value counts as empty and reads values as text or number with NULL handled.
 */
#include "Vazio.h"

#include "Dataset.h"
#include "Field.h"

bool VazioOuBranco(const QVariant& Valor) {
    if (Valor.isNull()) return true;
    if (Valor.typeId() == QMetaType::QString) return Valor.toString().trimmed().isEmpty();
    return false;
}

bool VazioOuBranco(const Field& Campo) {
    return Campo.isNull() || Campo.asString().trimmed().isEmpty();
}

bool Nulo(const Field& Campo) {
    return Campo.isNull();
}

QString TextoDe(const QVariant& Valor) {
    return Valor.isNull() ? QString() : Valor.toString();
}

QString TextoGuardado(const Field& Campo) {
    return TextoDe(Campo.storedValue());
}

double ValorOuZero(const Dataset& Consulta, const QString& Campo) {
    // Emptiness is tested first, so the field is not read when there is no current row.
    return Consulta.isEmpty() ? 0.0 : Consulta.field(Campo).asFloat();
}
