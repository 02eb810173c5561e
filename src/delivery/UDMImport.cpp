/*
 * Gives an import its access to the database tables through one module that opens and closes them
 * together. AbreTabelas hands the main connection to the listed tables; from then on a table
 * builds its SQL text, finds or prepares the statement for it, binds the values by position and
 * runs it. Keys travel as value lists in the order of the index columns. Database failures surface
 * as exceptions that name the table.
 */
#include "UDMImport.h"

#include "Banco.h"
#include "Schema.h"

#include <QSqlError>

TDMImport* DMImport = nullptr;

TTabelaImport::TTabelaImport(QString Nome, QString Indice)
    : m_nome(std::move(Nome)), m_indice(Indice.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {}

// Must succeed before the table is read or written. The schema's primary key becomes the index
// when the constructor got none, and stays so for later openings. m_aberta is set last, so a
// failed check leaves the table closed.
void TTabelaImport::abre(QSqlDatabase Banco) {
    fecha();
    const TableDef& t = Schema::require(m_nome);
    if (m_indice.isEmpty()) m_indice = t.primaryKey;
    if (!Banco::existeTabela(Banco, t.name))
        throw ErroRegra(QStringLiteral("A tabela %1 não existe no banco de dados.").arg(t.name));
    m_nome = t.name;
    m_banco = Banco;
    m_aberta = true;
}

void TTabelaImport::fecha() {
    // Statements go before the connection handle, since an active one could still hold a cursor
    // there.
    for (const auto& q : std::as_const(m_consultas))
        q->finish();
    m_consultas.clear();
    m_banco = QSqlDatabase();
    m_aberta = false;
}

// Statements are cached by their exact SQL text, so repeated records prepare it once. The cache
// holds shared pointers, which keeps a returned reference valid while other statements are added,
// until fecha.
QSqlQuery& TTabelaImport::prepara(const QString& sql) {
    if (!m_aberta) throw std::logic_error("import table used while closed");
    auto it = m_consultas.find(sql);
    if (it == m_consultas.end()) {
        auto q = std::make_shared<QSqlQuery>(m_banco);
        q->setForwardOnly(true);
        if (!q->prepare(sql)) {
            const QSqlError e = q->lastError();
            throw ErroBanco(
                QStringLiteral("Não foi possível preparar o acesso à tabela %1.\n%2").arg(m_nome, e.text()),
                e);
        }
        // Stored only after prepare succeeded, so a text that failed is tried afresh next time.
        it = m_consultas.insert(sql, std::move(q));
    }
    return **it;
}

// Values must match the ? marks in number and order. gravacao only picks the wording of the error.
void TTabelaImport::executa(QSqlQuery& q, const QVariantList& valores, bool gravacao) {
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        throw ErroBanco((gravacao ? QStringLiteral("Não foi possível gravar na tabela %1.\n%2")
                                  : QStringLiteral("Não foi possível ler a tabela %1.\n%2"))
                            .arg(m_nome, e.text()),
                        e);
    }
}

QString TTabelaImport::condicaoChave() const {
    QStringList partes;
    for (const QString& c : m_indice)
        partes << QStringLiteral("\"%1\" = ?").arg(c);
    return partes.join(QStringLiteral(" AND "));
}

bool TTabelaImport::existe(const QVariantList& Chave) {
    QSqlQuery& q =
        prepara(QStringLiteral("SELECT 1 FROM \"%1\" WHERE %2 LIMIT 1").arg(m_nome, condicaoChave()));
    executa(q, Chave, false);
    const bool r = q.next();
    // The statement stays cached, so its cursor has to be released here or it would remain active.
    q.finish();
    return r;
}

