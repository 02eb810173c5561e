/*
 * Reads a fixed-column load file line by line and stores its records, choosing a handler for each
 * line by its record letter. Executa wraps the whole run in one transaction and le is the main
 * loop; a handler receives the TImportacao, takes its columns from Linha and may read further
 * lines itself. Handlers steer the loop through two shared flags: LerProxima set to false hands
 * the line already in Linha back for dispatch, and Parar ends the reading. Rule refusals and
 * conversion failures are logged or flagged and the import goes on, while other exceptions end it
 * with the earlier records kept.
 */
#include "UImportacao.h"

#include "Banco.h"
#include "Formatos.h"
#include "UComandLinhas.h"
#include "UComandPrazos.h"
#include "UComandUtil.h"
#include "UDMImport.h"
#include "UExpurgo.h"
#include "UImportacaoCafe.h"
#include "UImportacaoEspeciais.h"
#include "UKOVAUtils.h"

#include <QDate>
#include <QSet>

namespace {

// The whole first line is compared with this text, including the leading 1, which is its record
// letter.
const QString CabecalhoCarga = QStringLiteral("1Arquivo de carga KOVA");

// Checks the progress every this many records; the clock is read only then.
constexpr int IntervaloProgressoMs = 100;

// An integer field that may be left blank: blank is empty, anything else must read.
QVariant inteiroOuVazio(QStringView texto) {
    // The typed null keeps a blank field distinct from a real 0. Text that is neither blank nor a
    // number makes LeInteiroCarga throw, which fails the record.
    if (texto.trimmed().isEmpty()) return QVariant(QMetaType(QMetaType::Int));
    return LeInteiroCarga(texto);
}

// Builds the reference in the form used as a key by the document tables: month 3 of 2015 gives
// "03/2015".
QString referenciaMMAAAA(int mes, int ano) {
    return QStringLiteral("%1/%2").arg(mes, 2, 10, QLatin1Char('0')).arg(ano, 4, 10, QLatin1Char('0'));
}

} // namespace

// The table is built on the first call and returned by reference, so all callers share it. The
// letters 3, 4 and 5 are absent because RegistroRegimeNormal reads those lines itself; one that
// reaches le on its own is logged as ignored.
QHash<QChar, TTratadorCarga>& TratadoresCarga() {
    static QHash<QChar, TTratadorCarga> tratadores{
        {QLatin1Char('1'), RegistroCabecalhoCarga},
        {QLatin1Char('2'), RegistroRegimeNormal},
        {QLatin1Char('6'), RegistroDS},
        {QLatin1Char('O'), RegistroProdutor},
        {QLatin1Char('D'), RegistroFinal},
    };
    return tratadores;
}

// These letters are honoured inside a Regime Normal document and nowhere else. A new letter must
// be added here and in ehLetraEspecial, since RegistroRegimeNormal demands both; O and D stay out
// because they are records of the main table.
QHash<QChar, TTratadorCarga>& TratadoresEspeciais() {
    static QHash<QChar, TTratadorCarga> tratadores{
        {QLatin1Char('A'), RegistroCafe},
        {QLatin1Char('F'), RegistroCreditoAcumulado},
        {QLatin1Char('G'), RegistroCreditoAcumuladoItem},
        {QLatin1Char('H'), RegistroDetalheMunicipio},
        {QLatin1Char('I'), RegistroDetalheMunicipio},
        {QLatin1Char('J'), RegistroDetalheMunicipio},
        {QLatin1Char('K'), RegistroMudancaMunicipio},
        {QLatin1Char('L'), RegistroDetalheMunicipio},
        {QLatin1Char('M'), RegistroGIICMS},
        {QLatin1Char('N'), RegistroEstoque},
        {QLatin1Char('P'), RegistroMapaCombustivel},
        {QLatin1Char('Q'), RegistroMapaCombustivel},
        {QLatin1Char('R'), RegistroMapaCombustivel},
        {QLatin1Char('S'), RegistroMapaCombustivel},
        {QLatin1Char('T'), RegistroMapaCombustivel},
        {QLatin1Char('U'), RegistroMapaCombustivel},
    };
    return tratadores;
}

TImportacao::TImportacao(QIODevice& Arquivo, TDMImport& Modulo, TLog Log, TProgresso Progresso)
    : DM(Modulo), m_leitor(Arquivo), m_log(std::move(Log)), m_progresso(std::move(Progresso)),
      m_tratadores(TratadoresCarga()), m_especiais(TratadoresEspeciais()) {}

void TImportacao::Executa() {
    // The transactions opened later for single records nest inside this one, so undoing one of
    // them leaves the records before it intact.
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
    // Forced, because the time limit could otherwise swallow the last report.
    avisaProgresso(true);
}

