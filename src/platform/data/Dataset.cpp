/*
 * Keeps rows read from a table or a query, or held only in memory, and lets callers walk, search,
 * edit and write them. open() fills m_rows through selectSql() and load(); edit() and newRow() put
 * a working copy in m_buffer, and post() writes it and moves its values into the row. Navigation
 * and the searches that move the cursor first call checkBrowseMode(), which posts or cancels a
 * pending edit. Field values live in slots: data slots index a row's values, the others its calc,
 * filled on demand by computeCalc(). SQL texts are kept here, while the prepared statements come
 * from ComandosGuardados.
 */
#include "Dataset.h"

#include "PendingEdits.h"

#include "Banco.h"
#include "Erros.h"
#include "Schema.h"
#include "detail/NamedSql.h"
#include "detail/RowIndex.h"
#include "detail/TableSql.h"
#include "detail/Values.h"
#include "detail/WriteBack.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <optional>

using detail::bindable;
using detail::compareStored;
using detail::NamedSql;
using detail::translateNamed;
using detail::typeClass;

namespace {
// Blanks around names and empty parts are dropped: "A; B;;" gives A and B, and an empty text gives
// an empty list.
QStringList splitFields(const QString& fields) {
    QStringList r;
    for (const QString& f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = f.trimmed();
        if (!t.isEmpty()) r << t;
    }
    return r;
}

// The message is a general one and the driver's error travels inside the exception, where
// writeRow() reads it again. Call it while the use that owns q is still alive, since the error is
// taken from q.
[[noreturn]] void throwSql(const QSqlQuery& q) {
    throw ErroBanco::falha(QStringLiteral("Não foi possível concluir a operação no banco de dados."),
                           q.lastError());
}
} // namespace

// calcSlot() returns references, so "no value" needs an object that outlives the call.
const QVariant& Dataset::nullValue() {
    static const QVariant v;
    return v;
}

void DatasetEvent::set(Handler handler) {
    // Only replacing one handler by another is refused. An empty handler is accepted at any time,
    // so a change takes two calls: first set an empty one, then the new one.
    if (m_handler && handler)
        throw ErroInterno(
            QStringLiteral("Evento de conjunto de dados atribuído duas vezes: o primeiro tratador "
                           "deixaria de ser chamado."));
    m_handler = std::move(handler);
}

Dataset::Dataset(QObject* parent) : QObject(parent) {}

// Datasets that look values up in this one also listen to destroying(): they drop it from
// m_lookupSources there, and computeCalc() then stops reading through the pointer.
Dataset::~Dataset() {
    // Grids and bound controls let go while the rows and fields still exist, so a
    // window may free its datasets before or after its controls.
    emit destroying();
    PendingEdits::forget(this);
    forgetStatements();
}

// The names come in creation order, not in the display order of m_order. For a table that is also
// slot order, which writeRow() and reread() count on when they pair column i with slot i.
QStringList Dataset::dataColumns() const {
    QStringList r;
    for (const auto& f : m_fields)
        if (f->isData()) r << f->name();
    return r;
}

QString Dataset::describe() const {
    if (!objectName().isEmpty()) return objectName();
    if (m_kind == Kind::Table) return m_table;
    if (m_kind == Kind::Query) return QStringLiteral("consulta");
    return QStringLiteral("conjunto em memória");
}

// A closed query may not know its fields yet, so the name is noted and open() checks it through
// checkExpected(). An open query is checked at once and the name noted as well, for its next open.
// Tables and memory sets have their fields already: they are checked now and nothing is noted.
void Dataset::expectField(const QObject* owner, const QString& name) {
    if (m_kind != Kind::Query || isActive()) {
        if (!findField(name))
            throw ErroInterno(QStringLiteral("Campo %1 não encontrado em %2.").arg(name, describe()));
        if (m_kind != Kind::Query) return;
    }
    m_expected[owner] << name;
}

// The owner is only a key here: all the names it asked for go together, and it is never read
// through.
void Dataset::forgetExpected(const QObject* owner) {
    m_expected.remove(owner);
}

// Runs inside open() after the rows are loaded, because a query's fields exist only then. A
// missing name makes the opening fail and the dataset stays closed.
void Dataset::checkExpected() const {
    for (auto it = m_expected.cbegin(); it != m_expected.cend(); ++it)
        for (const QString& name : it.value())
            if (!findField(name))
                throw ErroInterno(
                    QStringLiteral("Campo %1 ligado a um controle não existe em %2.").arg(name, describe()));
}

// ---------------------------------------------------------------------------
// Set-up

void Dataset::requireInactive(const char* what) const {
    // The caller's text completes the sentence: "trocar a tabela" gives "Não é possível trocar a
    // tabela com o conjunto de dados aberto."
    if (isActive())
        throw ErroInterno(
            QStringLiteral("Não é possível %1 com o conjunto de dados aberto.").arg(QString::fromUtf8(what)));
}

void Dataset::requireActive() const {
    if (!isActive()) throw ErroInterno(QStringLiteral("O conjunto de dados está fechado."));
}

void Dataset::requireWritable() const {
    if (readOnly()) throw ErroInterno(QStringLiteral("O conjunto de dados é somente leitura."));
}

void Dataset::setDatabase(const QSqlDatabase& db) {
    requireInactive("trocar o banco de dados");
    m_db = db;
    m_dbSet = true;
}

// Without a setDatabase() the main connection is asked for at each call and not stored, so the
// dataset follows whatever Banco::principal() returns at that moment.
QSqlDatabase Dataset::database() const {
    return m_dbSet ? m_db : Banco::principal();
}

namespace {
// What a table's columns become as fields, worked out once per table of the schema:
// every dataset on the table starts from it.
struct ModeloTabela {
    std::vector<FieldDef> campos;
    // Runs parallel to campos: entry i is the m_byName key of field i.
    QStringList nomes; // upper case
    // The columns that tell one row from another when it is read again, updated or deleted.
    QStringList chave;
    quint64 id = 0; // never the same for two models, so read texts are kept by it
};

// The models are keyed by the address of the TableDef, so they must all go when the schema's
// version changes: an address could then belong to another table. The reference returned is good
// until that happens, and callers copy what they need from it.
const ModeloTabela& modeloDe(const TableDef& t) {
    static QHash<const TableDef*, std::shared_ptr<const ModeloTabela>> modelos;
    static int versao = -1;
    if (versao != Schema::versao()) {
        modelos.clear();
        versao = Schema::versao();
    }
    // m points into the hash itself. Nothing may be inserted in modelos between here and the
    // assignment below, or the reference could dangle.
    std::shared_ptr<const ModeloTabela>& m = modelos[&t];
    if (!m) {
        static quint64 ultimo = 0;
        auto novo = std::make_shared<ModeloTabela>();
        // The counter does not start again when the models are cleared. A text that selectSql()
        // kept under an older model's number therefore cannot be taken for one of a newer model.
        novo->id = ++ultimo;
        for (const ColumnDef& c : t.columns) {
            FieldDef d;
            d.name = c.name;
            d.type = c.type;
            d.size = c.size;
            // Fields marked here are the ones checkRequired() refuses to store as null.
            d.required = t.isKey(c.name);
            d.emptyAsBlank = c.emptyAsBlank;
            novo->campos.push_back(std::move(d));
            novo->nomes << c.name.toUpper();
        }
        // The key is the primary key, or else the first unique index, or else all the columns. A
        // table with no primary key and a unique index on A and B has its rows identified by A and
        // B. With neither, rows alike in every column cannot be told apart.
        QStringList key = t.primaryKey;
        if (key.isEmpty())
            for (const IndexDef& ix : t.indexes)
                if (ix.unique) {
                    key = ix.columns;
                    break;
                }
        if (key.isEmpty()) key = t.columnNames();
        novo->chave = key;
        m = std::move(novo);
    }
    return *m;
}
} // namespace

// Builds the fields anew from the schema, so calculated and lookup fields added before are lost:
// call it before addField(). Pointers and references to the previous fields end here too.
void Dataset::setTableName(const QString& table) {
    requireInactive("trocar a tabela");
    m_slotsByList.clear();
    const TableDef& t = Schema::require(table);
    const ModeloTabela& modelo = modeloDe(t);
    m_tableModel = modelo.id;
    // m_fields owns the objects and m_order and m_byName hold plain pointers to them, so the three
    // are always emptied together.
    m_fields.clear();
    m_order.clear();
    m_byName.clear();
    m_dataCount = m_calcCount = 0;
    m_kind = Kind::Table;
    m_table = t.name;
    forgetSelect();
    const size_t n = modelo.campos.size();
    m_fields.reserve(n);
    m_order.reserve(n);
    m_byName.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i) {
        // The slot is the column's position, which is also its position in the SELECT, since
        // selectSql() lists the data fields in this same order.
        auto f = std::make_unique<Field>(*this, modelo.campos[i], m_dataCount++);
        m_order.push_back(f.get());
        m_byName.insert(modelo.nomes[qsizetype(i)], f.get());
        m_fields.push_back(std::move(f));
    }
    m_keyFields = modelo.chave;
    // Unlike the key, the index has no substitute: a table without a primary key gets no index
    // fields, so its rows are not sorted here and findKey() refuses to search until an index is
    // chosen.
    m_indexFields = t.primaryKey;
    m_indexNocase = false;
}

