#pragma once

#include "ComandosGuardados.h"
#include "UComandLinhas.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;
class TTabelaImport;

// The rows of a statement of an import table, read as QSqlQuery reads them: next()
// moves to the following row, value() gives a column (whole numbers as qlonglong,
// reals as double, texts as QString, NULL as a null QString), finish() ends the
// reading.
class TConsultaImport {
public:
    bool next();
    QVariant value(int Coluna) const;
    void finish();

private:
    friend class TTabelaImport;
    // Ends the use of the statement (it is reset and may go to another reader).
    void solta();
    TTabelaImport* m_tabela = nullptr;
    // The connection's kept statement, taken while the rows are read.
    ComandosGuardados::Uso m_uso;
    sqlite3_stmt* m_st = nullptr;
    bool m_pendente = false;    // the first row, stepped when the statement ran
    bool m_posicionada = false; // on a row
    // The texts bound to the statement, which SQLite reads at every step: the
    // reader's own, so that the table's other statements, run between two rows, leave
    // them alone.
    std::string m_textos;
};

// One table that the import reads or writes, reached by the fields of one index.
// Statements are prepared on first use and kept while the table is open, so the
// thousands of look-ups and inserts of a load file are each one bound execution.
// The look-ups and writes the table builds itself are its own, by the columns they
// name (no text is built or looked up per row), and finalized when it closes.
// Look-ups, inserts and updates run through SQLite's own API on the connection's
// handle (in its transaction and savepoints): Qt's driver spends more than the
// database itself on each of them. Values are bound as the driver binds them, so
// the rows stored are the same.
class TTabelaImport {
public:
    // Indice: the fields the look-ups use, separated by ";" (empty: the primary key).
    TTabelaImport(QString Nome, QString Indice = QString());

    const QString& nome() const { return m_nome; }
    const QStringList& indice() const { return m_indice; }
    bool aberta() const { return m_aberta; }

    // Checks that the table exists in the database; look-ups and writes go to it.
    void abre(QSqlDatabase Banco);
    // Ends every prepared statement.
    void fecha();

    // True when a row has these values in the index fields.
    bool existe(const QVariantList& Chave);
    // Campo of the first row with these index values; an invalid QVariant when none.
    QVariant valor(const QString& Campo, const QVariantList& Chave);
    // Inserts one row; Campos and Valores in the same order.
    void insere(const QStringList& Campos, const QVariantList& Valores);
    // Sets Campos of the rows with these index values.
    void atualiza(const QStringList& Campos, const QVariantList& Valores, const QVariantList& Chave);
    // Runs a statement of the caller's own on this table with bound values; the
    // statement is one of the connection's kept ones (see ComandosGuardados), let go
    // when the table closes. The query is positioned before its first row. Call
    // finish() on it when done reading.
    TConsultaImport& consulta(const QString& Sql, const QVariantList& Valores, bool Gravacao = false);

private:
    friend class TConsultaImport;
    // A statement of SQLite's own API, finalized when it goes.
    struct Comando {
        sqlite3_stmt* st = nullptr;
        Comando() = default;
        Comando(const Comando&) = delete;
        Comando& operator=(const Comando&) = delete;
        ~Comando();
    };
    QString condicaoChave() const;
    sqlite3_stmt* preparaNativo(const QString& sql);
    // Binds Valores, then Mais, to the parameters in order and steps once; true when
    // the step gave a row. The caller resets the statement after reading the row; a
    // failure resets it and raises ErroBanco. The texts are bound from Textos, which
    // must outlive the statement's use of them.
    bool executaNativo(sqlite3_stmt* st, const QVariantList& Valores, bool Gravacao, std::string& Textos,
                       const QVariantList* Mais = nullptr);
    void liga(sqlite3_stmt* st, const QVariantList& Valores, const QVariantList* Mais, std::string& Textos);
    [[noreturn]] void falhaNativa(sqlite3_stmt* st, bool Gravacao);

    QString m_nome;
    QStringList m_indice;
    QSqlDatabase m_banco;
    sqlite3* m_sqlite = nullptr;
    bool m_aberta = false;
    // The native statements, by what tells them apart: the key look-up; the value
    // look-ups by field; the inserts and updates by their columns.
    std::unique_ptr<Comando> m_existe;
    QHash<QString, std::shared_ptr<Comando>> m_valores;
    QHash<QStringList, std::shared_ptr<Comando>> m_insercoes;
    // The insert run last: a loop inserting rows of the same columns finds it without
    // hashing every column name again.
    QStringList m_ultimaInsercao;
    sqlite3_stmt* m_ultimaInsercaoSt = nullptr;
    QHash<QStringList, std::shared_ptr<Comando>> m_atualizacoes;
    // The readers of the caller's own statements, by their text.
    QHash<QString, std::shared_ptr<TConsultaImport>> m_consultas;
    // The texts of one execution of the table's own statements in UTF-8, bound
    // without a copy: each of them is reset before the next one binds. A reader of the
    // caller's statements binds from its own buffer.
    std::string m_textos;
};

// One row of the line lookup: a CFOP group valid for the reference.
struct TLinhaDefscfop {
    QDate DTINICIAL;
    QDate DTFINAL;
    int CDCFOP_I = 0;
    QString TPCFOP;
    QString IDSITDIA2;
};

