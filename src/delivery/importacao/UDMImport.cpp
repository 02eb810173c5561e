/*
 * Runs the import's look-ups, inserts and updates straight on the SQLite handle of the program's
 * connection, and answers the CFOP group look-up from memory. TDMImport opens and closes all its
 * tables together; each table prepares a statement on first use, keeps it by the columns it names,
 * and sends every run through executaNativo, which binds with liga and steps once. The callers'
 * own SQL uses statements lent by ComandosGuardados and is read through TConsultaImport. Texts are
 * bound by pointer, so a buffer must stay unchanged until its statement is reset. AbreTabelas has
 * to come first: preparing on a closed table raises std::logic_error.
 */
#include "UDMImport.h"

#include "Banco.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QStringEncoder>
#include <QTime>
#include <QUuid>
#include <QVarLengthArray>

#include <sqlite3.h>

// The constructor does not set this pointer; the destructor clears it if it points to the object
// being destroyed.
TDMImport* DMImport = nullptr;

namespace {

// Null as Qt's driver takes it: a null variant, or a null text, date, time...
bool nulo(const QVariant& v) {
    // In Qt 6 a variant holding a null QString is not itself null, so the held value is asked
    // below. Without that, liga would store an empty text instead of NULL.
    if (v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(v.constData())->isNull();
    case QMetaType::QUuid:
        return static_cast<const QUuid*>(v.constData())->isNull();
    default:
        return false;
    }
}

// A value Qt's driver binds as a text: the text; a null QString for the others.
QString textoDoValor(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // A null QString tells liga to bind the value in its own SQLite type.
        return QString();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QTime:
        // Milliseconds are always written, as in "14:07:09.120".
        return v.toTime().toString(u"hh:mm:ss.zzz");
    default:
        return v.toString();
    }
}

// The failure of a statement as Qt's driver reports it: SQLite's extended code and
// message, so that duplicate keys and the texts shown read the same.
QSqlError erroSqlite(sqlite3* db, int codigo, const char* contexto) {
    // sqlite3_errmsg describes the latest failure on the connection, so this must run before
    // another call on the handle replaces it.
    return QSqlError(QCoreApplication::translate("QSQLiteResult", contexto),
                     QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::ConnectionError,
                     QString::number(codigo));
}

// A column of the current row as Qt's driver reads it.
QVariant valorColuna(sqlite3_stmt* st, int i) {
    // SQLite keeps a type per value, not per column, so the same column can give different variant
    // types from row to row. Texts and blobs are copied, since SQLite's pointers end with the next
    // step or reset.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default: // a null, read as a null text
        return QVariant(QMetaType::fromType<QString>());
    }
}

// Resets a statement when the scope ends, also when a failure leaves it.
struct Reinicia {
    sqlite3_stmt* st;
    ~Reinicia() { sqlite3_reset(st); }
};

} // namespace

TTabelaImport::Comando::~Comando() {
    sqlite3_finalize(st);
}