// All names are checked before anything changes. A pending edit is then ended under the old order,
// and an open dataset is read again in the new one, staying on the row with the same key when it
// is found.
void Dataset::setIndexFieldNames(const QString& fields) {
    const QStringList list = splitFields(fields);
    for (const QString& f : list)
        if (!findField(f)) throw ErroInterno(QStringLiteral("Campo %1 não encontrado.").arg(f));
    checkBrowseMode();
    m_indexFields = list;
    m_indexNocase = false;
    if (isActive()) refresh();
}

void Dataset::setIndexName(const QString& index) {
    const TableDef& t = Schema::require(m_table);
    for (const IndexDef& ix : t.indexes) {
        if (ix.name.compare(index, Qt::CaseInsensitive) == 0) {
            checkBrowseMode();
            m_indexFields = ix.columns;
            // Sorting and key search take this flag along with the fields, so the order of the
            // rows and the comparisons made on them agree about case.
            m_indexNocase = ix.caseInsensitive;
            if (isActive()) refresh();
            return;
        }
    }
    throw ErroInterno(QStringLiteral("Índice %1 não encontrado na tabela %2.").arg(index, m_table));
}

// The dataset must be closed because the slots of the key are worked out by finishLoad() at each
// load, and the texts of updates and deletes name these fields until close() drops them.
void Dataset::setKeyFields(const QString& fields) {
    requireInactive("trocar a chave");
    const QStringList list = splitFields(fields);
    for (const QString& f : list)
        if (!findField(f)) throw ErroInterno(QStringLiteral("Campo %1 não encontrado.").arg(f));
    m_keyFields = list;
}

QString Dataset::duplicateKeyMessage() const {
    return m_duplicateMessage.isEmpty() ? QStringLiteral("Já existe um registro com esta chave.")
                                        : m_duplicateMessage;
}

// When the dataset was a query already, declared fields keep their Field objects, so references to
// them stay good; their slots are found again by bindQueryFields() at the next load. Coming from a
// table or memory set, all fields go. Values given to setParam() stay in both cases.
void Dataset::setSql(const QString& sql) {
    requireInactive("trocar a consulta");
    m_slotsByList.clear();
    if (m_kind != Kind::Query) {
        m_fields.clear();
        m_order.clear();
        m_byName.clear();
        m_dataCount = m_calcCount = 0;
    }
    // Fields made from the columns of the previous statement go; declared ones stay.
    for (auto it = m_fields.begin(); it != m_fields.end();) {
        Field* f = it->get();
        if (!m_autoFields.contains(f)) {
            ++it;
            continue;
        }
        // The plain pointers go first and the object last: the erase from m_fields frees the
        // field, and its name is still needed to find its entry in m_byName.
        m_order.erase(std::find(m_order.begin(), m_order.end(), f));
        m_byName.remove(f->name().toUpper());
        m_autoFields.remove(f);
        it = m_fields.erase(it);
    }
    m_kind = Kind::Query;
    m_sql = sql;
    forgetSelect();
}

// clear() leaves the text null, which is what selectSql() tests to know that it must be worked out
// again, even if the new source text equals the old one.
void Dataset::forgetSelect() {
    m_selectShape = SelectShape();
    m_namedSource.clear();
    m_namedParams.clear();
    m_selectText.clear();
}

// ":codigo", "codigo" and "CODIGO" all name the parameter CODIGO. A new value changes nothing in
// the rows already read; it counts from the next read on.
void Dataset::setParam(const QString& name, const QVariant& value) {
    QString n = name.toUpper();
    if (n.startsWith(QLatin1Char(':'))) n.remove(0, 1);
    m_params.insert(n, value);
}

// Gives an invalid value for a parameter never set. selectSql() does tell the cases apart: a
// missing parameter is an error there, while one set to null is bound.
QVariant Dataset::param(const QString& name) const {
    QString n = name.toUpper();
    if (n.startsWith(QLatin1Char(':'))) n.remove(0, 1);
    return m_params.value(n);
}

// Called again on a memory set it keeps the declared fields; coming from another kind it starts
// without any.
void Dataset::setMemory() {
    requireInactive("trocar o tipo do conjunto de dados");
    m_slotsByList.clear();
    if (m_kind != Kind::Memory) {
        m_fields.clear();
        m_order.clear();
        m_byName.clear();
        m_dataCount = m_calcCount = 0;
    }
    m_kind = Kind::Memory;
}

// Registers the field in the owner list, the display order and the name map at once. Names are
// unique without regard to case, and the upper-case key is taken first because def is moved into
// the field below.
Field& Dataset::createField(FieldDef def) {
    if (def.name.isEmpty()) throw ErroInterno(QStringLiteral("Campo sem nome."));
    m_slotsByList.clear();
    const QString key = def.name.toUpper();
    if (m_byName.contains(key)) throw ErroInterno(QStringLiteral("Campo %1 duplicado.").arg(def.name));
    // Two separate numberings: data slots index DatasetRow::values and the others
    // DatasetRow::calc. Two data fields and one lookup field get the slots 0, 1 and 0, so a slot
    // means nothing without knowing which kind of field it belongs to.
    const int slot = def.kind == FieldKind::Data ? m_dataCount++ : m_calcCount++;
    auto f = std::make_unique<Field>(*this, std::move(def), slot);
    Field* p = f.get();
    m_fields.push_back(std::move(f));
    m_order.push_back(p);
    m_byName.insert(key, p);
    return *p;
}

// Data fields can be declared for queries and memory sets only, since a table's come from the
// schema. Calculated and lookup fields may be added to all kinds, after the call that sets the
// kind.
Field& Dataset::addField(FieldDef def) {
    requireInactive("criar campos");
    if (def.kind == FieldKind::Data && m_kind == Kind::Table)
        throw ErroInterno(QStringLiteral("O campo %1 não é uma coluna da tabela %2.").arg(def.name, m_table));
    if (def.kind == FieldKind::Lookup &&
        (!def.lookupDataset || def.keyFields.isEmpty() || def.lookupResultField.isEmpty()))
        throw ErroInterno(QStringLiteral("O campo de consulta %1 está incompleto.").arg(def.name));
    // Read before def is moved into createField(), after which it can no longer be relied on.
    Dataset* list = def.kind == FieldKind::Lookup ? def.lookupDataset : nullptr;
    Field& f = createField(std::move(def));
    // Looked-up values are kept with the rows: when the rows they come from change,
    // they are looked up again.
    if (list && list != this && !m_lookupSources.contains(list)) {
        // Several lookup fields may use one list. The set keeps it to one group of connections per
        // list, so a change there causes one recalc() and not one per field.
        m_lookupSources.insert(list);
        auto again = [this] { recalc(); };
        connect(list, &Dataset::rowsReset, this, again);
        connect(list, &Dataset::rowInserted, this, again);
        connect(list, &Dataset::rowRemoved, this, again);
        connect(list, &Dataset::rowChanged, this, again);
        // computeCalc() reads a list only while it is in this set, so removing it here is what
        // keeps a freed list from being read.
        connect(list, &Dataset::destroying, this, [this, list] { m_lookupSources.remove(list); });
    }
    return f;
}

// Changes the display order only; slots stay as they are, so rows and SQL are not affected. The
// index counts after the field was taken out: with A, B, C, moving A to 2 gives B, C, A, and so
// does any larger number.
void Dataset::moveField(const QString& name, int index) {
    Field& f = field(name);
    auto it = std::find(m_order.begin(), m_order.end(), &f);
    m_order.erase(it);
    index = std::clamp(index, 0, int(m_order.size()));
    m_order.insert(m_order.begin() + index, &f);
}

Field* Dataset::findField(const QString& name) const {
    // Names are nearly always written as stored (upper case): that costs no copy.
    if (Field* f = m_byName.value(name, nullptr)) return f;
    return m_byName.value(name.toUpper(), nullptr);
}

Field& Dataset::field(const QString& name) const {
    Field* f = findField(name);
    if (!f) throw ErroInterno(QStringLiteral("Campo %1 não encontrado em %2.").arg(name, describe()));
    return *f;
}

int Dataset::fieldIndex(const QString& name) const {
    const Field* f = findField(name);
    for (size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i] == f) return int(i);
    return -1;
}

// Each list may give values for just the first fields of the index, never for more than it has. A
// pending edit is ended before the limits change. On a closed dataset they are only noted, and
// open() applies them.
void Dataset::setRange(const QVariantList& start, const QVariantList& end) {
    if (start.size() > m_indexFields.size() || end.size() > m_indexFields.size())
        throw ErroInterno(QStringLiteral("A faixa tem mais valores que os campos do índice."));
    checkBrowseMode();
    m_rangeStart = start;
    m_rangeEnd = end;
    if (isActive()) reloadAtFirst();
}

void Dataset::cancelRange() {
    checkBrowseMode();
    m_rangeStart.clear();
    m_rangeEnd.clear();
    if (isActive()) reloadAtFirst();
}

// New values for the same condition text reuse the SELECT, because only the text is part of its
// shape. With an empty condition the values are not bound at all.
void Dataset::setFilter(const QString& where, const QVariantList& values) {
    checkBrowseMode();
    m_filter = where;
    m_filterValues = values;
    if (isActive()) reloadAtFirst();
}

void Dataset::clearFilter() {
    setFilter(QString(), {});
}

// ---------------------------------------------------------------------------
// Signals and state

void Dataset::setState(State state) {
    if (m_state == state) return;
    m_state = state;
    announceState();
}

// Called directly, instead of through setState(), where m_state had to change before a row signal
// was sent. The handler runs whether or not signals are on, and before the signal.
void Dataset::announceState() {
    if (stateChanged) stateChanged(*this);
    if (signalsOn()) emit dataStateChanged(m_state);
}

