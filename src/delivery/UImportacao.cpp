/*
 * Reads a load file line by line and passes lines to a handler chosen by their first character.
 * Executa wraps the run in a transaction and le drives the loop; handlers cut their fields out of
 * the current Linha by position and length, and can end the loop through Parar. The record
 * handlers work inside EmRegistro, where a conversion error costs one record, while other
 * exceptions end the run. Of the handlers here only RegistroProdutor writes to a table; the others
 * check and log.
 */
#include "UImportacao.h"

#include "Banco.h"
#include "UComandUtil.h"
#include "UDMImport.h"

#include <QDate>

namespace {

const QString CabecalhoCarga = QStringLiteral("1Arquivo de carga KOVA");

// Checks the progress every this many records; the clock is read only then.
constexpr int IntervaloProgressoMs = 100;

// An integer field that may be left blank: blank is empty, anything else must read.
QVariant inteiroOuVazio(QStringView texto) {
    // A null of integer type, so a blank field is stored as NULL and not as 0.
    if (texto.trimmed().isEmpty()) return QVariant(QMetaType(QMetaType::Int));
    return LeInteiroCarga(texto);
}

// Month 3 of 2010 gives "03/2010"; the zero padding keeps stored references comparable as text.
QString referenciaMMAAAA(int mes, int ano) {
    return QStringLiteral("%1/%2").arg(mes, 2, 10, QLatin1Char('0')).arg(ano, 4, 10, QLatin1Char('0'));
}

} // namespace

// Maps the first character of a line to its handler. The table is shared and returned by
// reference, so changes to it last for the life of the program.
QHash<QChar, TTratadorCarga>& TratadoresCarga() {
    static QHash<QChar, TTratadorCarga> tratadores{
        {QLatin1Char('1'), RegistroCabecalhoCarga},
        {QLatin1Char('6'), RegistroDS},
        {QLatin1Char('O'), RegistroProdutor},
        {QLatin1Char('D'), RegistroFinal},
    };
    return tratadores;
}

QHash<QChar, TTratadorCarga>& TratadoresEspeciais() {
    static QHash<QChar, TTratadorCarga> tratadores;
    return tratadores;
}

TImportacao::TImportacao(QIODevice& Arquivo, TDMImport& Modulo, TLog Log, TProgresso Progresso)
    : DM(Modulo), m_leitor(Arquivo), m_log(std::move(Log)), m_progresso(std::move(Progresso)),
      m_tratadores(TratadoresCarga()), m_especiais(TratadoresEspeciais()) {}

// Records already stored survive a failure later in the file: the transaction is confirmed on both
// paths, and the exception still reaches the caller.
void TImportacao::Executa() {
    Transacao t(DM.banco());
    try {
        le();
    } catch (...) {
        // What the records before the failure stored stays; the failing record's own
        // savepoint was already undone.
        t.confirma();
        throw;
    }
    t.confirma();
    // Forced, because the last records may have fallen within the interval and gone unreported.
    avisaProgresso(true);
}

bool TImportacao::LeLinha() {
    if (!m_leitor.Le(Linha)) return false;
    ++NumLinha;
    return true;
}

bool TImportacao::TemLinhas() {
    return m_leitor.TemLinhas();
}

void TImportacao::Log(const QString& Texto) {
    if (m_log) m_log(Texto);
}

void TImportacao::avisaProgresso(bool Sempre) {
    if (!m_progresso) return;
    // An invalid clock means nothing was reported yet, so the first call passes without waiting.
    if (!Sempre && m_relogio.isValid() && m_relogio.elapsed() < IntervaloProgressoMs) return;
    m_relogio.start();
    m_progresso(m_leitor.BytesLidos(), m_leitor.Tamanho());
}

void TImportacao::le() {
    LerProxima = true;
    NumLinha = 0;
    Parar = false;
    // The first pass reports at once: the window shows its progress from the start.
    m_relogio.invalidate();
    // An empty file has no first line to begin with "1".
    if (!m_leitor.TemLinhas()) {
        Log(QStringLiteral("Formato de arquivo inválido!"));
        return;
    }
    while (!Parar) {
        avisaProgresso(false);
        // When LerProxima is false, Linha already holds the next record and is handled without
        // reading. Setting it back to true below limits that to one pass.
        if (LerProxima && !LeLinha()) break;
        LerProxima = true;
        // Only the first character decides here, and a wrong one ends the import. An empty first
        // line also ends it, whereas later empty lines are logged and skipped.
        if (NumLinha == 1 && (Linha.isEmpty() || Linha.at(0) != QLatin1Char('1'))) {
            Log(QStringLiteral("Formato de arquivo inválido!"));
            break;
        }
        if (Linha.isEmpty()) {
            Log(NumeroLinha() + QStringLiteral(" Linha Vazia"));
            continue;
        }
        // An unknown character yields an empty handler, and the line is logged as ignored.
        const TTratadorCarga tratador = m_tratadores.value(Linha.at(0));
        if (tratador)
            tratador(*this);
        else
            Log(NumeroLinha() + QStringLiteral(" Linha Ignorada"));
    }
}