bool TImportacao::LeLinha() {
    if (!m_leitor.Le(Linha)) return false;
    // Lines are counted after a successful read, so a message logged at the end of the file
    // carries the number of the last line that exists.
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
    // Reports are at least 100 ms apart: a call 40 ms after the last report returns here, one at
    // 100 ms goes through and restarts the clock. An invalid clock means that nothing has been
    // reported yet in this pass.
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
        // When a handler has left LerProxima false, no line is read and the one in Linha is
        // dispatched. For example, a second "2" that ends the document before it is found by
        // RegistroRegimeNormal and processed here on the next pass.
        if (LerProxima && !LeLinha()) break;
        // Reset before the dispatch, so that one request to keep a line serves one pass; otherwise
        // the same line would be handled forever.
        LerProxima = true;
        // Only the record letter decides whether the file is read at all; a wrong text after the
        // "1" is logged by RegistroCabecalhoCarga and the reading continues.
        if (NumLinha == 1 && (Linha.isEmpty() || LetraRegistro() != QLatin1Char('1'))) {
            Log(QStringLiteral("Formato de arquivo inválido!"));
            break;
        }
        if (Linha.isEmpty()) {
            Log(NumeroLinha() + QStringLiteral(" Linha Vazia"));
            continue;
        }
        // value() gives an empty handler for a letter that is not in the table, and the line is
        // then logged as ignored.
        const TTratadorCarga tratador = m_tratadores.value(LetraRegistro());
        if (tratador)
            tratador(*this);
        else
            Log(NumeroLinha() + QStringLiteral(" Linha Ignorada"));
    }
}

// A contributor whose TPDOC is null still counts as registered: a null QVariant can be valid, and
// validity is what is tested.
bool TImportacao::ContribuinteCadastrado(const QString& Registro) {
    return TipoDocumento(Registro).isValid();
}

QVariant TImportacao::TipoDocumento(const QString& Registro) {
    auto it = m_contribuintes.constFind(Registro);
    // The answer is cached even when the contributor is not found, so many records of one
    // contributor cost a single query. In return, a change to the table during the import is not
    // noticed.
    if (it == m_contribuintes.cend())
        it = m_contribuintes.insert(Registro, DM.t_Contr.valor(QStringLiteral("TPDOC"), {Registro}));
    return *it;
}

bool TImportacao::MesAnoValidos(int Mes, int Ano) {
    // This rejects impossible months and years below 1990. A reference such as 05/1990 passes here
    // and is left for DentroDaJanela to judge.
    return MesExiste(Mes) && Ano >= 1990;
}

bool TImportacao::DentroDaJanela(int Mes, int Ano) {
    // The sign says on which side of the accepted months the reference falls, and 0 means inside.
    // A refusal writes no log line: it sets a flag that stays set for the rest of the run, and the
    // window reads it after the import.
    const int posicao = PosicaoNosMesesAceitos(Ano, Mes);
    if (posicao < 0) {
        AnteriorA2006 = true;
        return false;
    }
    if (posicao > 0) {
        PosteriorA2019 = true;
        return false;
    }
    return true;
}

bool TImportacao::EmRegistro(const std::function<void()>& Trabalho) {
    // The nested transaction confines a conversion failure to this record: its writes are undone,
    // the reason is logged and the import goes on. Any other exception passes through and ends the
    // import.
    Transacao t(DM.banco());
    try {
        Trabalho();
    } catch (const ErroConversao& e) {
        t.desfaz();
        Log(NumeroLinha() + QLatin1Char(' ') + e.mensagem());
        return false;
    }
    t.confirma();
    // True says that no conversion failed, not that something was stored: a handler that refuses a
    // record by a rule simply returns from its lambda and ends up here too.
    return true;
}

void RegistroCabecalhoCarga(TImportacao& Imp) {
    // Logged without setting Parar, so a file with a different description is still imported.
    if (Imp.Linha != CabecalhoCarga)
        Imp.Log(QStringLiteral("Formato do arquivo inválido! Descrição do registro inicial inválida."));
}