// disableControls() holds back only this signal, rowChanged and allRowsChanged. Insertions,
// removals, moves and resets still go out, because views must keep their row count right.
void Dataset::notifyCurrent() {
    if (signalsOn() && m_disabled == 0) emit currentRowChanged(m_cur);
}

void Dataset::notifyRow(int row) {
    if (signalsOn() && m_disabled == 0 && row >= 0) emit rowChanged(row);
}

void Dataset::disableControls() {
    ++m_disabled;
}

// Calls nest: two disables need two enables, and one too many is ignored. When the last one is
// undone, a single redraw and the current row stand for what was held back.
void Dataset::enableControls() {
    if (m_disabled == 0 || --m_disabled > 0) return;
    if (signalsOn()) {
        emit allRowsChanged();
        emit currentRowChanged(m_cur);
    }
}

// Guards may nest: only the outermost announces the reset, and each keeps the tag it found in
// order to put it back.
Dataset::BatchGuard::BatchGuard(Dataset& dataset, int tag) : m_dataset(dataset), m_tag(dataset.tag) {
    dataset.tag = tag;
    if (dataset.m_batch++ == 0) emit dataset.rowsAboutToBeReset();
}

// The batch ends before the tag is restored, so whoever answers the final signals still sees the
// tag of this batch.
Dataset::BatchGuard::~BatchGuard() {
    m_dataset.endBatch();
    m_dataset.tag = m_tag;
}

void Dataset::endBatch() {
    if (--m_batch > 0) return;
    // reposition() leaves the rows where they are during a batch and only sets this flag, so many
    // posts cost one sort. It has to come before rowsReset, when the views read the order.
    if (m_needsSort) sortRows();
    emit rowsReset();
    emit dataStateChanged(m_state);
    notifyCurrent();
}

// ---------------------------------------------------------------------------
// Reading

QString Dataset::selectSql(QVariantList& binds) const {
    // The values are appended to binds in the order of the placeholders of the text returned; the
    // two must be used together.
    if (m_kind == Kind::Query) {
        if (m_namedSource != m_sql || m_selectText.isNull()) {
            // The same query text is set on a new dataset for every document of a run.
            static QHash<QString, NamedSql> traduzidos;
            // All texts are dropped at once past the limit, which bounds the memory. The entry
            // used below is inserted after this, and its contents are copied to members before the
            // hash can change again.
            if (traduzidos.size() > 2000) traduzidos.clear();
            auto it = traduzidos.constFind(m_sql);
            if (it == traduzidos.cend()) it = traduzidos.insert(m_sql, translateNamed(m_sql));
            const NamedSql& translated = *it;
            m_selectText = translated.sql;
            m_namedParams = translated.names;
            m_namedSource = m_sql;
        }
        for (const QString& n : std::as_const(m_namedParams)) {
            const auto it = m_params.constFind(n);
            if (it == m_params.cend())
                throw ErroInterno(QStringLiteral("Parâmetro %1 de %2 sem valor.").arg(n, describe()));
            binds << bindable(*it);
        }
        return m_selectText;
    }
    // Range values in the stored form of their index field; one that does not fit
    // the field is bound as given (and matches nothing stored).
    auto stored = [&](const QVariantList& values) {
        QVariantList r;
        for (qsizetype i = 0; i < values.size(); ++i) {
            try {
                r << field(m_indexFields[i]).toStored(values[i]);
            } catch (const ErroRegra&) {
                r << values[i];
            }
        }
        return r;
    };
    const QVariantList start = stored(m_rangeStart);
    const QVariantList end = stored(m_rangeEnd);
    // Compared in stored form, so limits written in different ways count as the same when
    // toStored() gives one value for both. Two empty lists are also the same.
    const bool same = start == end;
    // The text depends on the shape of the range and filter only: it is built again
    // when that changes (datasets of one table and shape, one per document in a run,
    // share it), and the values are bound in the order it names them.
    SelectShape shape{m_table,           m_indexFields,   m_indexNocase, same,
                      int(start.size()), int(end.size()), m_filter};
    if (!(shape == m_selectShape) || m_selectText.isEmpty()) {
        static QHash<QString, QString> textos;
        static int versao = -1;
        if (versao != Schema::versao() || textos.size() > 2000) {
            textos.clear();
            versao = Schema::versao();
        }
        // A control character between the parts keeps different shapes from running together:
        // without it, "AB" then "C" would give the same key as "A" then "BC".
        const QChar sep(0x1f);
        // The table's fields as this dataset has them (a dataset set up before the
        // schema was defined again keeps the old ones) are part of the key.
        const QString chave = QString::number(m_tableModel) + sep + m_table + sep + m_indexFields.join(sep) +
                              sep + QChar(m_indexNocase ? u'1' : u'0') + QChar(same ? u'1' : u'0') + sep +
                              QString::number(start.size()) + sep + QString::number(end.size()) + sep +
                              m_filter;
        // A missing key is inserted as an empty text, and that emptiness is the sign to build it.
        // Later datasets with the same key find it filled.
        QString& texto = textos[chave];
        if (texto.isEmpty()) {
            detail::TableSelect select;
            select.table = m_table;
            for (const auto& f : m_fields)
                if (f->isData()) select.columns << f->name();
            select.indexFields = m_indexFields;
            select.caseInsensitive = m_indexNocase;
            select.rangeStart = start;
            select.rangeEnd = end;
            select.filter = m_filter;
            select.filterValues = m_filterValues;
            // Only the text is taken from the builder's result. It is kept and shared, so the
            // values are bound below at each read.
            texto = detail::selectSql(select).sql;
        }
        m_selectText = texto;
        m_selectShape = std::move(shape);
    }
    // Equal limits are bound once: 5 to 5 binds a single 5, while 5 to 9 binds 5 and then 9. The
    // filter's values come after the range's.
    if (same && !start.isEmpty()) {
        for (const QVariant& v : start)
            binds << detail::bindable(v);
    } else {
        for (const QVariant& v : start)
            binds << detail::bindable(v);
        for (const QVariant& v : end)
            binds << detail::bindable(v);
    }
    if (!m_filter.isEmpty())
        for (const QVariant& v : m_filterValues)
            binds << detail::bindable(v);
    return m_selectText;
}

// Matches fields to the columns that came. With NOME declared and a query returning CODIGO and
// NOME, NOME takes slot 1 and a field CODIGO is made for slot 0. It runs at each load; fields made
// by an earlier one are data fields by then and are looked for like the declared ones.
void Dataset::bindQueryFields(const QSqlRecord& rec) {
    m_slotsByList.clear(); // a query's columns may come in another order
    std::vector<Field*> declared;
    for (const auto& f : m_fields)
        if (f->isData()) declared.push_back(f.get());
    std::vector<bool> used(size_t(rec.count()), false);
    for (Field* f : declared) {
        const int i = rec.indexOf(f->name());
        if (i < 0) throw ErroInterno(QStringLiteral("Campo %1 não encontrado na consulta.").arg(f->name()));
        f->m_slot = i;
        used[size_t(i)] = true;
    }
    // Each row keeps a value for each column of the query, with a field or not, so slots are plain
    // column positions.
    m_dataCount = rec.count();
    for (int i = 0; i < rec.count(); ++i) {
        // A second column with a name already taken gets no field: its values are in the rows but
        // cannot be reached by name.
        if (used[size_t(i)] || findField(rec.fieldName(i))) continue;
        FieldDef d;
        d.name = rec.fieldName(i);
        // Anything that is neither an integer nor a double becomes text. A query that needs
        // another type must declare the field, which is then matched by name above.
        switch (rec.field(i).metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            d.type = ColumnType::Integer;
            break;
        case QMetaType::Double:
            d.type = ColumnType::Amount;
            break;
        default:
            d.type = ColumnType::Text;
            break;
        }
        const QString key = d.name.toUpper();
        auto f = std::make_unique<Field>(*this, std::move(d), i);
        m_autoFields.insert(f.get());
        m_order.push_back(f.get());
        m_byName.insert(key, f.get());
        m_fields.push_back(std::move(f));
    }
}

namespace {
// Every row of a read, and its columns, through the connection's kept statement.
std::shared_ptr<LeituraGuardada> readRows(QSqlDatabase db, const QString& sql, const QVariantList& binds) {
    // The use lasts until the function returns, so the statement is reset once all rows were
    // copied out. Nothing returned depends on it any more.
    ComandosGuardados::Uso uso = ComandosGuardados::toma(db, sql);
    QSqlQuery& q = uso.query();
    if (!uso.roda(binds)) throwSql(q);
    auto lida = std::make_shared<LeituraGuardada>();
    lida->registro = q.record();
    const int n = lida->registro.count();
    while (q.next()) {
        std::vector<QVariant> valores;
        valores.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            valores.push_back(q.value(i));
        lida->linhas.push_back(std::move(valores));
    }
    return lida;
}
} // namespace