bool TImportacao::ContribuinteCadastrado(const QString& Registro) {
    return DM.t_Contr.existe({Registro});
}

// Has to pass before DentroDaJanela: month 13 would make a null date there, which compares as
// earlier than 2006.
bool TImportacao::MesAnoValidos(int Mes, int Ano) {
    return Mes >= 1 && Mes <= 12 && Ano >= 1990;
}

// Accepts 01/2006 up to and including 12/2018. A refusal writes no log line; it only raises the
// flag for the side on which the reference fell.
bool TImportacao::DentroDaJanela(int Mes, int Ano) {
    const QDate primeiro(Ano, Mes, 1);
    if (primeiro < QDate(2006, 1, 1)) {
        AnteriorA2006 = true;
        return false;
    }
    if (primeiro >= QDate(2019, 1, 1)) {
        PosteriorA2019 = true;
        return false;
    }
    return true;
}

// Runs one record's work as a unit inside the transaction of Executa. A conversion error undoes
// the record, is logged with its line number and lets the import go on. The result is true also
// when the work returned early after refusing the record, so it does not mean that something was
// stored.
bool TImportacao::EmRegistro(const std::function<void()>& Trabalho) {
    Transacao t(DM.banco());
    try {
        Trabalho();
    } catch (const ErroConversao& e) {
        t.desfaz();
        Log(NumeroLinha() + QLatin1Char(' ') + e.mensagem());
        return false;
    }
    t.confirma();
    return true;
}

void RegistroCabecalhoCarga(TImportacao& Imp) {
    // The whole line is compared, but a difference is only logged and the import continues.
    if (Imp.Linha != CabecalhoCarga)
        Imp.Log(QStringLiteral("Formato do arquivo inválido! Descrição do registro inicial inválida."));
}

void RegistroDS(TImportacao& Imp) {
    // No DS document is ever created: the checks only decide what the log says.
    Imp.EmRegistro([&] {
        const QString inscricao = FormataInscricaoCarga(Imp.Campo(2, 9));
        const QVariant tipo = Imp.DM.t_Contr.valor(QStringLiteral("TPDOC"), {inscricao});
        // Invalid means that no such contributor exists; a null type, tested next, means that one
        // exists without a TPDOC.
        if (!tipo.isValid()) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao +
                    QStringLiteral(" ainda não esta cadastrado no sistema"));
            return;
        }
        if (tipo.isNull() || tipo.toInt() != 1) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao + QStringLiteral(" não declara DS"));
            return;
        }
        // The file has the month before the year, the lookup needs the year first: "01" and "2001"
        // become "200101". The raw text is looked up before it is read as numbers, so a malformed
        // reference is normally reported as a missing VRTE.
        const QString anoMes = Imp.Campo(13, 4).toString() + Imp.Campo(11, 2).toString();
        if (!Imp.DM.t_Ufir.existe({anoMes})) {
            Imp.Log(QStringLiteral("VRTE não Cadastrada - ") + anoMes);
            return;
        }
        const int mes = LeInteiroCarga(Imp.Campo(11, 2));
        const int ano = LeInteiroCarga(Imp.Campo(13, 4));
        if (!TImportacao::MesAnoValidos(mes, ano)) {
            Imp.Log(QStringLiteral("Referencia Invalida - ") + anoMes);
            return;
        }
        // Year and month become one comparable number: 12/2001 gives 200112 and passes, 01/2002
        // gives 200201 and is refused.
        if (ano * 100 + mes >= 200201) {
            Imp.Log(QStringLiteral("A partir da Referência 01/2002 os contribuintes que"));
            Imp.Log(QStringLiteral("entregavam DS MEE EPPE passarão a entregar DS."));
            return;
        }
        // References that get here are before 2002, so the call always raises AnteriorA2006; its
        // result is not needed.
        Imp.DentroDaJanela(mes, ano);
    });
}

