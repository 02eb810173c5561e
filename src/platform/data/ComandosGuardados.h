#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

struct sqlite3_stmt;

// The statements kept prepared on the connections, by their text: the one cache of
// the data layer. ComandoPreparado, valorUnico, the reads and writes of datasets and
// the import's queries by text take theirs from it, under one policy (the import's
// per-table inserts, updates and look-ups keep their own, keyed by column list, so
// that no SQL text is hashed per row):
//
// - A statement is kept per connection and text, prepared on first use. A text that
//   is still being used further up (a statement read inside the reading of the same
//   one) gets a statement of its own for that use, not kept.
// - At most Maximo are kept per connection: the first one past it drops the ones not
//   in use.
// - They all go when the connection is closed or opened again through Banco. One
//   whose connection was closed or replaced in another way is found stale before it
//   runs and prepared again. A change of the schema needs nothing: SQLite prepares
//   its statements again by itself.
// - A run that fails is never run again: its first error is the one reported, and
//   the statement goes (the next use prepares it afresh).
//
// Connections are used by one thread; the cache is not shared between threads.
class ComandosGuardados {
public:
    static constexpr qsizetype Maximo = 256;

    struct Entrada;

    // One use of a statement: while it lives nobody else gets the same statement.
    // When it ends the statement is reset, which releases what it was reading.
    class Uso {
    public:
        Uso() = default;
        Uso(Uso&& outro) noexcept;
        Uso& operator=(Uso&& outro) noexcept;
        Uso(const Uso&) = delete;
        Uso& operator=(const Uso&) = delete;
        ~Uso();

        explicit operator bool() const { return m_query != nullptr || m_nativo != nullptr; }
        // The statement, prepared, of a use taken with toma().
        QSqlQuery& query() const { return *m_query; }
        // The statement, prepared, of a use taken with tomaNativo().
        sqlite3_stmt* nativo() const { return m_nativo; }
        // Binds the values to the parameters in order and runs the statement once; on
        // failure (the query's lastError()) the statement is dropped from the cache and
        // false returned.
        bool roda(const QVariantList& valores);
        // Runs it once with the values already bound, as roda(valores) does.
        bool roda();
        // The run failed elsewhere (a statement stepped by its caller): the statement
        // goes from the cache, and this use ends.
        void descarta();
        // Ends the use now.
        void solta();

    private:
        friend class ComandosGuardados;
        std::shared_ptr<Entrada> m_entrada;
        QSqlQuery* m_query = nullptr;
        sqlite3_stmt* m_nativo = nullptr;
    };

    // A use of the Qt statement of sql on db, prepared forward-only. Throws ErroBanco
    // when it cannot be prepared.
    static Uso toma(QSqlDatabase db, const QString& sql);
    // A use of a statement of SQLite's own API on db's handle, prepared by `prepara`
    // (which throws its own failure) when there is none to reuse.
    using PreparaNativo = std::function<sqlite3_stmt*(const QString& sql)>;
    static Uso tomaNativo(QSqlDatabase db, const QString& sql, const PreparaNativo& prepara);
    // The kept Qt statement of sql without taking a use: the caller binds, runs, reads
    // and finishes it before anything else asks for the same text. Null when it cannot
    // be prepared or is being used.
    static QSqlQuery* mantida(QSqlDatabase db, const QString& sql);

    // Drops the statement of one text (both kinds) of a connection.
    static void esquece(QSqlDatabase db, const QString& sql);
    // Drops every statement of a connection (it is closing).
    static void esquece(const QString& conexao);
    // How many statements a connection keeps.
    static qsizetype quantos(QSqlDatabase db);
    // How many connections have statements kept (a connection closed through Banco
    // has none left).
    static qsizetype conexoes();

private:
    // A use of an entry, marked in use.
    static Uso usoDe(std::shared_ptr<Entrada> entrada);
};