// Replaces the rows and nothing else: the cursor, the flags and the signals belong to the callers,
// which must set m_cur again before anyone reads a row. A memory set just ends up empty. For a
// query, the fields are matched to the columns before the rows go in.
void Dataset::load() {
    m_rows.clear();
    m_needsSort = false;
    // It could point at one of the rows just freed.
    m_peek = nullptr;
    if (m_kind != Kind::Memory) {
        QVariantList binds;
        const QString sql = selectSql(binds);
        // Within a run of repeated reads, the same text and values read again while
        // nothing was written get the rows read before; anything else is read now,
        // and kept for the rest of the run when one is going.
        qint64 marca = -1;
        std::shared_ptr<const LeituraGuardada> lida;
        if (LeiturasRepetidas::ativas()) lida = leituraGuardada(database(), sql, binds, marca);
        std::shared_ptr<LeituraGuardada> agora;
        if (!lida) {
            agora = readRows(database(), sql, binds);
            if (marca >= 0) guardaLeitura(database(), sql, binds, marca, agora);
            lida = agora;
        }
        if (m_kind == Kind::Query) bindQueryFields(lida->registro);
        // Rows read now that no run keeps are moved, not copied.
        const bool mine = agora && marca < 0;
        m_rows.reserve(lida->linhas.size());
        for (size_t i = 0; i < lida->linhas.size(); ++i) {
            DatasetRow r;
            r.values = mine ? std::move(agora->linhas[i]) : lida->linhas[i];
            // Numbers go on from load to load, so a row read again is a new row as far as findId()
            // can tell; bookmarks then fall back on the key. Zero is never given out, and
            // sortRows() uses it for "no row".
            r.id = ++m_nextId;
            m_rows.push_back(std::move(r));
        }
    }
    finishLoad();
}

// Only tables get index and key slots. For queries and memory sets both are empty, so findKey()
// refuses to search, keyOf() gives nothing and refresh() can keep only the position, not the row.
void Dataset::finishLoad() {
    m_indexSlots = m_kind == Kind::Table ? slotsOf(m_indexFields, true) : std::vector<int>();
    m_keySlots = m_kind == Kind::Table ? slotsOf(m_keyFields, true) : std::vector<int>();
}

// Kept by the text as written, so "A;B" and "a;b" are two entries. One kept for the other value of
// dataOnly is not used but worked out again and replaced. An unknown name throws before anything
// is kept.
std::vector<int> Dataset::slotsOf(const QString& fields, bool dataOnly) const {
    // The same few field lists are searched over and over (a lookup per line): their
    // slots are kept until the fields change.
    const auto it = m_slotsByList.constFind(fields);
    if (it != m_slotsByList.cend() && it->dataOnly == dataOnly) return it->positions;
    std::vector<int> r = slotsOf(splitFields(fields), dataOnly);
    if (m_slotsByList.size() > 64) m_slotsByList.clear();
    m_slotsByList.insert(fields, {r, dataOnly});
    return r;
}