// "CDINSCEST;DTREF" gives two index fields; their order is the order in which callers must pass
// the values of Chave.
TTabelaImport::TTabelaImport(QString Nome, QString Indice)
    : m_nome(std::move(Nome)), m_indice(Indice.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {}

void TTabelaImport::abre(QSqlDatabase Banco) {
    // Closing first drops statements prepared on an earlier connection, so an open table can be
    // opened again.
    fecha();
    const TableDef& t = Schema::require(m_nome);
    if (m_indice.isEmpty()) m_indice = t.primaryKey;
    if (!Banco::existeTabela(Banco, t.name))
        throw ErroRegra(QStringLiteral("A tabela %1 não existe no banco de dados.").arg(t.name));
    m_sqlite = conexaoSqlite(Banco);
    if (!m_sqlite) throw ErroRegra(QStringLiteral("O banco de dados não está aberto."));
    m_nome = t.name;
    m_banco = Banco;
    // Set last: when a check above raises, the table remains closed and preparaNativo refuses it.
    m_aberta = true;
}

void TTabelaImport::fecha() {
    // Finalized before the connection closes.
    for (auto it = m_consultas.cbegin(); it != m_consultas.cend(); ++it) {
        // The reader gives its statement back before the connection's store is told to forget it.
        // Both need m_banco, which is therefore cleared only further down.
        it.value()->solta();
        ComandosGuardados::esquece(m_banco, it.key());
    }
    m_consultas.clear();
    m_existe.reset();
    m_valores.clear();
    m_insercoes.clear();
    m_ultimaInsercao.clear();
    // Borrowed from m_insercoes, whose clearing has just finalized it, so the pointer must go as
    // well.
    m_ultimaInsercaoSt = nullptr;
    m_atualizacoes.clear();
    m_banco = QSqlDatabase();
    m_sqlite = nullptr;
    m_aberta = false;
}

sqlite3_stmt* TTabelaImport::preparaNativo(const QString& sql) {
    if (!m_aberta) throw std::logic_error("import table used while closed");
    const QByteArray texto = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    // The persistent flag tells SQLite that the statement will be kept and reused many times.
    const int r = sqlite3_prepare_v3(m_sqlite, texto.constData(), int(texto.size()),
                                     SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (r != SQLITE_OK) {
        // A failed prepare leaves st null, and finalizing null does nothing, so the error read
        // next is still that of the prepare.
        sqlite3_finalize(st);
        const QSqlError e =
            erroSqlite(m_sqlite, sqlite3_extended_errcode(m_sqlite), "Unable to execute statement");
        throw ErroBanco(
            QStringLiteral("Não foi possível preparar o acesso à tabela %1.\n%2").arg(m_nome, e.text()), e);
    }
    // The caller now owns the statement and must see that it is finalized.
    return st;
}

void TTabelaImport::liga(sqlite3_stmt* st, const QVariantList& Valores, const QVariantList* Mais,
                         std::string& Textos) {
    const qsizetype n = Valores.size() + (Mais ? Mais->size() : 0);
    // A reset does not clear old bindings, so a missing value would silently reuse the one from
    // the previous run. An update of 3 columns by a key of 2 fields needs 3 + 2 = 5 values.
    if (n != sqlite3_bind_parameter_count(st))
        throw ErroInterno(
            QStringLiteral("Número de valores diferente do de parâmetros na tabela %1.").arg(m_nome));
    // Treats both lists as one: with 3 values in Valores, index 3 is the first of Mais.
    auto valor = [&](qsizetype i) -> const QVariant& {
        return i < Valores.size() ? Valores[i] : (*Mais)[i - Valores.size()];
    };
    // The texts go into one buffer first, then are bound where they lie: SQLite
    // stores UTF-8, and takes it without converting or copying.
    struct Texto {
        // Offsets are kept instead of pointers because the buffer may move while it grows. -1
        // means not a text; an empty text has a valid offset and length 0, so it is stored as
        // empty and not as NULL.
        qsizetype inicio = -1;
        qsizetype tamanho = 0;
    };
    QVarLengthArray<Texto, 32> textos(n);
    Textos.clear();
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    auto acrescenta = [&](QStringView t, Texto& destino) {
        const size_t antes = Textos.size();
        // Grows by the most the text could need, then cuts back to what was written: "AÇÃO" has 4
        // characters and ends up as 6 bytes.
        Textos.resize(antes + size_t(utf8.requiredSpace(t.size())));
        char* const inicio = Textos.data() + antes;
        char* const fim = utf8.appendToBuffer(inicio, t);
        Textos.resize(antes + size_t(fim - inicio));
        destino.inicio = qsizetype(antes);
        destino.tamanho = qsizetype(fim - inicio);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant& v = valor(i);
        if (nulo(v)) continue;
        if (v.typeId() == QMetaType::QString)
            acrescenta(*static_cast<const QString*>(v.constData()), textos[i]);
        else if (const QString t = textoDoValor(v); !t.isNull())
            acrescenta(t, textos[i]);
    }
    // Binding starts only after every text is in the buffer, when its address no longer changes.
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant& v = valor(i);
        // SQLite numbers its parameters from 1.
        const int p = int(i) + 1;
        int r = SQLITE_OK;
        if (nulo(v)) {
            r = sqlite3_bind_null(st, p);
        } else if (textos[i].inicio >= 0) {
            r = sqlite3_bind_text(st, p, Textos.data() + textos[i].inicio, int(textos[i].tamanho),
                                  SQLITE_STATIC);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const QByteArray* b = static_cast<const QByteArray*>(v.constData());
                r = sqlite3_bind_blob(st, p, b->constData(), int(b->size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                r = sqlite3_bind_int(st, p, v.toInt());
                break;
            case QMetaType::Double:
                r = sqlite3_bind_double(st, p, v.toDouble());
                break;
            // An unsigned value goes as 64 bits, so 3000000000 does not turn negative.
            default: // UInt, LongLong
                r = sqlite3_bind_int64(st, p, v.toLongLong());
                break;
            }
        }
        if (r != SQLITE_OK) {
            const QSqlError e = erroSqlite(m_sqlite, r, "Unable to bind parameters");
            throw ErroBanco(QStringLiteral("Não foi possível gravar na tabela %1.\n%2").arg(m_nome, e.text()),
                            e);
        }
    }
}

bool TTabelaImport::executaNativo(sqlite3_stmt* st, const QVariantList& Valores, bool Gravacao,
                                  std::string& Textos, const QVariantList* Mais) {
    try {
        liga(st, Valores, Mais, Textos);
    } catch (...) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so it is
        // left ready for the next run.
        sqlite3_reset(st);
        throw;
    }
    // For a plain insert or update this single step does the whole work and ends in SQLITE_DONE,
    // hence false.
    const int r = sqlite3_step(st);
    if (r == SQLITE_ROW) return true;
    if (r == SQLITE_DONE) return false;
    falhaNativa(st, Gravacao);
}

void TTabelaImport::falhaNativa(sqlite3_stmt* st, bool Gravacao) {
    // The error is captured before the reset, while the connection still holds it.
    const QSqlError e = erroSqlite(m_sqlite, sqlite3_extended_errcode(m_sqlite), "Unable to fetch row");
    sqlite3_reset(st);
    throw ErroBanco((Gravacao ? QStringLiteral("Não foi possível gravar na tabela %1.\n%2")
                              : QStringLiteral("Não foi possível ler a tabela %1.\n%2"))
                        .arg(m_nome, e.text()),
                    e);
}

// For "CDINSCEST;DTREF" this gives "CDINSCEST" = ? AND "DTREF" = ?. A null key value matches no
// row, because in SQL a comparison with NULL is never true.
QString TTabelaImport::condicaoChave() const {
    QStringList partes;
    for (const QString& c : m_indice)
        partes << QStringLiteral("\"%1\" = ?").arg(c);
    return partes.join(QStringLiteral(" AND "));
}

bool TTabelaImport::existe(const QVariantList& Chave) {
    if (!m_existe) {
        auto c = std::make_unique<Comando>();
        c->st = preparaNativo(
            QStringLiteral("SELECT 1 FROM \"%1\" WHERE %2 LIMIT 1").arg(m_nome, condicaoChave()));
        m_existe = std::move(c);
    }
    sqlite3_stmt* st = m_existe->st;
    // Ends the look-up on every way out, which also frees m_textos for the table's next statement.
    const Reinicia r{st};
    return executaNativo(st, Chave, false, m_textos);
}

QVariant TTabelaImport::valor(const QString& Campo, const QVariantList& Chave) {
    auto it = m_valores.constFind(Campo);
    if (it == m_valores.cend()) {
        auto c = std::make_shared<Comando>();
        c->st = preparaNativo(
            QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE %3 LIMIT 1").arg(Campo, m_nome, condicaoChave()));
        // Stored only after the prepare succeeded, so a failure leaves no entry without a
        // statement.
        it = m_valores.insert(Campo, std::move(c));
    }
    sqlite3_stmt* st = (*it)->st;
    // The reset happens after the return value is built, so valorColuna still reads a live row. A
    // NULL column comes back as a null text, unlike the invalid variant for no row.
    const Reinicia r{st};
    if (!executaNativo(st, Chave, false, m_textos)) return QVariant();
    return valorColuna(st, 0);
}

void TTabelaImport::insere(const QStringList& Campos, const QVariantList& Valores) {
    // The remembered pointer remains valid because entries leave m_insercoes only in fecha, which
    // nulls it too.
    if (m_ultimaInsercaoSt && Campos == m_ultimaInsercao) {
        sqlite3_stmt* st = m_ultimaInsercaoSt;
        const Reinicia r{st};
        executaNativo(st, Valores, true, m_textos);
        return;
    }
    // The order of the columns is part of the key: the same names in another order make another
    // statement, as the values are bound by position.
    auto it = m_insercoes.constFind(Campos);
    if (it == m_insercoes.cend()) {
        QStringList nomes, marcas;
        for (const QString& c : Campos) {
            nomes << QStringLiteral("\"%1\"").arg(c);
            marcas << QStringLiteral("?");
        }
        auto c = std::make_shared<Comando>();
        c->st = preparaNativo(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                  .arg(m_nome, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
        it = m_insercoes.insert(Campos, std::move(c));
    }
    sqlite3_stmt* st = (*it)->st;
    m_ultimaInsercao = Campos;
    m_ultimaInsercaoSt = st;
    const Reinicia r{st};
    executaNativo(st, Valores, true, m_textos);
}

// The SET parameters precede those of the WHERE, so Valores is bound first and Chave after it. All
// rows with the key change, and matching none is not an error.
void TTabelaImport::atualiza(const QStringList& Campos, const QVariantList& Valores,
                             const QVariantList& Chave) {
    auto it = m_atualizacoes.constFind(Campos);
    if (it == m_atualizacoes.cend()) {
        QStringList atribuicoes;
        for (const QString& c : Campos)
            atribuicoes << QStringLiteral("\"%1\" = ?").arg(c);
        auto c = std::make_shared<Comando>();
        c->st = preparaNativo(QStringLiteral("UPDATE \"%1\" SET %2 WHERE %3")
                                  .arg(m_nome, atribuicoes.join(QStringLiteral(", ")), condicaoChave()));
        it = m_atualizacoes.insert(Campos, std::move(c));
    }
    sqlite3_stmt* st = (*it)->st;
    const Reinicia r{st};
    executaNativo(st, Valores, true, m_textos, &Chave);
}

TConsultaImport& TTabelaImport::consulta(const QString& Sql, const QVariantList& Valores, bool Gravacao) {
    if (!m_aberta) throw std::logic_error("import table used while closed");
    // There is one reader per SQL text: asking again with the same text ends the earlier reading
    // and returns the same object, so two loops over one text cannot be nested.
    std::shared_ptr<TConsultaImport>& leitor = m_consultas[Sql];
    if (!leitor) {
        leitor = std::make_shared<TConsultaImport>();
        leitor->m_tabela = this;
    }
    TConsultaImport& q = *leitor;
    q.finish();
    q.m_uso = ComandosGuardados::tomaNativo(m_banco, Sql,
                                            [this](const QString& sql) { return preparaNativo(sql); });
    q.m_st = q.m_uso.nativo();
    try {
        // As Qt's driver does, the first row is stepped at once: a failure shows here.
        bool linha = executaNativo(q.m_st, Valores, Gravacao, q.m_textos);
        if (Gravacao) {
            // A write that returns rows is stepped to its end, so that it is complete before the
            // statement is given back.
            while (linha) {
                const int r = sqlite3_step(q.m_st);
                if (r != SQLITE_ROW && r != SQLITE_DONE) falhaNativa(q.m_st, true);
                linha = r == SQLITE_ROW;
            }
            q.finish();
        }
        // Remembers that a first row is already waiting, so the first next() must not step again.
        q.m_pendente = linha;
    } catch (...) {
        // Not run again: the statement goes, and the next run prepares it afresh.
        q.m_uso.descarta();
        q.m_st = nullptr;
        throw;
    }
    // Without rows the statement is given back at once, and next() answers false because neither
    // flag is set.
    if (!q.m_pendente) q.solta();
    return q;
}

bool TConsultaImport::next() {
    if (m_pendente) {
        m_pendente = false;
        m_posicionada = true;
        return true;
    }
    // Covers a reader that is finished or had no rows, whose m_st is null.
    if (!m_posicionada) return false;
    const int r = sqlite3_step(m_st);
    if (r == SQLITE_ROW) return true;
    m_posicionada = false;
    // The rows are over: the statement is let go (also when the step failed).
    sqlite3_stmt* const st = m_st;
    // Moved to a local so that the statement is held until the scope ends; falhaNativa below still
    // needs it to read the error and reset it.
    const ComandosGuardados::Uso fim = std::move(m_uso);
    m_st = nullptr;
    if (r != SQLITE_DONE) m_tabela->falhaNativa(st, false);
    return false;
}

// Before the first next(), after the last row or for a column out of range this gives an invalid
// variant, while a stored NULL gives a null text.
QVariant TConsultaImport::value(int Coluna) const {
    if (!m_posicionada || Coluna < 0 || Coluna >= sqlite3_column_count(m_st)) return QVariant();
    return valorColuna(m_st, Coluna);
}

// Rows not yet read are dropped. consulta also calls this on a new reader that holds nothing.
void TConsultaImport::finish() {
    m_pendente = false;
    m_posicionada = false;
    solta();
}

void TConsultaImport::solta() {
    m_uso.solta();
    m_st = nullptr;
}

void TConsultaDefscfop::abre() {
    if (!m_grupos) throw std::logic_error("line lookup opened while the import tables are closed");
    // The dates are taken here: changing datai or dataf afterwards has no effect until abre is
    // called again.
    std::unique_ptr<Resultado>& r = m_lidos[{datai.toJulianDay(), dataf.toJulianDay()}];
    if (!r) {
        r = std::make_unique<Resultado>();
        for (const GruposLinhasResumo::Grupo* g : m_grupos->Validos(datai, dataf)) {
            TLinhaDefscfop l;
            l.DTINICIAL = QDate::fromString(g->Inicio, Qt::ISODate);
            l.DTFINAL = QDate::fromString(g->Fim, Qt::ISODate);
            l.CDCFOP_I = g->Cfop;
            l.TPCFOP = QStringLiteral("1");
            l.IDSITDIA2 = g->Linha;
            r->linhas << l;
            // The first group of a code wins; a plain insert would let a later one replace it. If
            // code 1100 comes with line "A" and then "B", the look-up gives "A".
            if (!r->porCodigo.contains(l.CDCFOP_I)) r->porCodigo.insert(l.CDCFOP_I, l.IDSITDIA2);
        }
    }
    // The map holds the result by pointer, so adding other pairs of dates does not move it.
    m_atual = r.get();
    m_linhas = &m_atual->linhas;
    m_aberta = true;
}

// The results already worked out are kept for the next abre; FechaTabelas is what discards them.
void TConsultaDefscfop::fecha() {
    m_aberta = false;
    m_atual = nullptr;
    m_linhas = nullptr;
}

QString TConsultaDefscfop::ObtemCampoPorCodigo(int Codigo) const {
    if (!m_aberta) throw std::logic_error("line lookup used while closed");
    // An unknown code gives an empty text.
    return m_atual->porCodigo.value(Codigo);
}

TDMImport::TDMImport() : m_banco(Banco::principal()) {}

TDMImport::~TDMImport() {
    FechaTabelas();
    if (DMImport == this) DMImport = nullptr;
}

// A table member left out of this list would never be opened, and its first statement would raise
// std::logic_error.
QList<TTabelaImport*> TDMImport::tabelas() {
    return {&t_Contr,      &t_DIA,         &t_DIA2,
            &t_DS,         &t_InfEsp,      &t_PRODUTORRURAL,
            &t_Ufir,       &t_Local,       &t_Local2,
            &t_DecCafe,    &t_MovCafe,     &t_MovAux,
            &t_Certific,   &t_CertificAux, &t_Controle,
            &t_Movimento,  &t_Ligas,       &T_cfop,
            &t_MUNICIPIOS, &t_DMCAS,       &t_DMCASTRN,
            &t_DMCASRCB,   &t_DMCASUTL,    &t_DETENERGIA,
            &t_DETTRANSP,  &t_DETCOMUNIC,  &t_DETVLADICIONADO,
            &t_DETMUDANCA, &t_GIICMS,      &t_ESTOQUE};
}

void TDMImport::AbreTabelas() {
    m_banco = Banco::principal();
    try {
        // All or nothing: if one table cannot be opened, the catch below closes those already open
        // before the failure goes on.
        for (TTabelaImport* t : tabelas())
            t->abre(m_banco);
        m_grupos = std::make_unique<GruposLinhasResumo>();
        q_defscfop.m_grupos = m_grupos.get();
    } catch (...) {
        FechaTabelas();
        throw;
    }
}

// Also serves a partly opened module, since fecha accepts a closed table. The line look-up lets go
// of its raw pointer before the groups it points to are destroyed.
void TDMImport::FechaTabelas() {
    for (TTabelaImport* t : tabelas())
        t->fecha();
    q_defscfop.fecha();
    q_defscfop.m_lidos.clear();
    q_defscfop.m_grupos = nullptr;
    m_grupos.reset();
}

// The reference is good only until FechaTabelas or the next AbreTabelas, which replace or destroy
// the object.
GruposLinhasResumo& TDMImport::GruposLinhas() {
    if (!m_grupos) throw std::logic_error("line groups used while the import tables are closed");
    return *m_grupos;
}