void RegistroDS(TImportacao& Imp) {
    // No DS document is ever created: the checks only decide what the log says.
    Imp.EmRegistro([&] {
        const QString inscricao = FormataInscricaoCarga(Imp.Campo(2, 9));
        const QVariant tipo = Imp.TipoDocumento(inscricao);
        if (!tipo.isValid()) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao +
                    QStringLiteral(" ainda não esta cadastrado no sistema"));
            return;
        }
        // A registered contributor with a null TPDOC is refused here as well, since it does not
        // state the required kind 1.
        if (tipo.isNull() || tipo.toInt() != 1) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao + QStringLiteral(" não declara DS"));
            return;
        }
        // Year first, as the VRTE table is keyed: month "03" in columns 11 and 12 and year "2001"
        // in columns 13 to 16 give "200103". The raw text is looked up before it is read as
        // numbers.
        const QString anoMes = Imp.Campo(13, 4).toString() + Imp.Campo(11, 2).toString();
        if (!ValorVrte(Imp.DM.t_Ufir.valor(QStringLiteral("VLUFIR"), {anoMes}))) {
            Imp.Log(QStringLiteral("VRTE não Cadastrada - ") + anoMes);
            return;
        }
        const int mes = LeInteiroCarga(Imp.Campo(11, 2));
        const int ano = LeInteiroCarga(Imp.Campo(13, 4));
        if (!TImportacao::MesAnoValidos(mes, ano)) {
            Imp.Log(QStringLiteral("Referencia Invalida - ") + anoMes);
            return;
        }
        // Comparing month counts avoids separate tests on year and month: 12/2001 is below the
        // limit and goes on, 01/2002 is refused.
        if (ContaMeses(ano, mes) >= ContaMeses(2002, 1)) {
            Imp.Log(QStringLiteral("A partir da Referência 01/2002 os contribuintes que"));
            Imp.Log(QStringLiteral("entregavam DS MEE EPPE passarão a entregar DS."));
            return;
        }
        // Called for the flag it may set; the result does not matter because nothing follows.
        Imp.DentroDaJanela(mes, ano);
    });
}

void RegistroProdutor(TImportacao& Imp) {
    Imp.EmRegistro([&] {
        TDMImport& dm = Imp.DM;
        const QString inscricao = FormataInscricaoProdutorCarga(Imp.Campo(2, 9));
        if (!Imp.ContribuinteCadastrado(inscricao)) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao +
                    QStringLiteral(" ainda não está cadastrado no sistema"));
            return;
        }
        // The texts are kept next to the numbers so that a refusal can show the reference exactly
        // as the file has it.
        const QString mesTexto = Imp.Campo(11, 2).toString();
        const QString anoTexto = Imp.Campo(13, 4).toString();
        const int mes = LeInteiroCarga(mesTexto);
        const int ano = LeInteiroCarga(anoTexto);
        if (!TImportacao::MesAnoValidos(mes, ano)) {
            Imp.Log(QStringLiteral("Referência Inválida - ") + mesTexto + QLatin1Char('/') + anoTexto);
            return;
        }
        if (!Imp.DentroDaJanela(mes, ano)) return;
        const QString referencia = referenciaMMAAAA(mes, ano);
        // Spaces are removed before the lookup, and the same value is stored below, so the
        // duplicate test and the stored key agree.
        const QString nota = RemoveEspacos(Imp.Campo(17, 7).toString());
        if (dm.t_PRODUTORRURAL.existe({inscricao, referencia, nota})) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao +
                    QStringLiteral(" já declarou Produtor Rural na referência ") + referencia +
                    QStringLiteral(" para a nota número ") + nota);
            return;
        }
        const QStringView local = Imp.Campo(41, 5);
        const QVariant sigla = TextoCarga(local);
        // A blank place is refused without a query; the null test has to come first.
        if (sigla.isNull() || !dm.t_Local.existe({sigla})) {
            Imp.Log(QStringLiteral("Código de UF ou Munícipo inválido: ") + local.toString());
            return;
        }
        QDate emissao;
        // The inner catch replaces the reader's own message with a fixed one, and EmRegistro then
        // logs it with the line number. Columns 24 to 31 holding "31122015" are read as
        // "31/12/2015" and stored as "2015-12-31".
        try {
            emissao =
                LeDataCarga(Imp.Campo(24, 2).toString() + QLatin1Char('/') + Imp.Campo(26, 2).toString() +
                            QLatin1Char('/') + Imp.Campo(28, 4).toString());
        } catch (const ErroConversao&) {
            throw ErroConversao(QStringLiteral("Data Inválida."));
        }
        // The values are matched to the ten column names below by position, so both lists must
        // change together. All fields are converted before the insert, so one that does not read
        // leaves no row.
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

// The totals are copied from the file's own text and are not compared with what was imported.
// Parar then ends the main loop, so lines after this record are not read.
void RegistroFinal(TImportacao& Imp) {
    Imp.Log(QStringLiteral("Sumário Final!"));
    Imp.Log(QStringLiteral("Quantidade de Registros: ") + Imp.Campo(2, 5).toString());
    Imp.Log(QStringLiteral("Quantidade de KOVA - Regime Normal: ") + Imp.Campo(7, 5).toString());
    Imp.Log(QStringLiteral("Quantidade de KOVA - Regime Estimativa: ") + Imp.Campo(12, 5).toString());
    Imp.Log(QStringLiteral("Quantidade de KOVA - Produtor Rural: ") + Imp.Campo(17, 5).toString());
    Imp.Parar = true;
}