// Callers that index a row's values must ask for data fields only: a calculated field's slot
// counts in another vector and would reach an unrelated column.
std::vector<int> Dataset::slotsOf(const QStringList& names, bool dataOnly) const {
    std::vector<int> r;
    r.reserve(size_t(names.size()));
    for (const QString& n : names) {
        const Field& f = field(n);
        if (dataOnly && !f.isData())
            throw ErroInterno(QStringLiteral("O campo %1 não é um campo de dados.").arg(n));
        r.push_back(f.m_slot);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Life cycle

void Dataset::open() {
    if (isActive()) return;
    if (m_kind == Kind::Table && m_table.isEmpty()) throw ErroInterno(QStringLiteral("Tabela não definida."));
    if (m_kind == Kind::Query && m_sql.isEmpty()) throw ErroInterno(QStringLiteral("Consulta não definida."));
    if (beforeOpen) beforeOpen(*this);
    // Once announced, the reset has to be completed: the failure path below sends rowsReset too,
    // so views are never left in the middle of one.
    if (signalsOn()) emit rowsAboutToBeReset();
    try {
        load();
        checkExpected();
    } catch (...) {
        m_rows.clear();
        if (signalsOn()) emit rowsReset();
        throw;
    }
    // An opened dataset stands on its first row with bof set, and eof set only when there are no
    // rows, so a loop that runs until eof works from here without a call to first().
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_modified = false;
    if (signalsOn()) emit rowsReset();
    setState(State::Browse);
    notifyCurrent();
    if (afterOpen) afterOpen(*this);
    if (afterScroll) afterScroll(*this);
}

// A pending edit is thrown away, not posted; whoever wants it kept posts before. Fields,
// parameters, range and filter stay for the next open().
void Dataset::close() {
    if (!isActive()) return;
    if (beforeClose) beforeClose(*this);
    if (signalsOn()) emit rowsAboutToBeReset();
    m_rows.clear();
    m_buffer = DatasetRow();
    m_cur = -1;
    m_bof = m_eof = true;
    m_modified = false;
    // The key fields can be changed while the dataset is closed, and the kept texts name them.
    forgetStatements();
    m_state = State::Inactive;
    if (signalsOn()) emit rowsReset();
    announceState();
    if (afterClose) afterClose(*this);
}

// On an open set this throws its rows away: close() clears them, and open() loads nothing for a
// memory set. The declared fields stay.
void Dataset::createDataSet() {
    if (m_kind != Kind::Memory)
        throw ErroInterno(QStringLiteral("Somente um conjunto em memória é criado vazio."));
    close();
    open();
}

// Unlike createDataSet(), the set stays open, so the handlers of closing and opening do not run.
// An edit in progress is dropped with the rows.
void Dataset::emptyDataSet() {
    requireActive();
    if (m_kind != Kind::Memory)
        throw ErroInterno(QStringLiteral("Somente um conjunto em memória é esvaziado."));
    if (signalsOn()) emit rowsAboutToBeReset();
    const bool wasEditing = isEditing();
    m_rows.clear();
    m_buffer = DatasetRow();
    m_cur = -1;
    m_bof = m_eof = true;
    m_modified = false;
    invalidateCurrentCalc();
    m_state = State::Browse; // before anyone reads the rows again
    if (signalsOn()) emit rowsReset();
    if (wasEditing) announceState();
    notifyCurrent();
}

// Reads the stored row, not the edit buffer unless the buffer is what was passed. Empty when the
// dataset has no key slots.
QVariantList Dataset::keyOf(const DatasetRow& row) const {
    QVariantList r;
    for (int s : m_keySlots)
        r << row.values[size_t(s)];
    return r;
}

// Without the test for an empty key the comparison loop would have nothing to refuse, and the
// first row would count as found.
int Dataset::findKeyValues(const QVariantList& key) const {
    if (key.isEmpty()) return -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        bool eq = true;
        for (size_t k = 0; k < m_keySlots.size() && eq; ++k)
            eq = compareStored(m_rows[i].values[size_t(m_keySlots[k])], key[qsizetype(k)], false) == 0;
        if (eq) return int(i);
    }
    return -1;
}

// The current row is tried first, which spares the search through all rows in the usual case.
int Dataset::findId(quint64 id) const {
    if (m_cur >= 0 && size_t(m_cur) < m_rows.size() && m_rows[size_t(m_cur)].id == id) return m_cur;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return int(i);
    return -1;
}

// On success the reset is left open: the caller must place m_cur and then emit rowsReset. On
// failure it is closed here, with the cursor on a row that exists or on -1, and the error goes on.
void Dataset::reloadForViews() {
    if (signalsOn()) emit rowsAboutToBeReset();
    try {
        load();
    } catch (...) {
        m_cur = m_rows.empty() ? -1 : 0;
        if (signalsOn()) emit rowsReset();
        throw;
    }
}

// The cursor is on no row while views reset. The forced move then tells of the first row even when
// its index is the same as before, or of -1 when nothing was read.
void Dataset::reloadAtFirst() {
    reloadForViews();
    m_cur = -1;
    if (signalsOn()) emit rowsReset();
    m_bof = true;
    m_eof = m_rows.empty();
    moveTo(m_rows.empty() ? -1 : 0, true);
}

// The key is taken before the rows go, because it is the only thing that identifies the row
// afterwards. The scroll handlers do not run here. A memory set only has its pending edit ended.
void Dataset::refresh() {
    requireActive();
    checkBrowseMode();
    if (m_kind == Kind::Memory) return; // its rows live only here
    const QVariantList key = m_cur >= 0 ? keyOf(m_rows[size_t(m_cur)]) : QVariantList();
    const int old = m_cur;
    reloadForViews();
    int row = findKeyValues(key);
    // When the key is not found the position is kept as far as possible: index 7 with 5 rows left
    // becomes 4. A dataset that was empty and now has rows goes to the first.
    if (row < 0) row = std::min(old, int(m_rows.size()) - 1);
    if (row < 0 && !m_rows.empty()) row = 0;
    m_cur = row;
    m_bof = m_rows.empty() || m_cur == 0;
    m_eof = m_rows.empty();
    if (signalsOn()) emit rowsReset();
    notifyCurrent();
}

// ---------------------------------------------------------------------------
// Navigation

void Dataset::moveTo(int row, bool force) {
    if (beforeScroll) beforeScroll(*this);
    // Callers pass force when the row may be another one although its index is the same, as after
    // a reload. Without it, a move to the same index sends no signal, but the scroll handlers
    // still run.
    const bool moved = row != m_cur;
    // The row left and the row reached work their calculated values out afresh.
    invalidateCurrentCalc();
    m_cur = row;
    invalidateCurrentCalc();
    if (moved || force) notifyCurrent();
    if (afterScroll) afterScroll(*this);
}

void Dataset::first() {
    requireActive();
    checkBrowseMode();
    // The flags are set before the move so that the scroll handlers already see them.
    m_bof = true;
    m_eof = m_rows.empty();
    moveTo(m_rows.empty() ? -1 : 0);
}

void Dataset::last() {
    requireActive();
    checkBrowseMode();
    m_eof = true;
    m_bof = m_rows.empty();
    moveTo(int(m_rows.size()) - 1);
}

// On the last row only eof changes and the cursor stays. With three rows, next() at index 2 sets
// eof and leaves m_cur at 2, so a loop until eof handles each row once.
void Dataset::next() {
    requireActive();
    checkBrowseMode();
    if (m_cur + 1 < int(m_rows.size())) {
        m_bof = m_eof = false;
        moveTo(m_cur + 1);
    } else {
        m_eof = true;
    }
}

void Dataset::prior() {
    requireActive();
    checkBrowseMode();
    if (m_cur > 0) {
        m_bof = m_eof = false;
        moveTo(m_cur - 1);
    } else {
        m_bof = true;
    }
}

// Returns how far it really went, negative going back. From index 8 of 10 rows, moveBy(5) stops at
// 9, returns 1 and sets eof; moveBy(1) also stops at 9 but leaves eof unset, as the whole distance
// was covered.
int Dataset::moveBy(int distance) {
    requireActive();
    checkBrowseMode();
    if (m_rows.empty() || distance == 0) return 0;
    const int target = std::clamp(m_cur + distance, 0, int(m_rows.size()) - 1);
    const int moved = target - m_cur;
    m_bof = distance < 0 && moved != distance;
    m_eof = distance > 0 && moved != distance;
    if (moved != 0) moveTo(target);
    return moved;
}

// Counts from 1: record 1 is index 0. Numbers outside the rows go to the nearest end.
void Dataset::setRecNo(int recNo) {
    requireActive();
    checkBrowseMode();
    if (m_rows.empty()) return;
    m_bof = m_eof = false;
    moveTo(std::clamp(recNo - 1, 0, int(m_rows.size()) - 1));
}

// ---------------------------------------------------------------------------
// Editing

void Dataset::checkBrowseMode() {
    if (!isEditing()) return;
    // Text typed into a control that still has the focus is part of the row: written
    // first, so a move from code posts it instead of cancelling the row under it.
    if (!PendingEdits::flush(*this)) throw Abortar();
    // Looked at after the flush, which may itself have changed a field. A new row that has only
    // the defaults of onNewRecord counts as unmodified, so it is dropped and not stored. If post()
    // throws, the caller's move does not happen.
    if (m_modified)
        post();
    else
        cancel();
}

// Only the texts go. The prepared statements belong to the connection's cache, where other
// datasets may be using them.
void Dataset::forgetStatements() {
    m_rereadText.clear();
    m_insertText.clear();
    m_deleteText.clear();
    m_updateTexts.clear();
}

// Brings the current row up to date before an edit, so that the buffer and m_old start from what
// the table holds now. A row that is gone also leaves m_rows, with its signals, before the error
// is thrown, and the cursor goes to the row that took its place or to the last one.
void Dataset::reread() {
    if (m_kind != Kind::Table) return;
    if (m_rereadText.isEmpty()) m_rereadText = detail::rereadSql(m_table, dataColumns(), m_keyFields);
    ComandosGuardados::Uso uso = ComandosGuardados::toma(database(), m_rereadText);
    QSqlQuery& q = uso.query();
    DatasetRow& row = m_rows[size_t(m_cur)];
    for (size_t k = 0; k < m_keySlots.size(); ++k)
        q.bindValue(int(k), row.values[size_t(m_keySlots[k])]);
    if (!uso.roda()) throwSql(q);
    if (!q.next()) {
        // The statement is given back before signals go out, since whoever answers them may read
        // or write through the same connection.
        uso.solta();
        const int at = m_cur;
        if (signalsOn()) emit rowAboutToBeRemoved(at);
        m_rows.erase(m_rows.begin() + at);
        m_cur = std::min(at, int(m_rows.size()) - 1);
        if (signalsOn()) emit rowRemoved(at);
        notifyCurrent();
        throw ErroRegra(QStringLiteral("O registro não existe mais na tabela."));
    }
    bool changed = false;
    for (int i = 0; i < m_dataCount; ++i) {
        QVariant v = q.value(i);
        if (!changed && compareStored(v, row.values[size_t(i)], false) != 0) changed = true;
        row.values[size_t(i)] = std::move(v);
    }
    uso.solta();
    if (changed) notifyRow(m_cur);
}

// Does nothing when an edit is already going on or there are no rows. reread() runs before the
// state changes, so a row that has vanished leaves the dataset in browse.
void Dataset::edit() {
    requireActive();
    if (isEditing() || m_rows.empty()) return;
    requireWritable();
    if (beforeEdit) beforeEdit(*this);
    reread();
    m_buffer = m_rows[size_t(m_cur)];
    // The values as read: writeRow() and remove() find the row in the table by the key in here,
    // even after the user changed the key in the buffer.
    m_old = m_buffer.values;
    // One mark per data slot; writeField() sets them, and the UPDATE names only the marked
    // columns.
    m_changed.assign(size_t(m_dataCount), 0);
    m_modified = false;
    invalidateCurrentCalc();
    setState(State::Edit);
    if (afterEdit) afterEdit(*this);
}

// The new row really enters m_rows, so views can show it, while its values are edited in the
// buffer under the same id. The old cursor index is kept for dropInsert(): it is right again once
// the row is taken out.
void Dataset::startInsert(int position) {
    m_insertReturn = m_cur;
    DatasetRow r;
    r.values.assign(size_t(m_dataCount), QVariant());
    // A key part that may be empty starts as '' (its stored form of "empty").
    for (const auto& f : m_fields)
        if (f->isData() && f->def().emptyAsBlank) r.values[size_t(f->m_slot)] = Field::blankText();
    r.id = ++m_nextId;
    if (signalsOn()) emit rowAboutToBeInserted(position);
    m_rows.insert(m_rows.begin() + position, r);
    m_cur = position;
    m_bof = m_eof = false;
    m_buffer = std::move(r);
    m_old = m_buffer.values;
    m_changed.assign(size_t(m_dataCount), 0);
    settleInsert(State::Insert, &Dataset::rowInserted, position);
}

void Dataset::insert() {
    newRow(false);
}

void Dataset::append() {
    newRow(true);
}

// The pending edit is ended before the position is worked out, because posting may move or remove
// rows. Defaults written by onNewRecord do not mark the row as modified.
void Dataset::newRow(bool atEnd) {
    requireActive();
    requireWritable();
    checkBrowseMode();
    if (beforeInsert) beforeInsert(*this);
    if (beforeScroll) beforeScroll(*this);
    // In an empty dataset the cursor is -1, and the new row goes to position 0.
    startInsert(atEnd ? int(m_rows.size()) : std::max(m_cur, 0));
    m_inNewRecord = true;
    try {
        if (onNewRecord) onNewRecord(*this);
    } catch (...) {
        m_inNewRecord = false;
        // A failed default leaves no new row behind; it was never the user's.
        if (m_state == State::Insert) dropInsert();
        throw;
    }
    m_inNewRecord = false;
    m_modified = false;
    if (afterInsert) afterInsert(*this);
    if (afterScroll) afterScroll(*this);
}

// Takes the new row out and goes back to the row that was current before the insert. With three
// rows and the cursor on 0, an appended row sits at 3, and dropping it returns to 0.
void Dataset::dropInsert() {
    const int at = m_cur;
    if (signalsOn()) emit rowAboutToBeRemoved(at);
    m_rows.erase(m_rows.begin() + at);
    m_buffer = DatasetRow();
    m_cur = std::min(m_insertReturn, int(m_rows.size()) - 1);
    if (m_cur < 0 && !m_rows.empty()) m_cur = 0;
    m_bof = m_eof = m_rows.empty();
    settleInsert(State::Browse, &Dataset::rowRemoved, at);
}

// The row of an insert was put in or taken out: the buffer starts or ends unmodified,
// the state changes before the row's signal goes, then the state and the current row
// are announced.
void Dataset::settleInsert(State state, void (Dataset::*rowSignal)(int), int row) {
    m_modified = false;
    invalidateCurrentCalc();
    m_state = state;
    if (signalsOn()) emit(this->*rowSignal)(row);
    announceState();
    notifyCurrent();
}

void Dataset::cancel() {
    requireActive();
    if (!isEditing()) return;
    if (beforeCancel) beforeCancel(*this);
    // The handler may have ended the edit itself, by a post for instance; there is nothing left to
    // undo then.
    if (!isEditing()) return;
    if (m_state == State::Insert) {
        dropInsert();
    } else {
        // The row in m_rows was not touched by the edit, so dropping the buffer is enough to bring
        // its values back. The notice makes views draw them again.
        m_buffer = DatasetRow();
        m_modified = false;
        invalidateCurrentCalc();
        setState(State::Browse);
        notifyRow(m_cur);
    }
    if (afterCancel) afterCancel(*this);
}

// Only null counts as missing. A key part that starts as blank text through emptyAsBlank passes.
void Dataset::checkRequired() const {
    for (const auto& f : m_fields)
        if (f->isData() && f->required() && m_buffer.values[size_t(f->m_slot)].isNull())
            throw ErroRegra(QStringLiteral("O campo %1 deve ser preenchido.").arg(f->label()));
}

// Sends the buffer to the table and changes neither the buffer nor the rows, which lets post()
// treat a failure as if nothing had happened in memory. An insert writes all columns; an update
// only the changed ones.
void Dataset::writeRow(bool inserting) {
    try {
        if (inserting) {
            if (m_insertText.isEmpty()) m_insertText = detail::insertSql(m_table, dataColumns());
            ComandosGuardados::Uso uso = ComandosGuardados::toma(database(), m_insertText);
            QSqlQuery& q = uso.query();
            for (int i = 0; i < m_dataCount; ++i)
                q.bindValue(i, m_buffer.values[size_t(i)]);
            if (!uso.roda()) throwSql(q);
            return;
        }
        std::vector<int> changed;
        for (int i = 0; i < m_dataCount; ++i)
            if (m_changed[size_t(i)]) changed.push_back(i);
        // A post without changes runs no UPDATE, and so does not notice that the row was deleted
        // meanwhile.
        if (changed.empty()) return;
        // The marks themselves are the key of the text: with three columns, changing the first and
        // the third gives the bytes 1, 0, 1. Each combination of columns has its UPDATE built once
        // until the texts are dropped.
        const QByteArray mask(m_changed.data(), qsizetype(m_changed.size()));
        QString& text = m_updateTexts[mask];
        if (text.isEmpty()) {
            std::vector<const Field*> bySlot(static_cast<size_t>(m_dataCount));
            for (const auto& f : m_fields)
                if (f->isData()) bySlot[size_t(f->m_slot)] = f.get();
            QStringList names;
            for (int slot : changed)
                names << bySlot[size_t(slot)]->name();
            text = detail::updateSql(m_table, names, m_keyFields);
        }
        ComandosGuardados::Uso uso = ComandosGuardados::toma(database(), text);
        QSqlQuery& q = uso.query();
        int b = 0;
        for (int s : changed)
            q.bindValue(b++, m_buffer.values[size_t(s)]);
        // The key values follow the new values and come from m_old. When the key goes from 5 to 7,
        // 7 is bound among the changed columns and 5 in the condition; with the new key the row
        // would not be found.
        for (int s : m_keySlots)
            q.bindValue(b++, m_old[size_t(s)]);
        if (!uso.roda()) throwSql(q);
        // SQLite counts a matched row even when the new values equal the old ones, so zero means
        // that no row has this key any more.
        if (q.numRowsAffected() == 0)
            throw ErroRegra(QStringLiteral("O registro não existe mais na tabela."));
    } catch (const ErroBanco& e) {
        if (e.chaveDuplicada()) throw ErroRegra(duplicateKeyMessage());
        // An SQL error is thrown again with a message about saving; one that carries no SQL error
        // already says what happened and goes on as it is.
        if (e.erro().type() != QSqlError::NoError)
            throw ErroBanco::falha(QStringLiteral("Não foi possível gravar o registro."), e.erro());
        throw;
    }
}

// Writes the buffer, moves its values into the row, returns to browse, and only then runs
// afterPost and confirms the unit of work. If anything fails on the way, the database is undone
// and the user is put back in the edit with the values typed, so the post can be tried again. The
// move to the row's place in the index comes last, outside all this.
void Dataset::post() {
    requireActive();
    if (!isEditing()) return;
    // A post from code (a dialog's default button pressed with Enter) must not leave
    // behind what the user typed into a control that still has the focus; a text
    // the field refused was already shown, and the post stops there.
    if (!PendingEdits::flush(*this)) throw Abortar();
    const State previousState = m_state;
    const bool inserting = m_state == State::Insert;
    // Handlers may move the cursor or the rows, so the failure path finds the row by id and not by
    // index.
    const quint64 id = m_buffer.id;
    // Without handlers nothing but the write can fail, and it leaves the buffer as
    // it is: the snapshot of the user's values and the unit of work are needed only
    // when handlers run.
    const bool handlers = beforePost || afterPost || stateChanged;
    DatasetRow userBuffer;
    std::vector<char> userChanged;
    std::vector<QVariant> userOld;
    const bool userModified = m_modified;
    if (handlers) {
        userBuffer = m_buffer;
        userChanged = m_changed;
        userOld = m_old;
    }
    // Joins the handlers' own writes to the row's: when afterPost fails, both are undone. Without
    // an open connection, as a memory set may have, there is no unit.
    std::optional<Transacao> unit;
    if (handlers) {
        QSqlDatabase db = database();
        if (db.isOpen()) unit.emplace(db);
    }
    bool stored = false;
    std::vector<QVariant> previous;
    try {
        if (beforePost) beforePost(*this);
        if (!isEditing()) { // the handler withdrew the row
            if (unit) unit->confirma();
            return;
        }
        checkRequired();
        if (m_kind == Kind::Table) writeRow(inserting);
        DatasetRow& row = m_rows[size_t(m_cur)];
        // The values replaced are kept for the failure path. From here on an error has to be
        // undone in memory too, which is what the stored flag tells it.
        previous = std::move(row.values);
        row.values = std::move(m_buffer.values);
        stored = true;
        m_buffer = DatasetRow();
        m_modified = false;
        invalidateCurrentCalc();
        setState(State::Browse);
        if (afterPost) afterPost(*this);
        if (unit) unit->confirma();
    } catch (...) {
        if (unit) unit->desfaz();
        if (stored) {
            // Back to the row as the user left it, in edit.
            int row = findId(id);
            // The row can be missing because a handler read the dataset again, which gives new
            // ids, or removed it. A new row is put back at the end for the user to go on with; an
            // edited one is not made up again, and the dataset stays as the handler left it.
            if (row < 0) {
                row = inserting ? int(m_rows.size()) : -1;
                if (inserting) {
                    if (signalsOn()) emit rowAboutToBeInserted(row);
                    DatasetRow r;
                    r.values = previous;
                    r.id = id;
                    m_rows.push_back(std::move(r));
                    if (signalsOn()) emit rowInserted(row);
                }
            } else {
                m_rows[size_t(row)].values = std::move(previous);
            }
            if (row >= 0) {
                m_cur = row;
                m_buffer = userBuffer;
                m_buffer.id = m_rows[size_t(row)].id;
                m_old = userOld;
                m_changed = userChanged;
                m_modified = userModified;
                invalidateCurrentCalc();
                setState(previousState);
                notifyCurrent();
                notifyRow(m_cur);
            }
        } else if (isEditing() && handlers) {
            // The write did not happen, but beforePost may have changed fields. The user's values
            // come back, so a second post does not start from the handler's changes.
            m_buffer.values = userBuffer.values;
            m_changed = userChanged;
            m_modified = userModified;
            invalidateCurrentCalc();
            notifyRow(m_cur);
        }
        throw;
    }
    // Past this point the row is stored and confirmed; an error in what follows no longer undoes
    // it.
    notifyRow(m_cur);
    reposition();
}

int Dataset::compareRows(const DatasetRow& row, const std::vector<int>& fieldSlots,
                         const QVariantList& values, bool nocase) const {
    return detail::compareRow(row, fieldSlots, values, nocase);
}

// Tells whether a binary search may be used. During an insert the new row sits where the user put
// it, not at its place in the index, and a batch may have left rows waiting for their sort.
bool Dataset::sortedByIndex() const {
    return m_kind == Kind::Table && !m_indexSlots.empty() && !m_needsSort && m_state != State::Insert;
}

// The cursor follows its row by id, because the sort changes the indexes.
void Dataset::sortRows() {
    m_needsSort = false;
    if (m_kind != Kind::Table || m_indexSlots.empty()) return;
    const quint64 id = m_cur >= 0 ? m_rows[size_t(m_cur)].id : 0;
    detail::sortRows(m_rows, m_indexSlots, m_indexNocase);
    if (id) m_cur = findId(id);
}

void Dataset::reposition() {
    if (m_kind != Kind::Table || m_indexSlots.empty() || m_cur < 0) return;
    if (m_batch) {
        m_needsSort = true;
        return;
    }
    const int n = int(m_rows.size());
    const DatasetRow& r = m_rows[size_t(m_cur)];
    auto cmp = [this](const DatasetRow& a, const DatasetRow& b) {
        return detail::compareRows(a, b, m_indexSlots, m_indexNocase);
    };
    // The tests differ on purpose: equal to the row before is in place, equal to the row after is
    // not. A row therefore ends up behind the others with the same index values, as the search
    // below would put it.
    const bool afterPrev = m_cur == 0 || cmp(m_rows[size_t(m_cur - 1)], r) <= 0;
    const bool beforeNext = m_cur == n - 1 || cmp(r, m_rows[size_t(m_cur + 1)]) < 0;
    if (afterPrev && beforeNext) return;
    // Upper bound among the other rows: after the rows with equal index values.
    int lo = 0, hi = n - 1;
    const int from = m_cur;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // The search runs over the other n - 1 rows, so positions from the row's own onward read
        // one further.
        const DatasetRow& m = m_rows[size_t(mid < from ? mid : mid + 1)];
        if (cmp(r, m) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    // With 10, 20, 30, 40 and the first row changed to 35: lo 0 and hi 3 give mid 1, which reads
    // 30, so lo is 2; mid 2 reads 40, so hi is 2. The row goes to index 2: 20, 30, 35, 40.
    const int to = lo;
    if (to == from) return;
    // Here the second number is the row's index after the move. Qt's beginMoveRows() counts the
    // destination before it, one more when a row moves down.
    if (signalsOn()) emit rowAboutToBeMoved(from, to);
    if (to < from)
        std::rotate(m_rows.begin() + to, m_rows.begin() + from, m_rows.begin() + from + 1);
    else
        std::rotate(m_rows.begin() + from, m_rows.begin() + from + 1, m_rows.begin() + to + 1);
    m_cur = to;
    if (signalsOn()) emit rowMoved(from, to);
    notifyCurrent();
}

// A row still being inserted was never stored, so it is only cancelled. Otherwise the row goes
// from the table first and from m_rows after that, and a failure in between or in afterDelete
// undoes the database and puts the row back.
void Dataset::remove() {
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rows.empty()) return;
    requireWritable();
    QSqlDatabase db = database();
    std::optional<Transacao> unit;
    if ((beforeDelete || afterDelete) && db.isOpen()) unit.emplace(db);
    const State previousState = m_state;
    const DatasetRow userBuffer = previousState == State::Edit ? m_buffer : DatasetRow();
    // Stays -1 until the row is about to leave m_rows, so the failure path knows whether there is
    // a row to put back.
    int at = -1;
    DatasetRow removed;
    try {
        if (beforeDelete) beforeDelete(*this);
        // The handler may have removed the last row or emptied the set. What it wrote itself is
        // still confirmed.
        if (m_rows.empty()) {
            if (unit) unit->confirma();
            return;
        }
        if (m_kind == Kind::Table) {
            if (m_deleteText.isEmpty()) m_deleteText = detail::deleteSql(m_table, m_keyFields);
            ComandosGuardados::Uso uso = ComandosGuardados::toma(database(), m_deleteText);
            QSqlQuery& q = uso.query();
            // During an edit the key comes from the values read, not from the buffer, where the
            // user may have changed it.
            const std::vector<QVariant>& key = m_state == State::Edit ? m_old : m_rows[size_t(m_cur)].values;
            for (size_t k = 0; k < m_keySlots.size(); ++k)
                q.bindValue(int(k), key[size_t(m_keySlots[k])]);
            if (!uso.roda())
                throw ErroBanco::falha(QStringLiteral("Não foi possível excluir o registro."), q.lastError());
        }
        at = m_cur;
        if (signalsOn()) emit rowAboutToBeRemoved(at);
        removed = std::move(m_rows[size_t(at)]);
        m_rows.erase(m_rows.begin() + at);
        const bool wasEditing = isEditing();
        m_state = State::Browse; // before anyone reads the rows again
        m_buffer = DatasetRow();
        m_modified = false;
        m_cur = std::min(at, int(m_rows.size()) - 1);
        m_bof = m_eof = m_rows.empty();
        invalidateCurrentCalc();
        if (signalsOn()) emit rowRemoved(at);
        if (wasEditing) {
            announceState();
        }
        notifyCurrent();
        if (afterDelete) afterDelete(*this);
        if (unit) unit->confirma();
    } catch (...) {
        if (unit) unit->desfaz();
        // Put back only if it is really missing, and no further than the present end, as
        // afterDelete may have changed the rows. It returns with its own id, so bookmarks to it
        // still work.
        if (at >= 0 && findId(removed.id) < 0) {
            const int back = std::min(at, int(m_rows.size()));
            if (signalsOn()) emit rowAboutToBeInserted(back);
            m_rows.insert(m_rows.begin() + back, std::move(removed));
            m_cur = back;
            m_bof = m_eof = false;
            if (signalsOn()) emit rowInserted(back);
            if (previousState == State::Edit) {
                m_buffer = userBuffer;
                setState(State::Edit);
            }
            notifyCurrent();
        }
        throw;
    }
}

// ---------------------------------------------------------------------------
// Fields

const DatasetRow* Dataset::calcRow() const {
    // The row that fields read from, by precedence: the one being looked at through withRow() or a
    // calculation, then the edit buffer, then the current row. Null when there is none.
    if (m_peek) return m_peek;
    if (m_state == State::Edit || m_state == State::Insert) return &m_buffer;
    if (m_cur < 0 || size_t(m_cur) >= m_rows.size()) return nullptr;
    return &m_rows[size_t(m_cur)];
}

// Inside a calculation the values are read straight from those being filled in, so a handler may
// use a field set earlier in the same run without starting the calculation again.
const QVariant& Dataset::calcSlot(int slot) const {
    if (m_inCalc) return (*m_calcTarget)[size_t(slot)];
    const DatasetRow* row = calcRow();
    if (!row) return nullValue();
    // Besides being invalidated, values grow old when calcStamp() returns something else than it
    // did when they were worked out. Whatever outside the row they depend on can be tied to that
    // stamp.
    if (!row->calcValid || (calcStamp && row->calcStamp != calcStamp())) computeCalc(*row);
    return row->calc[size_t(slot)];
}

// Marks both the buffer and the stored row, since either can be the one shown. Nothing is worked
// out until a value is asked for.
void Dataset::invalidateCurrentCalc() {
    m_buffer.calcValid = false;
    if (m_cur >= 0 && size_t(m_cur) < m_rows.size()) m_rows[size_t(m_cur)].calcValid = false;
}

// Only marks the rows, so a change in a lookup list costs little until values are read again; the
// signal makes views ask for them.
void Dataset::recalc() {
    for (const DatasetRow& r : m_rows)
        r.calcValid = false;
    m_buffer.calcValid = false;
    if (signalsOn() && m_disabled == 0 && !m_rows.empty()) emit allRowsChanged();
}

// Outside an edit, or when another row is being looked at, there is no older value and the present
// one is returned.
const QVariant& Dataset::oldSlot(int slot) const {
    if (isEditing() && !m_peek) return m_old[size_t(slot)];
    return dataSlot(slot);
}

// Works the row's calculated and lookup values out once; they are kept with the
// row (a failing handler leaves what it got, until the row is invalidated).
void Dataset::computeCalc(const DatasetRow& row) const {
    std::vector<QVariant>& out = row.calc;
    out.assign(size_t(m_calcCount), QVariant());
    row.calcValid = true;
    row.calcStamp = calcStamp ? calcStamp() : QVariant();
    if (m_calcCount == 0) return;
    // Puts the previous target and row back even when a handler throws. Calculations can nest, as
    // a lookup or a handler may read a calculated field of another row, and each must return to
    // the one around it.
    struct Scope {
        const Dataset* d;
        std::vector<QVariant>* saved;
        const DatasetRow* peek;
        bool wasIn;
        ~Scope() {
            d->m_calcTarget = saved;
            d->m_peek = peek;
            d->m_inCalc = wasIn;
        }
    } scope{this, m_calcTarget, m_peek, m_inCalc};
    m_calcTarget = &out;
    m_inCalc = true;
    // Makes field reads come from the row being worked out instead of the current one. For the
    // edit buffer alone it is left unset: calcRow() picks the buffer anyway, and oldSlot() can
    // still give the values from before the edit.
    if (&row != &m_buffer || m_peek) m_peek = &row;
    // Lookup fields come first so that onCalcFields can read them. Among themselves they follow
    // creation order: one whose key is another lookup field needs that one created before it.
    for (const auto& f : m_fields) {
        if (f->kind() != FieldKind::Lookup) continue;
        const FieldDef& d = f->def();
        // A list freed already is no longer read (its pointer would dangle).
        if (!d.lookupDataset || (d.lookupDataset != this && !m_lookupSources.contains(d.lookupDataset)) ||
            !d.lookupDataset->isActive())
            continue;
        QVariantList keys;
        for (const QString& k : splitFields(d.keyFields))
            keys << field(k).value();
        // Without names of its own for the list, the key has the same names on both sides:
        // keyFields COD searches the column COD there.
        const QString target = d.lookupKeyFields.isEmpty() ? d.keyFields : d.lookupKeyFields;
        try {
            out[size_t(f->m_slot)] = f->toStored(d.lookupDataset->lookup(target, keys, d.lookupResultField));
        } catch (const ErroRegra&) {
            out[size_t(f->m_slot)] = QVariant();
        }
    }
    if (onCalcFields) {
        ++m_calcRuns;
        // The handler gets a writable dataset, but during a calculation writeField() lets it set
        // only fields that are not data, so the row's stored values stay as they are.
        onCalcFields(const_cast<Dataset&>(*this));
    }
}

// Takes a value already in stored form. During a calculation only the calculated side can be
// written, and outside it only data fields, into the buffer and in edit or insert; the two never
// mix.
void Dataset::writeField(Field& f, const QVariant& stored) {
    if (!f.isData()) {
        if (!m_inCalc)
            throw ErroInterno(
                QStringLiteral("O campo %1 é calculado e não pode ser alterado.").arg(f.label()));
        (*m_calcTarget)[size_t(f.m_slot)] = stored;
        return;
    }
    if (m_inCalc)
        throw ErroInterno(QStringLiteral("O campo %1 não pode ser alterado no cálculo.").arg(f.label()));
    if (!isEditing())
        throw ErroInterno(QStringLiteral("O conjunto de dados não está em edição nem em inclusão."));
    QVariant& target = m_buffer.values[size_t(f.m_slot)];
    if (f.def().onValidate) {
        // The validator runs with the new value in place, so it can read the field as usual. If it
        // throws, the old value returns and the field is not marked as changed.
        QVariant old = std::move(target);
        target = stored;
        try {
            f.def().onValidate(f);
        } catch (...) {
            m_buffer.values[size_t(f.m_slot)] = std::move(old);
            throw;
        }
    } else {
        target = stored;
    }
    // Set even when the new value equals the old one: the column then takes part in the UPDATE.
    m_changed[size_t(f.m_slot)] = 1;
    if (!m_inNewRecord) m_modified = true;
    invalidateCurrentCalc();
    notifyRow(m_cur);
}

// ---------------------------------------------------------------------------
// Search

QVariantList Dataset::storedValues(const std::vector<int>& fieldSlots, const QVariantList& values) const {
    // Turns search values into the form the rows hold, so they can be compared directly. The slots
    // must be those of data fields. Values beyond the number of slots are ignored, and fewer
    // values give a shorter list.
    std::vector<const Field*> bySlot(static_cast<size_t>(m_dataCount), nullptr);
    for (const auto& f : m_fields)
        if (f->isData()) bySlot[size_t(f->m_slot)] = f.get();
    QVariantList r;
    for (qsizetype i = 0; i < values.size() && size_t(i) < fieldSlots.size(); ++i) {
        try {
            r << bySlot[size_t(fieldSlots[size_t(i)])]->toStored(values[i]);
        } catch (const ErroRegra&) {
            r << bindable(values[i]); // matches nothing stored in that form
        }
    }
    return r;
}

int Dataset::lowerBound(const QVariantList& stored, int) const {
    return detail::lowerBound(m_rows, m_indexSlots, stored, m_indexNocase);
}

// Searches in halves when the rows are known to be in index order, and row by row otherwise. When
// nothing matches it returns false with the cursor and the flags as they were, though a pending
// edit has been ended.
bool Dataset::findKey(const QVariantList& values) {
    requireActive();
    checkBrowseMode();
    if (m_indexSlots.empty()) throw ErroInterno(QStringLiteral("O conjunto de dados não tem índice."));
    const QVariantList stored = storedValues(m_indexSlots, values);
    int row = -1;
    if (sortedByIndex()) {
        row = lowerBound(stored, int(stored.size()));
        // The lower bound is only the first row not below the values, or one past the end; it
        // still has to be compared to know whether it matches.
        if (row >= int(m_rows.size()) ||
            compareRows(m_rows[size_t(row)], m_indexSlots, stored, m_indexNocase) != 0)
            return false;
    } else {
        for (size_t i = 0; i < m_rows.size() && row < 0; ++i)
            if (compareRows(m_rows[i], m_indexSlots, stored, m_indexNocase) == 0) row = int(i);
        if (row < 0) return false;
    }
    m_bof = m_eof = false;
    moveTo(row, true);
    return true;
}

// Goes to the first row not below the values, or to the last row when all are below. With 10, 20,
// 30, a search for 15 stops on 20 and one for 99 on 30. The search in halves needs sorted rows,
// hence the sort first.
void Dataset::findNearest(const QVariantList& values) {
    requireActive();
    checkBrowseMode();
    if (m_indexSlots.empty()) throw ErroInterno(QStringLiteral("O conjunto de dados não tem índice."));
    if (m_rows.empty()) return;
    if (!sortedByIndex()) sortRows();
    const QVariantList stored = storedValues(m_indexSlots, values);
    const int row = std::min(lowerBound(stored, int(stored.size())), int(m_rows.size()) - 1);
    m_bof = m_eof = false;
    moveTo(row, true);
}

// Searches by any data fields, not just those of the index, and needs exactly one value per field.
// The values are converted first, and the cursor moves only when a row is found.
bool Dataset::locate(const QString& fields, const QVariantList& values, LocateOptions options) {
    requireActive();
    checkBrowseMode();
    const std::vector<int> fieldSlots = slotsOf(fields, true);
    if (fieldSlots.size() != size_t(values.size()))
        throw ErroInterno(
            QStringLiteral("A busca tem %1 campos e %2 valores.").arg(fieldSlots.size()).arg(values.size()));
    const int row = detail::findMatch(m_rows, fieldSlots, storedValues(fieldSlots, values),
                                      options.caseInsensitive, options.partialKey);
    if (row < 0) return false;
    m_bof = m_eof = false;
    moveTo(row, true);
    return true;
}

// Reads another row's value without moving the cursor or ending an edit, so it can serve
// calculations. It searches the stored rows: what is still only in the edit buffer is not seen. A
// closed dataset or a missing row gives an empty value.
QVariant Dataset::lookup(const QString& fields, const QVariantList& values,
                         const QString& resultField) const {
    if (!isActive()) return {};
    const std::vector<int> fieldSlots = slotsOf(fields, true);
    const Field& result = field(resultField);
    if (!result.isData())
        throw ErroInterno(QStringLiteral("O campo %1 não é um campo de dados.").arg(resultField));
    const int row = detail::findMatch(m_rows, fieldSlots, storedValues(fieldSlots, values), false, false);
    if (row < 0) return {};
    return result.fromStored(m_rows[size_t(row)].values[size_t(result.m_slot)]);
}

Dataset::Bookmark Dataset::bookmark() const {
    if (m_cur < 0) return {};
    // During an edit the key is the one in the buffer, which is the one the row will have once
    // posted.
    const DatasetRow& r = isEditing() ? m_buffer : m_rows[size_t(m_cur)];
    return {m_rows[size_t(m_cur)].id, keyOf(r)};
}

// The id finds the very same row while it stays loaded. After a reload the ids are new and the key
// takes over; sets without key slots have nothing to fall back on and return false.
bool Dataset::gotoBookmark(const Bookmark& bookmark) {
    requireActive();
    checkBrowseMode();
    if (!bookmark.isValid()) return false;
    int row = findId(bookmark.id);
    if (row < 0) row = findKeyValues(bookmark.key);
    if (row < 0) return false;
    m_bof = m_eof = false;
    moveTo(row, true);
    return true;
}

// ---------------------------------------------------------------------------
// In-memory write-back

void Dataset::setStatements(const QString& insertSql, const QString& updateSql, const QString& deleteSql) {
    m_insertSql = insertSql;
    m_updateSql = updateSql;
    m_deleteSql = deleteSql;
}

int Dataset::applyInsert() {
    return applyStatement(m_insertSql);
}
int Dataset::applyUpdate() {
    return applyStatement(m_updateSql);
}
int Dataset::applyDelete() {
    return applyStatement(m_deleteSql);
}

// Runs one of the statements given to setStatements() for the current row and returns how many
// rows it touched; zero is not an error here. Each named parameter is resolved from the parameters
// and fields below, and one that matches nothing throws before the statement runs.
int Dataset::applyStatement(const QString& sql) {
    if (sql.isEmpty()) throw ErroInterno(QStringLiteral("Comando não definido."));
    const NamedSql ns = translateNamed(sql);
    ComandosGuardados::Uso uso = ComandosGuardados::toma(database(), ns.sql);
    QSqlQuery& q = uso.query();
    for (int i = 0; i < ns.names.size(); ++i) {
        const QString& n = ns.names[i];
        QVariant v;
        // A value given to setParam() wins over a field of the same name. Then UPD_ names the
        // present value and RTV_ the one before the edit: for RTV_COD, mid(4) leaves COD, whose
        // old value fits a condition. A name without these prefixes is the present value of that
        // field.
        if (m_params.contains(n)) {
            v = bindable(m_params.value(n));
        } else if (n.startsWith(QLatin1String("UPD_")) && findField(n.mid(4))) {
            v = field(n.mid(4)).storedValue();
        } else if (n.startsWith(QLatin1String("RTV_")) && findField(n.mid(4))) {
            const Field& f = field(n.mid(4));
            // Calculated fields keep no older value, so their present one is used.
            v = f.isData() ? oldSlot(f.m_slot) : f.storedValue();
        } else if (findField(n)) {
            v = field(n).storedValue();
        } else {
            throw ErroInterno(QStringLiteral("Parâmetro %1 sem valor.").arg(n));
        }
        q.bindValue(i, v);
    }
    if (!uso.roda()) throwSql(q);
    return q.numRowsAffected();
}

// ---------------------------------------------------------------------------
// Rows for the widget layer

void Dataset::withRow(int row, const std::function<void()>& fn) const {
    if (row < 0 || row >= int(m_rows.size()))
        throw ErroInterno(QStringLiteral("Linha %1 inexistente.").arg(row));
    struct Restore {
        const Dataset* d;
        const DatasetRow* peek;
        ~Restore() { d->m_peek = peek; }
    } restore{this, m_peek};
    // For the row in edit the buffer is looked at, so views show what is being typed. fn must not
    // reload, insert or remove rows: the pointer leads into m_rows. The previous row comes back
    // even if fn throws, so calls may nest.
    m_peek = (row == m_cur && isEditing()) ? &m_buffer : &m_rows[size_t(row)];
    fn();
}

// Data values are taken straight from the row. Calculated ones need the row to be the one looked
// at, and a row out of range also goes that way, where withRow() refuses it.
QVariant Dataset::valueAt(int row, int index) const {
    const Field& f = field(index);
    if (f.isData() && row >= 0 && row < int(m_rows.size())) {
        const DatasetRow& r = (row == m_cur && isEditing()) ? m_buffer : m_rows[size_t(row)];
        return f.fromStored(r.values[size_t(f.m_slot)]);
    }
    QVariant v;
    withRow(row, [&] { v = f.value(); });
    return v;
}

QVariant Dataset::valueAt(int row, const QString& name) const {
    const int index = fieldIndex(name);
    if (index < 0) throw ErroInterno(QStringLiteral("Campo %1 não encontrado em %2.").arg(name, describe()));
    return valueAt(row, index);
}

QString Dataset::displayTextAt(int row, int index) const {
    QString t;
    withRow(row, [&] { t = field(index).displayText(); });
    return t;
}

QString Dataset::editTextAt(int row, int index) const {
    QString t;
    withRow(row, [&] { t = field(index).editText(); });
    return t;
}

// ---------------------------------------------------------------------------
// Writing an in-memory row back to a table

int Dataset::writeBack(const QString& table, const ColumnValues& key, const QStringList& valueFields,
                       const QString& failure) const {
    // The values come from the current row, or from the buffer during an edit, in stored form and
    // under the same names as the table's columns. The rows here and their state are not changed.
    ColumnValues values;
    for (const QString& name : valueFields)
        values.append({name, field(name).storedValue()});
    return detail::writeBackRow(database(), table, key, values, failure);
}