// The group rows (TPCFOP "1") valid on a day, looked up by their code: the query
// "q_defscfop" of the data module, with its two date parameters. It answers from the
// line groups the data module read when it opened its tables: the table does not
// change during an import, so it is read once per load, not per document.
class TConsultaDefscfop {
public:
    QDate datai;
    QDate dataf;

    // The rows valid for datai and dataf (worked out once per pair of dates). The
    // data module's tables must be open.
    void abre();
    void fecha();
    bool aberta() const { return m_aberta; }
    const QList<TLinhaDefscfop>& linhas() const { return *m_linhas; }
    // The IDSITDIA2 of the first row whose CDCFOP_I is Codigo; empty when none.
    QString ObtemCampoPorCodigo(int Codigo) const;

private:
    friend class TDMImport;
    struct Resultado {
        QList<TLinhaDefscfop> linhas;
        QHash<int, QString> porCodigo;
    };
    bool m_aberta = false;
    const QList<TLinhaDefscfop>* m_linhas = nullptr;
    const Resultado* m_atual = nullptr;
    // The data module's line groups; null while its tables are closed.
    GruposLinhasResumo* m_grupos = nullptr;
    // Each pair of dates is worked out once.
    std::map<std::pair<qint64, qint64>, std::unique_ptr<Resultado>> m_lidos;
};

// The import's data module: one table per table that the import reads or writes,
// all in the program's database, and the line lookup.
class TDMImport {
public:
    TDMImport();
    ~TDMImport();
    TDMImport(const TDMImport&) = delete;
    TDMImport& operator=(const TDMImport&) = delete;

    // Opens every table and reads the line groups of every era once (the line lookup
    // is opened when it has its dates).
    void AbreTabelas();
    // Closes every table and the line lookup, and lets the line groups go.
    void FechaTabelas();
    // The line groups read when the tables opened, for the line lookup and the line
    // conversion of every document of the load.
    GruposLinhasResumo& GruposLinhas();

    TTabelaImport t_Contr{QStringLiteral("SITCONTR"), QStringLiteral("NRINSCEST")};
    TTabelaImport t_DIA{QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST;DTREF")};
    TTabelaImport t_DIA2{QStringLiteral("SITDIA2"), QStringLiteral("CDINSCEST;DTREF;NRLINHA")};
    TTabelaImport t_DS{QStringLiteral("DIASIMPL"), QStringLiteral("NRINSCEST;DTREF")};
    TTabelaImport t_InfEsp{QStringLiteral("INFESP"), QStringLiteral("NRINSCEST;DTREF")};
    TTabelaImport t_PRODUTORRURAL{QStringLiteral("PRODUTORRURAL"), QStringLiteral("NRINSCEST;DTREF;NRNOTA")};
    TTabelaImport t_Ufir{QStringLiteral("UFIR"), QStringLiteral("AAMMREF")};
    TTabelaImport t_Local{QStringLiteral("LOCAIS"), QStringLiteral("SGLOCAL")};
    TTabelaImport t_Local2{QStringLiteral("ESTADOS")};
    TTabelaImport t_DecCafe{QStringLiteral("DECCAFE")};
    TTabelaImport t_MovCafe{QStringLiteral("MOVCAFE")};
    TTabelaImport t_MovAux{QStringLiteral("MOVCAFE")};
    TTabelaImport t_Certific{QStringLiteral("CERTIFIC")};
    TTabelaImport t_CertificAux{QStringLiteral("CERTIFIC")};
    TTabelaImport t_Controle{QStringLiteral("CODIGOS")};
    TTabelaImport t_Movimento{QStringLiteral("MOVIMENT")};
    TTabelaImport t_Ligas{QStringLiteral("LIGAS")};
    TTabelaImport T_cfop{QStringLiteral("CFOP"), QStringLiteral("CDCFOP")};
    TTabelaImport t_MUNICIPIOS{QStringLiteral("MUNICIP")};
    TTabelaImport t_DMCAS{QStringLiteral("DMCAS")};
    TTabelaImport t_DMCASTRN{QStringLiteral("DMCASTRN")};
    TTabelaImport t_DMCASRCB{QStringLiteral("DMCASRCB")};
    TTabelaImport t_DMCASUTL{QStringLiteral("DMCASUTL")};
    TTabelaImport t_DETENERGIA{QStringLiteral("DETENERGIA")};
    TTabelaImport t_DETTRANSP{QStringLiteral("DETTRANSP")};
    TTabelaImport t_DETCOMUNIC{QStringLiteral("DETCOMUNIC")};
    TTabelaImport t_DETVLADICIONADO{QStringLiteral("DETVLADICIONADO")};
    TTabelaImport t_DETMUDANCA{QStringLiteral("DETMUDANCA")};
    TTabelaImport t_GIICMS{QStringLiteral("GIICMS")};
    TTabelaImport t_ESTOQUE{QStringLiteral("ESTOQUE")};
    TConsultaDefscfop q_defscfop;

    QSqlDatabase banco() const { return m_banco; }

private:
    QList<TTabelaImport*> tabelas();
    QSqlDatabase m_banco;
    std::unique_ptr<GruposLinhasResumo> m_grupos;
};

// The data module of the import window, from its show to its close.
extern TDMImport* DMImport;