// Stores one rural producer note. The fields lie end to end from position 2 to 69, so changing one
// length shifts those after it. Checks run from contributor to reference, duplicate and place, and
// the first that fails decides the log text.
void RegistroProdutor(TImportacao& Imp) {
    Imp.EmRegistro([&] {
        TDMImport& dm = Imp.DM;
        const QString inscricao = FormataInscricaoProdutorCarga(Imp.Campo(2, 9));
        if (!Imp.ContribuinteCadastrado(inscricao)) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao +
                    QStringLiteral(" ainda não está cadastrado no sistema"));
            return;
        }
        const QString mesTexto = Imp.Campo(11, 2).toString();
        const QString anoTexto = Imp.Campo(13, 4).toString();
        const int mes = LeInteiroCarga(mesTexto);
        const int ano = LeInteiroCarga(anoTexto);
        if (!TImportacao::MesAnoValidos(mes, ano)) {
            Imp.Log(QStringLiteral("Referência Inválida - ") + mesTexto + QLatin1Char('/') + anoTexto);
            return;
        }
        // Skips the record without a log line; the flag set by the call is the only trace.
        if (!Imp.DentroDaJanela(mes, ano)) return;
        const QString referencia = referenciaMMAAAA(mes, ano);
        // Spaces are removed before the duplicate check, so the key looked up is the one stored.
        const QString nota = RemoveEspacos(Imp.Campo(17, 7).toString());
        // The values must follow the order of the table's index columns. A note repeated within
        // the same file is found too, as earlier inserts are visible inside the transaction.
        if (dm.t_PRODUTORRURAL.existe({inscricao, referencia, nota})) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao +
                    QStringLiteral(" já declarou Produtor Rural na referência ") + referencia +
                    QStringLiteral(" para a nota número ") + nota);
            return;
        }
        const QStringView local = Imp.Campo(41, 5);
        const QVariant sigla = TextoCarga(local);
        // A null is refused before the lookup, since an SQL comparison with NULL matches no row.
        if (sigla.isNull() || !dm.t_Local.existe({sigla})) {
            Imp.Log(QStringLiteral("Código de UF ou Munícipo inválido: ") + local.toString());
            return;
        }
        QDate emissao;
        try {
            emissao =
                LeDataCarga(Imp.Campo(24, 2).toString() + QLatin1Char('/') + Imp.Campo(26, 2).toString() +
                            QLatin1Char('/') + Imp.Campo(28, 4).toString());
        } catch (const ErroConversao&) {
            // Replaces the converter's message with a fixed one; EmRegistro catches it, undoes the
            // record and logs it.
            throw ErroConversao(QStringLiteral("Data Inválida."));
        }
        // The order must match the column names passed to insere below. All conversions happen
        // before the insert, so an unreadable amount stores nothing.
        const QVariantList valores{inscricao,
                                   referencia,
                                   nota,
                                   emissao.toString(Qt::ISODate),
                                   TextoCarga(Imp.Campo(32, 9)),
                                   sigla,
                                   inteiroOuVazio(Imp.Campo(46, 2)),
                                   inteiroOuVazio(Imp.Campo(48, 2)),
                                   LeValorCarga(Imp.Campo(50, 10)),
                                   LeValorCarga(Imp.Campo(60, 10))};
        dm.t_PRODUTORRURAL.insere({QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"),
                                   QStringLiteral("NRNOTA"), QStringLiteral("DTEMISSAO"),
                                   QStringLiteral("NRINSCDEST"), QStringLiteral("SGLOCAL"),
                                   QStringLiteral("NTOPERACAO"), QStringLiteral("TPOPERACAO"),
                                   QStringLiteral("VLNOTA"), QStringLiteral("VLICMS")},
                                  valores);
    });
}

// The totals are copied to the log as text and not compared with what was read. Parar then ends
// the loop, so lines after this record are never read.
void RegistroFinal(TImportacao& Imp) {
    Imp.Log(QStringLiteral("Sumário Final!"));
    Imp.Log(QStringLiteral("Quantidade de Registros: ") + Imp.Campo(2, 5).toString());
    Imp.Log(QStringLiteral("Quantidade de KOVA - Regime Normal: ") + Imp.Campo(7, 5).toString());
    Imp.Log(QStringLiteral("Quantidade de KOVA - Regime Estimativa: ") + Imp.Campo(12, 5).toString());
    Imp.Log(QStringLiteral("Quantidade de KOVA - Produtor Rural: ") + Imp.Campo(17, 5).toString());
    Imp.Parar = true;
}