bool TImportacao::LeSubRegistro(QChar Letra) {
    // The end of the file is the one failure here that stops the whole import, as there is nothing
    // left to read.
    if (!LeLinha()) {
        Log(NumeroLinha() + QStringLiteral(": Registro Incompleto. DIA-ICMS Cancelada."));
        Parar = true;
        return false;
    }
    // An empty line cancels the document too, but it is used up: the main loop continues with the
    // line after it.
    if (Linha.isEmpty()) {
        Log(NumeroLinha() + QStringLiteral(": Linha Vazia. DIA-ICMS Cancelada."));
        return false;
    }
    if (LetraRegistro() != Letra) {
        Log(NumeroLinha() + QStringLiteral(": Registro Incompleto. DIA-ICMS Cancelada."));
        // The unexpected line may begin another record, so it is kept for le to dispatch. In "2",
        // "3", "2" the first document is cancelled and the second "2" is still processed.
        LerProxima = false;
        return false;
    }
    return true;
}

namespace {

// A field of a Regime Normal record: its column, width and whether it is a text.
struct CampoRegistro {
    const char* nome;
    // Columns count from 1, and column 1 is the record letter.
    int coluna;
    int largura;
    bool texto;
    // For the other kinds the field is left out of the insert altogether, rather than written as
    // zero.
    bool soTipo0; // filled only for kind "0"
};

// Record "2": quadros A and B, then the document's kind in its last column. The
// kind may be missing, as a blank kind is when a writer trims trailing blanks; the
// column before it ends the last amount, which a complete record always holds.
constexpr int ColunaTipoRegistro2 = 388;
// This gives 387, which agrees with the table below: the last amount starts at column 377 and is
// 11 wide, so it ends at 377 + 11 - 1 = 387. A line of 387 characters is accepted and one of 386
// is refused.
constexpr int UltimaColunaValoresRegistro2 = ColunaTipoRegistro2 - 1;
// The fields follow each other without gaps: 18 + 11 = 29, 29 + 11 = 40, and so on up to the
// kind's column. Changing one width therefore shifts all the columns after it.
constexpr CampoRegistro CamposRegistro2[] = {
    {"VLDEBPER", 18, 11, false, true},     {"VLDEBOUT", 29, 11, false, true},
    {"VLESTCRED", 40, 11, false, true},    {"DSOUTROS04", 51, 30, true, true},
    {"VLOUTROS04", 81, 11, false, true},   {"VLCREDPER", 92, 11, false, true},
    {"VLCREDOUT", 103, 11, false, true},   {"VLESTDEB", 114, 11, false, true},
    {"VLDEDUC", 125, 11, false, true},     {"DSOUTROS10", 136, 30, true, false},
    {"VLOUTROS10", 166, 11, false, false}, {"VLSALDCRED", 177, 11, false, true},
    {"VLICMSREC", 188, 11, false, true},   {"VLMESSEG", 199, 11, false, true},
    {"VLICMSDIF", 210, 11, false, false},  {"VLICMSSUB", 221, 11, false, false},
    {"VLICMSFUND", 232, 11, false, true},  {"VLOUTROS19", 243, 11, false, true},
    {"VLOUTROS20", 254, 11, false, true},  {"DSOUTROS21", 265, 30, true, false},
    {"VLOUTROS21", 295, 11, false, false}, {"DSOUTROS22", 306, 30, true, false},
    {"VLOUTROS22", 336, 11, false, false}, {"DSOUTROS23", 347, 30, true, false},
    {"VLOUTROS23", 377, 11, false, false},
};

// Record "3": quadro C. The texts of items 36 to 39 (columns 183, 224, 265 and 306)
// are not read.
constexpr CampoRegistro CamposRegistro3[] = {
    {"VLAGUA", 2, 11, false, false},       {"VLENERG", 13, 11, false, false},
    {"VLTELEF", 24, 11, false, false},     {"VLALUG", 35, 11, false, false},
    {"VLRETIRADA", 46, 11, false, false},  {"VLTRIBFED", 57, 11, false, false},
    {"VLCONTPREV", 68, 11, false, false},  {"VLTRIBMUN", 79, 11, false, false},
    {"VLBRUFOLHA", 90, 11, false, false},  {"DSOUTROS34", 101, 30, true, false},
    {"VLOUTROS34", 131, 11, false, false}, {"DSOUTROS35", 142, 30, true, false},
    {"VLOUTROS35", 172, 11, false, false}, {"VLOUTROS36", 213, 11, false, false},
    {"VLOUTROS37", 254, 11, false, false}, {"VLOUTROS38", 295, 11, false, false},
    {"VLOUTROS39", 336, 11, false, false},
};

// The same list serves the update and the insert of the flags, and its size decides how many "N"
// values are produced.
const QStringList& camposInfEsp() {
    static const QStringList campos{QStringLiteral("STMUDAMUNI"), QStringLiteral("STVLADICIO"),
                                    QStringLiteral("STGIICMS"),   QStringLiteral("STMOVCACRU"),
                                    QStringLiteral("STESTOQUE"),  QStringLiteral("STOPCREGAP"),
                                    QStringLiteral("STCREDACUM"), QStringLiteral("STMRESC")};
    return campos;
}

const QStringList& camposLinha() {
    // The order is that of the values given to the insert of a "5" record, which are matched by
    // position.
    static const QStringList campos{QStringLiteral("CDINSCEST"), QStringLiteral("DTREF"),
                                    QStringLiteral("NRLINHA"),   QStringLiteral("VLCONTABIL"),
                                    QStringLiteral("VLBASE"),    QStringLiteral("VLIMPOSTO"),
                                    QStringLiteral("VLISENTOS"), QStringLiteral("VLOUTROS")};
    return campos;
}

// The header being filled; it is written once, complete, when "4" has been read.
struct Cabecalho {
    // Two parallel lists: name i belongs to value i. Adding through poe keeps them the same
    // length.
    QStringList campos;
    QVariantList valores;
    void poe(const QString& campo, const QVariant& valor) {
        campos << campo;
        valores << valor;
    }
    void le(const TImportacao& imp, const CampoRegistro& c) {
        const QStringView texto = imp.Campo(c.coluna, c.largura);
        // The conversion runs before poe is entered, so a field that does not read throws without
        // leaving a name that has no value.
        poe(QString::fromLatin1(c.nome), c.texto ? TextoCarga(texto) : QVariant(LeValorCarga(texto)));
    }
    double valor(const QString& campo) const {
        const qsizetype i = campos.indexOf(campo);
        // A field that was never added, or is null, counts as zero, so callers can use it in sums
        // directly.
        return i < 0 || valores[i].isNull() ? 0.0 : valores[i].toDouble();
    }
};

bool ehLetraEspecial(QChar c) {
    const char16_t u = c.unicode();
    return u == u'A' || (u >= u'F' && u <= u'N') || (u >= u'P' && u <= u'U');
}

// A refusal of the rules of a computation (no line definitions, no VRTE) lets the
// import go on; a database failure does not.
template <typename F> void recusaRegistrada(TImportacao& imp, F&& trabalho) {
    // The work has a savepoint of its own: when it is refused, its partial changes go while the
    // document stored before it remains.
    Transacao t(imp.DM.banco());
    try {
        trabalho();
    } catch (const ErroBanco&) {
        // Handlers are tried in order, so a database failure leaves from here before the ErroRegra
        // handler could log it and let the import continue.
        throw;
    } catch (const ErroRegra& e) {
        t.desfaz();
        imp.Log(imp.NumeroLinha() + QLatin1Char(' ') + e.mensagem());
        return;
    }
    t.confirma();
}

} // namespace

