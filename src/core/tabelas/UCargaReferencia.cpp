/*
 * Fills empty tables from CSV files in two phases, so that a fault in a file shows up before the
 * database is touched. CarregaTabelasReferencia matches each file name to a table of the schema
 * registry and asks in one query which of those tables are empty. Each file still needed goes
 * through leArquivo, which cuts its lines with separaCampos and turns every field into a typed
 * value with converte. The parsed rows wait in memory as ArquivoSeed and are then inserted under
 * one transaction. Faults in a file leave through falha as an exception. The schema registry has
 * to be filled before any of this runs.
 */
#include "UCargaReferencia.h"

#include "Banco.h"
#include "Erros.h"
#include "Pastas.h"
#include "Schema.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <vector>

namespace {

// valores follows the order of the file's header, not of the table, and holds one entry per header
// column; the insert binds it by position.
struct LinhaSeed {
    int numero = 0; // line of the file, counting from 1
    QVariantList valores;
};

struct ArquivoSeed {
    QString nome; // file name shown in messages
    const TableDef* tabela = nullptr;
    // Spelt as in the schema, whatever the header wrote, since these names go quoted into the
    // INSERT.
    QStringList colunas;
    std::vector<LinhaSeed> linhas;
};

[[noreturn]] void falha(const QString& arquivo, int linha, const QString& texto) {
    if (linha > 0)
        throw ErroRegra(QStringLiteral("Arquivo de referência \"%1\", linha %2: %3")
                            .arg(arquivo, QString::number(linha), texto));
    throw ErroRegra(QStringLiteral("Arquivo de referência \"%1\": %2").arg(arquivo, texto));
}

// Splits one line into its fields. Returns an empty text on success, else the fault.
QString separaCampos(const QString& linha, QStringList& campos) {
    campos.clear();
    int i = 0;
    const int n = linha.size();
    // Each pass reads one field, and the end is tested only after the field is stored. So "a,b,"
    // gives three fields, the last one empty, because the pass after the final comma starts at the
    // end of the line.
    while (true) {
        QString campo;
        // A quote opens a quoted field only as its very first character; after a leading space it
        // is refused as a quote in the middle of an unquoted field.
        if (i < n && linha[i] == QLatin1Char('"')) {
            ++i;
            bool fechado = false;
            while (i < n) {
                if (linha[i] == QLatin1Char('"')) {
                    // A doubled quote stands for one quote and keeps the field open: "a""b" is
                    // read as a"b.
                    if (i + 1 < n && linha[i + 1] == QLatin1Char('"')) {
                        campo += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    fechado = true;
                    ++i;
                    break;
                }
                campo += linha[i++];
            }
            // A quoted field cannot run over a line break, because leArquivo has already cut the
            // text into lines.
            if (!fechado) return QStringLiteral("aspas não fechadas");
            if (i < n && linha[i] != QLatin1Char(','))
                return QStringLiteral("texto após as aspas de fechamento");
        } else {
            while (i < n && linha[i] != QLatin1Char(',')) {
                if (linha[i] == QLatin1Char('"'))
                    return QStringLiteral("aspas no meio de um campo sem aspas");
                campo += linha[i++];
            }
        }
        campos << campo;
        if (i >= n) break;
        ++i; // the comma
    }
    return {};
}

QString semEspacosFinais(const QString& s) {
    int fim = s.size();
    while (fim > 0 && s[fim - 1].isSpace())
        --fim;
    return s.left(fim);
}

// Converts one field to the value stored in its column; throws through falha.
QVariant converte(const QString& texto, const ColumnDef& coluna, bool chave, const QString& arquivo,
                  int linha) {
    // Text and memo keep their leading spaces and lose only the trailing ones; the other types are
    // trimmed at both ends.
    const QString bruto = coluna.type == ColumnType::Text || coluna.type == ColumnType::Memo
                              ? semEspacosFinais(texto)
                              : texto.trimmed();
    // Tested after trimming, so a field of spaces, quoted or not, also counts as empty and becomes
    // NULL.
    if (bruto.isEmpty()) {
        if (chave) falha(arquivo, linha, QStringLiteral("a coluna-chave %1 está vazia").arg(coluna.name));
        return QVariant();
    }
    const auto invalido = [&](const char* tipo) {
        falha(arquivo, linha,
              QStringLiteral("%1 \"%2\" na coluna %3").arg(QString::fromUtf8(tipo), bruto, coluna.name));
    };
    switch (coluna.type) {
    case ColumnType::Text:
        // Size 0 means no limit. Trailing spaces are already gone, so "SP  " fits a column of size
        // 2.
        if (coluna.size > 0 && bruto.size() > coluna.size)
            falha(arquivo, linha,
                  QStringLiteral("o texto \"%1\" tem mais de %2 caracteres na coluna %3")
                      .arg(bruto, QString::number(coluna.size), coluna.name));
        return bruto;
    case ColumnType::Memo:
        return bruto;
    case ColumnType::Amount: {
        static const QRegularExpression numero(QStringLiteral("^[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
        bool ok = false;
        const double v = bruto.toDouble(&ok);
        if (!ok || !numero.match(bruto).hasMatch() || !std::isfinite(v)) invalido("número inválido");
        return v;
    }
    case ColumnType::Integer: {
        static const QRegularExpression inteiro(QStringLiteral("^[-+]?[0-9]+$"));
        bool ok = false;
        // The conversion checks the 64-bit range, which the pattern cannot do: 9223372036854775808
        // has only digits and is still refused.
        const qlonglong v = bruto.toLongLong(&ok);
        if (!ok || !inteiro.match(bruto).hasMatch()) invalido("número inteiro inválido");
        return v;
    }
    case ColumnType::Logical:
        if (bruto == QLatin1String("0")) return 0;
        if (bruto == QLatin1String("1")) return 1;
        invalido("valor lógico inválido");
        break;
    case ColumnType::Date: {
        // The pattern fixes the width and the date check covers the calendar: "2023-02-29" has the
        // right form but is refused. The text itself is stored, so comparing it as text follows
        // the calendar.
        static const QRegularExpression forma(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
        if (!forma.match(bruto).hasMatch() || !QDate::fromString(bruto, Qt::ISODate).isValid())
            invalido("data inválida");
        return bruto;
    }
    case ColumnType::DateTime: {
        static const QRegularExpression forma(
            QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
        if (!forma.match(bruto).hasMatch() ||
            !QDateTime::fromString(bruto, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
            invalido("data e hora inválida");
        return bruto;
    }
    }
    return QVariant();
}

ArquivoSeed leArquivo(const QString& caminho) {
    ArquivoSeed a;
    a.nome = QFileInfo(caminho).fileName();
    a.tabela = Schema::table(QFileInfo(caminho).completeBaseName());
    if (!a.tabela) falha(a.nome, 0, QStringLiteral("não há tabela com esse nome"));

    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) falha(a.nome, 0, QStringLiteral("não foi possível ler o arquivo"));
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError()) falha(a.nome, 0, QStringLiteral("o arquivo não está em UTF-8"));
    // Left in place, the mark would stick to the first column name, or hide the "#" of a leading
    // comment.
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);

    const QStringList linhas = texto.split(QLatin1Char('\n'));
    std::vector<int> indices; // column of the table for each field of a line
    QList<bool> chaves;
    QStringList campos;
    for (int i = 0; i < linhas.size(); ++i) {
        QString linha = linhas[i];
        if (linha.endsWith(QLatin1Char('\r'))) linha.chop(1);
        const int numero = i + 1;
        // Skipped lines still count in numero, so messages match the line seen in an editor. "#"
        // counts only as the first character; a data row whose first field begins with it needs
        // quotes.
        if (linha.trimmed().isEmpty() || linha.startsWith(QLatin1Char('#'))) continue;
        const QString erro = separaCampos(linha, campos);
        if (!erro.isEmpty()) falha(a.nome, numero, erro);

        // An empty colunas means the header has not been read yet. separaCampos returns at least
        // one field, so the first line that gets here fills it.
        if (a.colunas.isEmpty()) {
            for (const QString& c : campos) {
                const int k = a.tabela->columnIndex(c.trimmed());
                if (k < 0)
                    falha(a.nome, numero,
                          QStringLiteral("a tabela %1 não tem a coluna \"%2\"")
                              .arg(a.tabela->name, c.trimmed()));
                const QString nome = a.tabela->columns[k].name;
                if (a.colunas.contains(nome))
                    falha(a.nome, numero, QStringLiteral("a coluna %1 aparece duas vezes").arg(nome));
                a.colunas << nome;
                indices.push_back(k);
                chaves << a.tabela->isKey(nome);
            }
            // A table with no primary key, such as LIMITMEE, passes with any set of columns.
            for (const QString& k : a.tabela->primaryKey)
                if (!a.colunas.contains(k, Qt::CaseInsensitive))
                    falha(a.nome, numero, QStringLiteral("falta a coluna-chave %1").arg(k));
            continue;
        }

        if (campos.size() != a.colunas.size())
            falha(a.nome, numero,
                  QStringLiteral("esperados %1 campos, encontrados %2")
                      .arg(a.colunas.size())
                      .arg(campos.size()));
        LinhaSeed l;
        l.numero = numero;
        // Field c belongs to column indices[c]: a MUNICIP header "CDUF,CDMUNICIP" gives indices 2
        // and 0.
        for (int c = 0; c < campos.size(); ++c)
            l.valores << converte(campos[c], a.tabela->columns[indices[size_t(c)]], chaves[c], a.nome,
                                  numero);
        a.linhas.push_back(std::move(l));
    }
    // Reached with only blank and comment lines. A header without rows is accepted and later
    // reported as 0 rows loaded.
    if (a.colunas.isEmpty()) falha(a.nome, 0, QStringLiteral("falta a linha com os nomes das colunas"));
    return a;
}

// Which of the tables hold no row, in one statement that reads at most the first
// page of each: a filled table is never read through.
QList<bool> tabelasVazias(QSqlDatabase db, const QList<const TableDef*>& tabelas) {
    QList<bool> r;
    // With no tables the statement would be a bare SELECT, which is not valid SQL.
    if (tabelas.isEmpty()) return r;
    QStringList partes;
    for (const TableDef* t : tabelas)
        partes << QStringLiteral("NOT EXISTS (SELECT 1 FROM \"%1\")").arg(t->name);
    QSqlQuery q = executa(db, QStringLiteral("SELECT ") + partes.join(QStringLiteral(", ")));
    if (!q.next()) throw ErroRegra(QStringLiteral("Não foi possível consultar as tabelas de referência."));
    // The single result row has one column per table, in the order of the list, so position i
    // answers for tabelas[i].
    for (int i = 0; i < tabelas.size(); ++i)
        r << q.value(i).toBool();
    return r;
}

} // namespace

QString PastaSeed() {
    QStringList candidatos = {Pastas::DirPrograma() + QStringLiteral("data/seed"),
                              Pastas::DirPrograma() + QStringLiteral("../share/kova/data/seed")};
    // A development build runs from its build folder: use the source tree it was
    // compiled from (the build names it; __FILE__ may be relative under a compiler cache).
    candidatos << QStringLiteral(KOVA_PASTA_SEED_FONTE);
    // The first folder that exists wins, so the installed places come before the source tree.
    for (const QString& c : candidatos)
        if (QFileInfo(c).isDir()) return comBarra(QDir::cleanPath(c));
    return {};
}

QMap<QString, int> CarregaTabelasReferencia(QSqlDatabase db, const QString& pastaSeed) {
    // QDir takes an empty path as the current folder, which exists; that is why the empty text is
    // tested separately.
    const QDir pasta(pastaSeed);
    if (pastaSeed.isEmpty() || !pasta.exists())
        throw ErroRegra(QStringLiteral("A pasta dos dados de referência %1 não existe.")
                            .arg(QDir::toNativeSeparators(pastaSeed)));

    // Each file names its table; only the files of tables still empty are read, and
    // every one of them is read and checked before anything is written.
    const QStringList nomes =
        pasta.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Runs parallel to nomes, and so does vazias below: index i means the same file in all three.
    QList<const TableDef*> tabelas;
    for (const QString& nome : nomes) {
        const TableDef* tabela = Schema::table(QFileInfo(nome).completeBaseName());
        if (!tabela) falha(nome, 0, QStringLiteral("não há tabela com esse nome"));
        // Emptiness is asked once, before any insert, so two files for one table would both be
        // loaded into it.
        for (int i = 0; i < tabelas.size(); ++i)
            if (tabelas[i] == tabela)
                falha(nome, 0,
                      QStringLiteral("a tabela %1 já é carregada por \"%2\"").arg(tabela->name, nomes[i]));
        tabelas << tabela;
    }
    const QList<bool> vazias = tabelasVazias(db, tabelas);
    std::vector<ArquivoSeed> arquivos;
    for (int i = 0; i < nomes.size(); ++i)
        if (vazias[i]) arquivos.push_back(leArquivo(pasta.filePath(nomes[i])));
    // The usual case once the tables are filled: no transaction is opened.
    if (arquivos.empty()) return {};

    QMap<QString, int> carregadas;
    // Any exception below leaves before confirma is reached, so rows of earlier files are not
    // confirmed either.
    Transacao t(db);
    for (const ArquivoSeed& a : arquivos) {
        QStringList colunas, marcas;
        for (const QString& c : a.colunas) {
            colunas << QStringLiteral("\"%1\"").arg(c);
            marcas << QStringLiteral("?");
        }
        QSqlQuery q(db);
        if (!q.prepare(
                QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                    .arg(a.tabela->name, colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')))))
            throw ErroBanco(q.lastError().text(), q.lastError());
        // The statement is prepared once per file. Every row has as many values as the header has
        // columns, so each pass overwrites all the bindings of the row before.
        for (const LinhaSeed& l : a.linhas) {
            for (int i = 0; i < l.valores.size(); ++i)
                q.bindValue(i, l.valores[i]);
            if (!q.exec()) {
                const QSqlError e = q.lastError();
                // Repeated keys are not looked for while parsing; the database finds them here,
                // and the stored line number lets the message point at the second of the two rows.
                if (ehChaveDuplicada(e)) falha(a.nome, l.numero, QStringLiteral("chave repetida"));
                falha(a.nome, l.numero, e.text());
            }
        }
        carregadas.insert(a.tabela->name, int(a.linhas.size()));
    }
    t.confirma();
    return carregadas;
}