// No row gives an invalid QVariant; a row whose column is NULL gives a valid one that is null.
// RegistroDS depends on that difference.
QVariant TTabelaImport::valor(const QString& Campo, const QVariantList& Chave) {
    QSqlQuery& q = prepara(
        QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE %3 LIMIT 1").arg(Campo, m_nome, condicaoChave()));
    executa(q, Chave, false);
    QVariant r;
    if (q.next()) r = q.value(0);
    q.finish();
    return r;
}

void TTabelaImport::insere(const QStringList& Campos, const QVariantList& Valores) {
    QStringList nomes, marcas;
    for (const QString& c : Campos) {
        nomes << QStringLiteral("\"%1\"").arg(c);
        marcas << QStringLiteral("?");
    }
    QSqlQuery& q = prepara(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(m_nome, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
    executa(q, Valores, true);
}

void TTabelaImport::atualiza(const QStringList& Campos, const QVariantList& Valores,
                             const QVariantList& Chave) {
    QStringList atribuicoes;
    for (const QString& c : Campos)
        atribuicoes << QStringLiteral("\"%1\" = ?").arg(c);
    QSqlQuery& q = prepara(QStringLiteral("UPDATE \"%1\" SET %2 WHERE %3")
                               .arg(m_nome, atribuicoes.join(QStringLiteral(", ")), condicaoChave()));
    // The SET marks come before the WHERE marks: two fields and a one-column key bind positions 0
    // and 1, then 2.
    executa(q, Valores + Chave, true);
}

// Returns the cached statement still active, for the caller to read. Running the same text again
// restarts it and drops rows not yet read through the earlier reference.
QSqlQuery& TTabelaImport::consulta(const QString& Sql, const QVariantList& Valores, bool Gravacao) {
    QSqlQuery& q = prepara(Sql);
    executa(q, Valores, Gravacao);
    return q;
}

// Results are kept per period and outlive fecha, so reopening a period runs no query. A row must
// cover the whole period: for 2010-01-01 to 2010-12-31, one starting in 2009 with no end counts,
// one ending 2010-06-30 does not.
void TConsultaDefscfop::abre(QSqlDatabase Banco) {
    const QString chave = datai.toString(Qt::ISODate) + QLatin1Char('|') + dataf.toString(Qt::ISODate);
    auto it = m_lidos.constFind(chave);
    if (it == m_lidos.cend()) {
        auto r = std::make_shared<Resultado>();
        QSqlQuery q =
            ::executa(Banco,
                      QStringLiteral("SELECT DTINICIAL, DTFINAL, CDCFOP_I, TPCFOP, IDSITDIA2 FROM DEFSCFOP "
                                     "WHERE TPCFOP = '1' AND DTINICIAL <= ? AND (DTFINAL >= ? OR "
                                     "DTFINAL IS NULL) ORDER BY DTINICIAL, CDCFOP_I"),
                      {datai.toString(Qt::ISODate), dataf.toString(Qt::ISODate)});
        while (q.next()) {
            TLinhaDefscfop l;
            l.DTINICIAL = QDate::fromString(q.value(0).toString(), Qt::ISODate);
            l.DTFINAL = QDate::fromString(q.value(1).toString(), Qt::ISODate);
            l.CDCFOP_I = q.value(2).toInt();
            l.TPCFOP = q.value(3).toString();
            l.IDSITDIA2 = q.value(4).toString();
            r->linhas << l;
            // Rows come by ascending DTINICIAL, so a repeated code keeps the IDSITDIA2 of its
            // earliest row.
            if (!r->porCodigo.contains(l.CDCFOP_I)) r->porCodigo.insert(l.CDCFOP_I, l.IDSITDIA2);
        }
        it = m_lidos.insert(chave, std::move(r));
    }
    // A plain pointer into a result that m_lidos owns.
    m_atual = it->get();
    m_linhas = &m_atual->linhas;
    m_aberta = true;
}

void TConsultaDefscfop::fecha() {
    m_aberta = false;
    m_atual = nullptr;
    m_linhas = nullptr;
}

QString TConsultaDefscfop::ObtemCampoPorCodigo(int Codigo) const {
    if (!m_aberta) throw std::logic_error("line lookup used while closed");
    // A code without a row gives a null string, not an error.
    return m_atual->porCodigo.value(Codigo);
}

TDMImport::TDMImport() : m_banco(Banco::principal()) {}

TDMImport::~TDMImport() {
    FechaTabelas();
    // Destroying another instance must not clear a global that points elsewhere.
    if (DMImport == this) DMImport = nullptr;
}

// Opening and closing both walk this list: a table left out stays closed, and its first use throws
// in prepara.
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
        for (TTabelaImport* t : tabelas())
            t->abre(m_banco);
    } catch (...) {
        // All tables open or none do. Closing those not reached yet does no harm, as they hold no
        // statements.
        FechaTabelas();
        throw;
    }
}

void TDMImport::FechaTabelas() {
    for (TTabelaImport* t : tabelas())
        t->fecha();
    q_defscfop.fecha();
}