// Handles a complete document, not just one line: it reads the "3" and "4" that must follow, then
// stores the header, then takes any number of "5" lines and special records. The first line that
// belongs to none of these is handed back to le. When it returns early after record "2", the
// document's remaining lines reach le, which has no handler for them and logs them as ignored.
void RegistroRegimeNormal(TImportacao& Imp) {
    TDMImport& dm = Imp.DM;
    const QString mesTexto = Imp.Campo(11, 2).toString();
    const QString anoTexto = Imp.Campo(13, 4).toString();
    QString inscricao, referencia;
    Cabecalho cab;
    // Kind 1 is the default: a blank or unknown kind in the last column is treated as 1, while 0,
    // 2 and 3 are taken as written.
    int tipo = 1;
    // Steps up to the sub-records; a conversion failure discards the header (never
    // written) and keeps the INFESP row.
    try {
        // A record cut before its last amount does not read: it would be judged for
        // what it does not say. A missing kind alone is a blank kind: whoever trims
        // trailing blanks writes every blank-kind record one column short.
        if (Imp.Linha.size() < UltimaColunaValoresRegistro2)
            throw ErroConversao(QStringLiteral("Registro incompleto: a linha termina na coluna %1 e o "
                                               "registro 2 vai até a coluna %2, a do seu último valor.")
                                    .arg(Imp.Linha.size())
                                    .arg(UltimaColunaValoresRegistro2));
        inscricao = FormataInscricaoCarga(Imp.Campo(2, 9));
        const QVariant tpdoc = Imp.TipoDocumento(inscricao);
        if (!tpdoc.isValid()) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao +
                    QStringLiteral(" ainda não está cadastrado no sistema"));
            return;
        }
        // Plain text comparison works because the year comes first and the widths are fixed:
        // "200112" sorts before "200201". A null TPDOC converts to 0 and so passes this test.
        if (anoTexto + mesTexto < QLatin1String("200201") && tpdoc.toInt() != 0) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao + QStringLiteral(" não declara DIA-ICMS"));
            return;
        }
        const int mes = LeInteiroCarga(mesTexto);
        const int ano = LeInteiroCarga(anoTexto);
        if (!TImportacao::MesAnoValidos(mes, ano)) {
            Imp.Log(QStringLiteral("Referencia Invalida - ") + mesTexto + QLatin1Char('/') + anoTexto);
            return;
        }
        if (!Imp.DentroDaJanela(mes, ano)) return;
        referencia = referenciaMMAAAA(mes, ano);
        const QString anoMes =
            QStringLiteral("%1%2").arg(ano, 4, 10, QLatin1Char('0')).arg(mes, 2, 10, QLatin1Char('0'));
        // The two tables write the same month differently: March 2015 is "03/2015" in one and
        // "201503" in the other. A document in either one refuses the record.
        if (dm.t_DIA.existe({inscricao, referencia}) || dm.t_DS.existe({inscricao, anoMes})) {
            Imp.Log(QStringLiteral("O contribuinte ") + inscricao +
                    QStringLiteral(" já possui documento na referencia ") + referencia);
            return;
        }
        const QString textoTipo = RemoveEspacos(Imp.Campo(ColunaTipoRegistro2, 1).toString());
        // Remembered separately because tipo becomes 1 for a blank kind, and the regime option
        // below must still tell a blank from a written 1.
        const bool tipoEmBranco = textoTipo.isEmpty();
        if (textoTipo == QLatin1String("0") || textoTipo == QLatin1String("2") ||
            textoTipo == QLatin1String("3"))
            tipo = textoTipo.toInt();
        // The record is read whole before it is judged; a field that does not read is
        // reported as such (after the flags, as always), not as a purge refusal.
        QString falhaLeitura;
        // A failure is held back instead of leaving at once, because the flag row has to be
        // written before the record is given up.
        try {
            cab.poe(QStringLiteral("DIATIPO"), tipo);
            cab.poe(QStringLiteral("CDINSCEST"), inscricao);
            cab.poe(QStringLiteral("DTREF"), referencia);
            // The stored value is one less than the digit in the file: "1" in column 17 becomes 0.
            cab.poe(QStringLiteral("STTIPO"), LeInteiroCarga(Imp.Campo(17, 1)) - 1);
            for (const CampoRegistro& c : CamposRegistro2)
                if (!c.soTipo0 || tipo == 0) cab.le(Imp, c);
        } catch (const ErroConversao& e) {
            falhaLeitura = e.mensagem();
        }
        // A document that the next start would purge is not imported: stored, it would
        // be reported as imported and then vanish.
        const QString expurgo =
            falhaLeitura.isEmpty() ? MotivoExpurgoDocumento(inscricao, referencia, tipo) : QString();
        if (!expurgo.isEmpty()) {
            Imp.Log(expurgo);
            return;
        }
        // The special handlers called at the end take Imp and nothing else, so the key of the
        // accepted document is placed there before they run.
        Imp.Inscricao = inscricao;
        Imp.Referencia = referencia;

        // The special-section flags, all "N", written at once: they stay even when the
        // header is discarded later.
        QVariantList nao;
        for (int i = 0; i < camposInfEsp().size(); ++i)
            nao << QStringLiteral("N");
        // The row may exist without a document, since an earlier import can have written the flags
        // and then discarded the header.
        if (dm.t_InfEsp.existe({inscricao, referencia}))
            dm.t_InfEsp.atualiza(camposInfEsp(), nao, {inscricao, referencia});
        else
            dm.t_InfEsp.insere(QStringList{QStringLiteral("NRINSCEST"), QStringLiteral("DTREF")} +
                                   camposInfEsp(),
                               QVariantList{inscricao, referencia} + nao);
        // Now that the flags are written, the held failure is thrown; the catch below logs it and
        // returns before the header is stored.
        if (!falhaLeitura.isEmpty()) throw ErroConversao(falhaLeitura);

        // The option of regime follows the header's IC_CAMPO49, which the import never
        // fills, unless the kind was left blank.
        if (!tipoEmBranco)
            dm.t_InfEsp.atualiza({QStringLiteral("STOPCREGAP")}, {QVariant(QMetaType(QMetaType::QString))},
                                 {inscricao, referencia});

        // Returning here or after the next check leaves the header unwritten; LeSubRegistro has
        // already logged the reason and decided whether the current line is kept.
        if (!Imp.LeSubRegistro(QLatin1Char('3'))) return;
        // Read straight into the same header as record "2", so both records end up in one inserted
        // row.
        for (const CampoRegistro& c : CamposRegistro3)
            cab.le(Imp, c);
        if (!Imp.LeSubRegistro(QLatin1Char('4'))) return;
        // Eight groups of code, date and amount, 4 + 8 + 11 = 23 columns each. For k = 0 they
        // start at columns 2, 6 and 14 and fill the fields ending in 40; for k = 7 they start at
        // 163, 167 and 175 and fill those ending in 47.
        for (int k = 0; k < 8; ++k) {
            const QString n = QString::number(40 + k);
            const QStringView codigo = Imp.Campo(2 + 23 * k, 4);
            const QStringView data = Imp.Campo(6 + 23 * k, 8);
            // A code of zeros, like a date of zeros below, means that the item is not used and is
            // stored as null.
            cab.poe(QStringLiteral("CDVENC") + n, codigo == QLatin1String("0000")
                                                      ? QVariant(QMetaType(QMetaType::QString))
                                                      : TextoCarga(codigo));
            cab.poe(QStringLiteral("DTVENC") + n,
                    data == QLatin1String("00000000")
                        ? QVariant(QMetaType(QMetaType::QString))
                        : QVariant(LeDataCarga(FormataDataDigitos(data)).toString(Qt::ISODate)));
            cab.poe(QStringLiteral("VLVENC") + n, LeValorCarga(Imp.Campo(14 + 23 * k, 11)));
        }
    } catch (const ErroConversao& e) {
        // The number logged is that of the line being read when the conversion failed, which may
        // be a "3" or a "4" rather than the "2" that began the document.
        Imp.Log(Imp.NumeroLinha() + QLatin1Char(' ') + e.mensagem());
        return;
    }
    // From here on the document stays, whatever follows.
    dm.t_DIA.insere(cab.campos, cab.valores);

    // Summary lines.
    const QDate primeiroDia = CalculaInicioReferencia(referencia);
    // The line definitions depend on the reference, so the query is closed, given its dates and
    // opened again for each document. Both dates are the same day.
    dm.q_defscfop.fecha();
    dm.q_defscfop.datai = primeiroDia;
    dm.q_defscfop.dataf = primeiroDia;
    dm.q_defscfop.abre();
    QSet<QString> linhas; // the document's lines stored
    {
        // Lines already stored under this key are loaded first, so that a "5" repeating one of
        // them is caught in memory instead of at the insert.
        TConsultaImport& q = dm.t_DIA2.consulta(
            QStringLiteral("SELECT NRLINHA FROM SITDIA2 WHERE CDINSCEST = ? AND DTREF = ?"),
            {inscricao, referencia});
        while (q.next())
            linhas.insert(q.value(0).toString());
    }
    // At the end of the file this loop finishes with LerProxima still true, so the special-record
    // loop tries to read, gets nothing and ends as well.
    while (Imp.TemLinhas()) {
        Imp.LeLinha();
        if (Imp.Linha.isEmpty()) {
            Imp.Log(Imp.NumeroLinha() + QStringLiteral(": Linha Vazia"));
            continue;
        }
        if (Imp.LetraRegistro() != QLatin1Char('5')) {
            // The line stays in Linha for the special-record loop below, which looks at it before
            // reading another.
            Imp.LerProxima = false;
            break;
        }
        // The catch is inside the loop, so a "5" that does not read costs that line alone and the
        // document keeps the others.
        try {
            const QString nrLinha = dm.q_defscfop.ObtemCampoPorCodigo(LeInteiroCarga(Imp.Campo(2, 4)));
            if (nrLinha.isEmpty()) {
                Imp.Log(Imp.NumeroLinha() + QStringLiteral(": Código de Resumo de Operações Inválido"));
                continue;
            }
            // The test is on the line number, not on the code in the file: when two codes lead to
            // the same line, the first is kept and the second is logged, not added.
            if (linhas.contains(nrLinha)) {
                Imp.Log(Imp.NumeroLinha() + QStringLiteral(": Código de Resumo de Operações Repetidos"));
                continue;
            }
            // Five amounts of 11 columns each, from column 6 to column 60. They are all converted
            // before the insert begins.
            dm.t_DIA2.insere(camposLinha(),
                             {inscricao, referencia, nrLinha, LeValorCarga(Imp.Campo(6, 11)),
                              LeValorCarga(Imp.Campo(17, 11)), LeValorCarga(Imp.Campo(28, 11)),
                              LeValorCarga(Imp.Campo(39, 11)), LeValorCarga(Imp.Campo(50, 11))});
            // Marked after the insert, so a "5" that failed to convert does not block a later one
            // for the same line.
            linhas.insert(nrLinha);
        } catch (const ErroConversao& e) {
            Imp.Log(Imp.NumeroLinha() + QLatin1Char(' ') + e.mensagem());
        }
    }

    // The lines of the reference's layout; a refusal is logged and the document stays.
    // The lines stored are known: they are handed over in line order rather than read
    // again.
    QStringList ordenadas(linhas.cbegin(), linhas.cend());
    // A QSet has no order of its own. The sort compares text, so "10" comes before "9" unless the
    // numbers have equal width.
    ordenadas.sort();
    recusaRegistrada(Imp,
                     [&] { ConverteLinhasSitdia2(inscricao, referencia, ordenadas, dm.GruposLinhas()); });

    // A micro-enterprise's estimate replaces what it declared.
    if (tipo == 1 || tipo == 2) {
        // Kinds 0 and 3 keep their declared amounts, and a blank kind comes through here because
        // it was set to 1. The calculation and all the changes share one savepoint, so a refusal
        // leaves the declared values as they were.
        recusaRegistrada(Imp, [&] {
            const double estimativa =
                Formatos::arredondaCentavos(CalculaIcmsEstimativa(inscricao, referencia, quint16(tipo)));
            // With an estimate of 250.00 and 30.00 in VLOUTROS10, 220.00 is due: VLOUTROS04
            // receives 250.00, while VLICMSREC and VLVENC40 receive 220.00. The second rounding
            // removes the fractions of a cent that a floating-point subtraction can leave.
            const double recolher =
                Formatos::arredondaCentavos(estimativa - cab.valor(QStringLiteral("VLOUTROS10")));
            // Replaced fields become null, not zero; the names and values below are again matched
            // by position.
            const QVariant vazio{QMetaType(QMetaType::Double)};
            dm.t_DIA.atualiza(
                {QStringLiteral("VLDEBPER"), QStringLiteral("VLDEBOUT"), QStringLiteral("VLESTCRED"),
                 QStringLiteral("DSOUTROS04"), QStringLiteral("VLOUTROS04"), QStringLiteral("VLCREDPER"),
                 QStringLiteral("VLCREDOUT"), QStringLiteral("VLESTDEB"), QStringLiteral("VLDEDUC"),
                 QStringLiteral("VLSALDCRED"), QStringLiteral("VLICMSREC"), QStringLiteral("VLMESSEG"),
                 QStringLiteral("VLICMSFUND"), QStringLiteral("VLOUTROS19"), QStringLiteral("VLOUTROS20"),
                 QStringLiteral("CDVENC40"), QStringLiteral("DTVENC40"), QStringLiteral("VLVENC40")},
                {vazio, vazio, vazio, QStringLiteral("ICMS Estim. Microempresa"), estimativa, vazio, vazio,
                 vazio, vazio, vazio, recolher, vazio, vazio, vazio, vazio, QStringLiteral("1333"),
                 QVariant(QMetaType(QMetaType::QString)), recolher},
                {inscricao, referencia});
            LimpaValoresEntradas(inscricao, referencia);
            LimpaValoresSaidas(inscricao, referencia);
        });
    }

    // Special records, until a line that is none of the document's.
    for (;;) {
        // On the first pass LerProxima may be false, because the line that ended the "5" loop is
        // still waiting to be examined.
        if (Imp.LerProxima && !Imp.LeLinha()) break;
        // Reset before the handler is called, so that a handler which reads ahead can hand its
        // last line back to this loop.
        Imp.LerProxima = true;
        if (Imp.Linha.isEmpty()) {
            Imp.Log(Imp.NumeroLinha() + QStringLiteral(": Linha Vazia"));
            continue;
        }
        const QChar letra = Imp.LetraRegistro();
        const TTratadorCarga tratador =
            ehLetraEspecial(letra) ? Imp.TratadorEspecial(letra) : TTratadorCarga();
        if (!tratador) {
            // The line belongs to another record, so it goes back to le. After the "5" lines of
            // one document, the "2" of the next passes through here unread by any handler and is
            // dispatched there.
            Imp.LerProxima = false;
            break;
        }
        tratador(Imp);
        // Tested before the next read, so a handler that ends the import does not cause another
        // line to be taken.
        if (Imp.Parar) break;
    }
}
