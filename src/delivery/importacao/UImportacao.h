#pragma once

#include "ULeitorCarga.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <functional>

class QIODevice;
class TDMImport;
class TImportacao;

// A record's handler: reads what it needs from the run (the current line and the
// following ones) and writes its rows through the run's data module.
using TTratadorCarga = std::function<void(TImportacao&)>;

// The handlers of the records the reading loop dispatches ("1", "2", "6", "O", "D"),
// by letter. A run takes a copy when it is created.
QHash<QChar, TTratadorCarga>& TratadoresCarga();
// The handlers of the special records that may follow a Regime Normal document's
// summary lines, by letter. A letter without a handler ends the document.
QHash<QChar, TTratadorCarga>& TratadoresEspeciais();

// One import of a load file: the reading loop, the state the record handlers share
// and the rules they have in common. Every message is one line handed to Log.
class TImportacao {
public:
    using TLog = std::function<void(const QString&)>;
    // Bytes read and the file's size; called every few tenths of a second and at the end.
    using TProgresso = std::function<void(qint64 Lidos, qint64 Total)>;

    TImportacao(QIODevice& Arquivo, TDMImport& DM, TLog Log, TProgresso Progresso = {});

    // Reads the whole file inside one transaction (each record in a savepoint of its
    // own). The transaction is committed at the end, and also when a failure escapes
    // a record, which is then raised again: what was stored before it stays.
    void Executa();

    TDMImport& DM;

    // The current line, its number in the file (from 1) and whether the next pass
    // must read a new line (false when a record's own reading has read a line it
    // hands back for dispatch).
    QString Linha;
    int NumLinha = 0;
    bool LerProxima = true;
    // Set by a record to end the reading (the trailer, a document cut by the end of
    // the file).
    bool Parar = false;
    // The current document.
    QString Inscricao;
    QString Referencia;
    // A document with a reference before 01/2006, or from 01/2019 on, was met.
    bool AnteriorA2006 = false;
    bool PosteriorA2019 = false;

    // Reads the next line into Linha and counts it; false at the end of the file.
    bool LeLinha();
    // True while the file has a line left.
    bool TemLinhas();
    // The field of the current line (CampoCarga).
    QStringView Campo(int Coluna, int Largura) const { return CampoCarga(Linha, Coluna, Largura); }
    // The record letter in column 1 of the current line; a null character when the
    // line is empty.
    QChar LetraRegistro() const {
        const QStringView c = Campo(1, 1);
        return c.isEmpty() ? QChar() : c.front();
    }
    // Appends one line to the log.
    void Log(const QString& Texto);
    // NumLinha in decimal, as the log lines begin.
    QString NumeroLinha() const { return QString::number(NumLinha); }

    // Rules shared by the document records.
    // The registration exists in SITCONTR.
    bool ContribuinteCadastrado(const QString& Registro);
    // The TPDOC of the registration's SITCONTR row; an invalid QVariant when there is
    // none. The import writes no taxpayer, so each registration is looked up once per
    // run.
    QVariant TipoDocumento(const QString& Registro);
    // A month 1 to 12 and a year from 1990.
    static bool MesAnoValidos(int Mes, int Ano);
    // The window of references the program takes, 01/2006 to 12/2018: a reference
    // before it or after it sets its flag and answers false.
    bool DentroDaJanela(int Mes, int Ano);
    // Runs a record's work in a savepoint. A value that does not convert (ErroConversao)
    // undoes what the work wrote, logs the line number, a blank and the message, and
    // answers false; any other failure undoes it and goes on up.
    bool EmRegistro(const std::function<void()>& Trabalho);
    // Reads the next line as the sub-record Letra of a Regime Normal header ("3", then
    // "4"). False when the header is cancelled, with its log line: at the end of the
    // file (reading stops), at an empty line (reading goes on with the next line) or at
    // a line of another letter (handed back for dispatch).
    bool LeSubRegistro(QChar Letra);
    // The handler of a special record, or none.
    TTratadorCarga TratadorEspecial(QChar Letra) const { return m_especiais.value(Letra); }

private:
    void le();
    void avisaProgresso(bool Sempre);

    TLeitorCarga m_leitor;
    TLog m_log;
    TProgresso m_progresso;
    QHash<QChar, TTratadorCarga> m_tratadores;
    QHash<QChar, TTratadorCarga> m_especiais;
    QElapsedTimer m_relogio;
    // The taxpayers looked up in this run: TPDOC, invalid when not registered.
    QHash<QString, QVariant> m_contribuintes;
};

// The handlers of the records the reading loop knows.
void RegistroCabecalhoCarga(TImportacao& Imp); // "1"
void RegistroDS(TImportacao& Imp);             // "6"
void RegistroRegimeNormal(TImportacao& Imp);   // "2", with its "3", "4", "5" and special records
void RegistroProdutor(TImportacao& Imp);       // "O"
void RegistroFinal(TImportacao& Imp);          // "D"
