#include "UAtualizaEsquema.h"

#include "Banco.h"
#include "Pastas.h"
#include "Schema.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <utility>

namespace {
QString nomeTabela(QString tabela) {
    tabela = tabela.trimmed();
    if (tabela.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive)) tabela.chop(3);
    return tabela.toUpper();
}

// Names are checked before they are written into a statement: they come from the
// program, never from the user, but a stray quote must not become SQL.
QString identificador(const QString& nome) {
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!valido.match(nome).hasMatch()) throw ErroRegra(QStringLiteral("Nome inválido: %1").arg(nome));
    return QStringLiteral("\"%1\"").arg(nome);
}

bool existeCampo(QSqlDatabase db, const QString& tabela, const QString& campo) {
    QSqlQuery q = executa(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {tabela});
    while (q.next())
        if (q.value(0).toString().compare(campo, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Declared size of a text column ("CHAR(3)" → 3); a plain TEXT column has the size
// the registry gives it.
int tamanhoCampo(QSqlDatabase db, const QString& tabela, const QString& campo) {
    QSqlQuery q = executa(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {tabela});
    while (q.next()) {
        if (q.value(0).toString().compare(campo, Qt::CaseInsensitive) != 0) continue;
        static const QRegularExpression tamanho(QStringLiteral("\\((\\d+)\\)"));
        const auto m = tamanho.match(q.value(1).toString());
        if (m.hasMatch()) return m.captured(1).toInt();
        const TableDef* def = Schema::table(tabela);
        const ColumnDef* col = def ? def->column(campo) : nullptr;
        return col ? col->size : 0;
    }
    return -1;
}

// The stored type of an added column: the registry's when it knows the column.
QString tipoSql(const QString& tabela, const QString& campo, const QString& tipo) {
    if (const TableDef* def = Schema::table(tabela))
        if (const ColumnDef* col = def->column(campo)) return sqlType(col->type);
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z]+(\\(\\d+\\))?$"));
    if (!valido.match(tipo.trimmed()).hasMatch())
        throw ErroRegra(QStringLiteral("Tipo inválido: %1").arg(tipo));
    return tipo.trimmed();
}

bool tenta(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void adicionaSeFalta(QSqlDatabase db, const QString& tabela, const QString& campo, const QString& tipo,
                     bool* adicionou = nullptr) {
    const QString t = nomeTabela(tabela);
    if (existeCampo(db, t, campo)) return;
    executa(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                    .arg(identificador(t), identificador(campo), tipoSql(t, campo, tipo)));
    if (adicionou) *adicionou = true;
}

bool adicionaSeFalta(const QString& banco, const QString& tabela, const QString& campo, const QString& tipo,
                     bool* adicionou = nullptr) {
    return tenta([&] {
        BancoDaPasta alvo(banco);
        adicionaSeFalta(alvo.db(), tabela, campo, tipo, adicionou);
    });
}
} // namespace

bool ExisteCampo(const QString& banco, const QString& tabela, const QString& campo) {
    bool existe = false;
    tenta([&] {
        BancoDaPasta alvo(banco);
        existe = existeCampo(alvo.db(), nomeTabela(tabela), campo);
    });
    return existe;
}

bool VerificaSitdia(const QString& banco) {
    return tenta([&] {
        BancoDaPasta alvo(banco);
        executa(alvo.db(), QStringLiteral("SELECT * FROM SITDIA LIMIT 0"));
    });
}

bool AdicionaDiaTipo(const QString& banco) {
    return adicionaSeFalta(banco, QStringLiteral("SITDIA"), QStringLiteral("DIATIPO"),
                           QStringLiteral("SMALLINT"));
}

bool AdicionaCnpjContribuinte(const QString& banco) {
    return adicionaSeFalta(banco, QStringLiteral("SITCONTR"), QStringLiteral("CNPJ"),
                           QStringLiteral("CHAR(18)"));
}

bool RecriaSitdia2(const QString& banco) {
    return tenta([&] {
        BancoDaPasta alvo(banco);
        QSqlDatabase db = alvo.db();
        const TableDef& def = Schema::require(QStringLiteral("SITDIA2"));
        const bool temTemporaria = Banco::existeTabela(db, QStringLiteral("SITDIA2_TMP"));
        const bool temPrincipal = Banco::existeTabela(db, QStringLiteral("SITDIA2"));

        Transacao t(db);
        // A rebuild interrupted by an older version leaves the lines in the temporary
        // table: when the main table is missing or empty they are the lines to keep;
        // otherwise the main table is whole and the temporary copy is a leftover.
        if (temTemporaria) {
            const bool principalVazia =
                !temPrincipal || !valorUnico(db, QStringLiteral("SELECT 1 FROM SITDIA2 LIMIT 1")).isValid();
            if (principalVazia) {
                if (temPrincipal) executa(db, QStringLiteral("DROP TABLE SITDIA2"));
                executa(db, QStringLiteral("ALTER TABLE SITDIA2_TMP RENAME TO SITDIA2"));
            } else {
                executa(db, QStringLiteral("DROP TABLE SITDIA2_TMP"));
            }
        } else if (!temPrincipal) {
            executa(db, def.createSql());
        }

        if (tamanhoCampo(db, QStringLiteral("SITDIA2"), QStringLiteral("NRLINHA")) != 4) {
            // Rebuilt in one transaction: the new table is filled before the old one
            // goes, so a failure leaves every line where it was.
            const QString colunas = def.columnNames().join(QLatin1Char(','));
            TableDef nova = def;
            nova.name = QStringLiteral("SITDIA2_TMP");
            executa(db, nova.createSql());
            executa(db, QStringLiteral("INSERT INTO SITDIA2_TMP (%1) SELECT %1 FROM SITDIA2").arg(colunas));
            executa(db, QStringLiteral("DROP TABLE SITDIA2"));
            executa(db, QStringLiteral("ALTER TABLE SITDIA2_TMP RENAME TO SITDIA2"));
        }
        for (const QString& sql : def.indexSql())
            executa(db, sql);
        t.confirma();
    });
}

bool AdicionaCampoPadrao(const QString& banco, const QString& tabela, const QString& campo,
                         const QString& padrao, const QString& tipo) {
    QString valor = padrao;
    if (valor.size() >= 2 && valor.startsWith(QLatin1Char('"')) && valor.endsWith(QLatin1Char('"')))
        valor = valor.mid(1, valor.size() - 2);
    // The new column and its default are one unit of work: a column is never left
    // added but unfilled.
    return tenta([&] {
        BancoDaPasta alvo(banco);
        Transacao t(alvo.db());
        adicionaSeFalta(alvo.db(), tabela, campo, tipo);
        if (!valor.isEmpty()) {
            const QString tab = identificador(nomeTabela(tabela));
            const QString c = identificador(campo);
            executa(alvo.db(), QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 IS NULL").arg(tab, c), {valor});
        }
        t.confirma();
    });
}

bool AdicionaCampo(const QString& banco, const QString& tabela, const QString& campo, const QString& tipo) {
    return AdicionaCampoPadrao(banco, tabela, campo, QString(), tipo);
}

void AtualizaEsquemaInicio(const QString& banco) {
    int versao = 0;
    try {
        BancoDaPasta alvo(banco);
        versao = valorUnico(alvo.db(), QStringLiteral("PRAGMA user_version")).toInt();
    } catch (const std::exception&) {
    }
    // Set when a column was added or a table rebuilt: the indexes that wait for those
    // columns are made at the end.
    bool mudou = false;
    // The columns of each table are read once: at a start of a current file every
    // column is there and nothing else is asked of it.
    QHash<QString, QSet<QString>> colunas;
    const auto tem = [&](const QString& tabela, const QString& campo) {
        const QString t = nomeTabela(tabela);
        auto it = colunas.find(t);
        if (it == colunas.end()) {
            QSet<QString> nomes;
            try {
                BancoDaPasta alvo(banco);
                QSqlQuery q =
                    executa(alvo.db(), QStringLiteral("SELECT upper(name) FROM pragma_table_info(?)"), {t});
                while (q.next())
                    nomes << q.value(0).toString();
            } catch (const std::exception&) {
            }
            it = colunas.insert(t, nomes);
        }
        return it->contains(campo.toUpper());
    };
    const auto adiciona = [&](const char* tabela, const char* campo, const char* tipo) {
        const QString t = QString::fromLatin1(tabela);
        const QString c = QString::fromLatin1(campo);
        if (tem(t, c)) return;
        adicionaSeFalta(banco, t, c, QString::fromLatin1(tipo), &mudou);
    };

    VerificaSitdia(banco);
    adiciona("SITDIA", "DIATIPO", "SMALLINT");
    adiciona("SITCONTR", "CNPJ", "CHAR(18)");
    RecriaSitdia2(banco);
    adiciona("SITDIA.DB", "BONUS", "VARCHAR(1)");
    adiciona("SITDIA.DB", "IC_ATVECO", "VARCHAR(1)");
    adiciona("SITDIA.DB", "IC_CAMPO49", "VARCHAR(1)");
    adiciona("SITCONTR.DB", "CPF", "VARCHAR(14)");
    adiciona("SITCONTR.DB", "CDATV", "SMALLINT");
    // The empty flags get their default when the column has just been added or the
    // file was last upgraded by an older version; a current file is not rewritten at
    // every start (the fill reads the whole table, and the folder only grows).
    const QString padrao = QStringLiteral("\"N\"");
    for (const auto& [tabela, campo] :
         {std::pair{"SITCONTR.DB", "TPMRESC"}, std::pair{"INFESP.DB", "STMRESC"},
          std::pair{"INFESP.DB", "STMRCOMBUSTIVEL"}}) {
        const QString t = QString::fromLatin1(tabela);
        const QString c = QString::fromLatin1(campo);
        const bool falta = !tem(t, c);
        if (falta) mudou = true;
        if (falta || versao < VersaoEsquema)
            AdicionaCampoPadrao(banco, t, c, padrao, QStringLiteral("VARCHAR(1)"));
    }
    try {
        BancoDaPasta alvo(banco);
        if (mudou) Banco::criaTabelas(alvo.db());
        // Written only when it changes: a write at every start would cost a disk sync.
        if (versao != VersaoEsquema)
            executa(alvo.db(), QStringLiteral("PRAGMA user_version = %1").arg(VersaoEsquema));
    } catch (const std::exception&) {
    }
}
