#include "server/frame/entity_data_object.h"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "platform/ado/ado_error.h"
#include "platform/formats.h"
#include "server/frame/engine_messages.h"
#include "server/frame/like_pattern.h"
#include "server/frame/server_error.h"
#include "shared/row_as_read.h"

namespace orvex::server {
namespace {

std::string trimmedBlanks(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The amount a text writes exactly ("[-+]digits[.digits]", four decimals at most once its last
// zeros are dropped), never read through a real; nothing for any other text or a larger amount.
std::optional<Currency> exactAmount(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    try {
        const Decimal decimal = Decimal::fromString(text);
        const std::string written = decimal.toString();
        const std::size_t point = written.find('.');
        // A fifth decimal would be rounded away: the text is then no amount.
        if (point != std::string::npos && written.find_last_not_of('0') > point + 4) return std::nullopt;
        return decimal.toCurrency();
    } catch (const VariantError&) {
        return std::nullopt;
    }
}

// A text bound to a number column is turned into the number before either database sees it: the
// empty text (blanks only, too) is 0; an integer out of range, or a text that is no number, fails
// the statement with a conversion message, the same on SQLite and on PostgreSQL.
Variant numberFromText(const std::string& text, ColumnKind kind) {
    std::string plain = trimmedBlanks(text);
    if (kind == ColumnKind::Integer) {
        if (plain.empty()) return Variant(std::int32_t{0});
        std::string_view digits = plain;
        if (digits.front() == '+') digits.remove_prefix(1);
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc::result_out_of_range ||
            (error == std::errc() && end == digits.data() + digits.size() && (value > INT32_MAX || value < INT32_MIN)))
            throw ado::AdoError("The conversion of the varchar value '" + text + "' overflowed an int column.");
        if (error != std::errc() || end != digits.data() + digits.size())
            throw ado::AdoError("Conversion failed when converting the varchar value '" + text + "' to data type int.");
        return Variant(static_cast<std::int32_t>(value));
    }
    if (kind == ColumnKind::Money) {
        if (plain.empty()) return Variant(Currency{0});
        const std::optional<Currency> amount = exactAmount(plain);
        if (!amount) throw ado::AdoError("Error converting data type varchar to numeric.");
        return Variant(*amount);
    }
    if (plain.empty()) return Variant(0.0);
    double value = 0;
    if (!formats::parseFloat(plain, value)) throw ado::AdoError("Error converting data type varchar to float.");
    return Variant(value);
}

// A value of the search text as an SQL string literal: in single quotes, each quote doubled.
std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

bool sameValue(const Variant& given, const Variant& stored) {
    if (given.isNull() || stored.isNull()) return given.isNull() && stored.isNull();
    return given.toText() == stored.toText();
}

bool blank(const Variant& value) {
    return value.isEmpty() || value.isNull() || (value.isText() && value.text().empty());
}

// A value as a number: numbers as they are, texts as they read; false for anything else.
bool numberOf(const Variant& value, double& number) {
    if (value.isText()) return formats::parseFloat(trimmedBlanks(value.text()), number);
    if (value.isByteArray() || value.isRecordset()) return false;
    try {
        number = value.toDouble();
        return true;
    } catch (...) {
        return false;
    }
}

// A value as an amount: an amount as it is, a decimal, integer, text or real as the amount it
// writes; nothing for anything else.
std::optional<Currency> amountOf(const Variant& value) {
    try {
        switch (value.type()) {
            case VarType::Currency: return value.currency();
            case VarType::Decimal: return value.decimal().toCurrency();
            case VarType::Text: return exactAmount(trimmedBlanks(value.text()));
            case VarType::Single:
            case VarType::Double: return currencyOfReal(value.real());
            default:
                if (value.isInteger()) return exactAmount(value.toText());
                return std::nullopt;
        }
    } catch (const VariantError&) {
        return std::nullopt;
    }
}

// Whether the stored value is still the one the caller read. A dialog shows Null and the empty
// text alike, so for a text column neither hides a value from its user; a number is compared as a
// number, whichever of the database's or the wire's forms carried it, and its Null only equals an
// empty read.
bool sameAsRead(const Variant& read, const Variant& stored, ColumnKind kind) {
    // A byte array SQLite keeps in a column of another kind is the same only as those very bytes.
    if (read.isByteArray() || stored.isByteArray()) return read == stored;
    if (kind == ColumnKind::Text) {
        if (blank(read) || blank(stored)) return blank(read) && blank(stored);
        return read.toText() == stored.toText();
    }
    if (blank(read) || stored.isNull()) return blank(read) && stored.isNull();
    // Two amounts a real cannot tell apart are still two amounts.
    if (kind == ColumnKind::Money) {
        const std::optional<Currency> a = amountOf(read), b = amountOf(stored);
        if (a && b) return *a == *b;
    }
    double readNumber = 0, storedNumber = 0;
    if (numberOf(read, readNumber) && numberOf(stored, storedNumber)) return readNumber == storedNumber;
    return read.toText() == stored.toText();
}

}  // namespace

TEntityDataObject::TEntityDataObject(const TableSettings& settings, ado::Connection& connection)
    : settings_(settings), connection_(&connection), fieldList_(settings.columnList()),
      values_(settings.columns.size()) {
    connection_->open();
}

TEntityDataObject::~TEntityDataObject() {
    try {
        // Closing inside a transaction would roll back the work of the call that began it, which
        // another object of the call may still be doing.
        if (!connection_->inTransaction()) connection_->close();
    } catch (...) {
        // closing cannot be reported from here; the session is discarded
    }
}

std::size_t TEntityDataObject::index(const std::string& column) const {
    int i = settings_.columnIndex(column);
    if (i < 0) throw std::out_of_range("no column " + column + " in " + settings_.name);
    return static_cast<std::size_t>(i);
}

void TEntityDataObject::Set(const std::string& column, const Variant& value) { values_[index(column)] = value; }
const Variant& TEntityDataObject::Get(const std::string& column) const { return values_[index(column)]; }

void TEntityDataObject::Clear() {
    orderBy_.clear();
    rowAsRead_.reset();
    for (Variant& value : values_) value = Variant();
}

void TEntityDataObject::SetDefaults() {
    for (std::size_t i = 1; i < values_.size(); ++i) {
        const ColumnSetting& column = settings_.columns[i];
        if (!column.defaulted || assigned(i)) continue;
        values_[i] = column.kind == ColumnKind::Text ? Variant(std::string()) : Variant(std::int32_t{0});
    }
}

std::string TEntityDataObject::selectAll() const {
    std::string text;
    text.reserve(fieldList_.size() + settings_.name.size() + 48);  // room for the usual where clause
    return text.append("select ").append(fieldList_).append(" from ").append(settings_.name).append(" ");
}

std::string TEntityDataObject::tableName() const { return settings_.caption + "(" + settings_.name + ")"; }

void TEntityDataObject::fail(const std::string& message) const { throw BusinessError(message); }

void TEntityDataObject::duplicateKey(const std::string& label) const {
    fail(engineMessage(EngineMessage::DuplicateKey, tableName(), label));
}

void TEntityDataObject::CheckPK(const std::string& label) const {
    if (!assigned(0)) fail(engineMessage(EngineMessage::KeyNotAssigned, tableName(), label));
}

void TEntityDataObject::CheckAK(const std::string& label) const {
    for (const std::string& column : settings_.uniqueKey)
        if (!assigned(index(column)))
            fail(engineMessage(EngineMessage::UniqueKeyNotAssigned, tableName(), label));
}

void TEntityDataObject::CheckNotNull(const std::string& label) const {
    for (std::size_t i = 1; i < values_.size(); ++i)
        if (settings_.columns[i].notNull && !assigned(i))
            fail(engineMessage(EngineMessage::ColumnNull, tableName(), label, settings_.columns[i].caption));
}

std::string TEntityDataObject::KeyClause() const {
    std::string clause = "where   ";
    for (std::size_t i = 0; i < settings_.uniqueKey.size(); ++i) {
        if (i > 0) clause += "   and  ";
        clause += settings_.uniqueKey[i] + "=:H_" + settings_.uniqueKey[i];
    }
    return clause + " ";
}

Variant TEntityDataObject::boundValue(std::size_t column) const {
    const Variant& value = values_[column];
    if (value.isEmpty()) return Variant::null();
    ColumnKind kind = settings_.columns[column].kind;
    if (kind != ColumnKind::Text && value.isText()) return numberFromText(value.text(), kind);
    return value;
}

ado::Parameters TEntityDataObject::parametersFor(const std::vector<std::string>& columns) const {
    ado::Parameters parameters;
    parameters.reserve(columns.size());
    for (const std::string& column : columns) parameters.emplace_back("H_" + column, boundValue(index(column)));
    return parameters;
}

ado::Parameters TEntityDataObject::keyParameters() const { return parametersFor(settings_.uniqueKey); }

void TEntityDataObject::open(std::string sql, const std::vector<std::string>& boundColumns) {
    sql_ = std::move(sql);
    recordset_ = connection_->query(sql_, parametersFor(boundColumns));
}

long long TEntityDataObject::exec(std::string sql, const std::vector<std::string>& boundColumns) {
    sql_ = std::move(sql);
    return connection_->execute(sql_, parametersFor(boundColumns));
}

void TEntityDataObject::runKeyTest(const ado::Parameters& parameters) {
    sql_ = "select rid from " + settings_.name + " " + KeyClause();
    recordset_ = connection_->query(sql_, parameters);
}

void TEntityDataObject::CheckAKInsert(const std::string& label) {
    runKeyTest(keyParameters());
    if (recordset_->recordCount() > 0) duplicateKey(label);
}

void TEntityDataObject::CheckAKUpdate(const std::string& label) {
    ado::Parameters parameters = keyParameters();
    // An update that changes only part of a composite key is tested with the stored values of
    // the other key columns, so that it cannot make the key of another row.
    bool anyKey = false, allKeys = true;
    for (const std::string& column : settings_.uniqueKey) {
        bool given = assigned(index(column));
        anyKey = anyKey || given;
        allKeys = allKeys && given;
    }
    if (anyKey && !allKeys && assigned(0)) {
        auto stored = connection_->query(selectAll() + "where rid=:H_rid",
                                         parametersFor({"rid"}));
        if (stored->recordCount() == 1) {
            for (std::size_t i = 0; i < settings_.uniqueKey.size(); ++i)
                if (!assigned(index(settings_.uniqueKey[i]))) parameters[i].second = stored->value(settings_.uniqueKey[i]);
        }
    }
    runKeyTest(parameters);
    std::size_t rows = recordset_->recordCount();
    if (rows == 0) return;
    if (rows == 1 && assigned(0) && recordset_->value(std::size_t{0}).toInt64() == boundValue(0).toInt64()) return;
    duplicateKey(label);
}

void TEntityDataObject::selectByRid() {
    open(selectAll() + "where rid=:H_rid", {"rid"});
}

void TEntityDataObject::reselectUpdated() {
    if (recordset_->recordCount() == 0)
        fail(engineMessage(EngineMessage::UpdateNone, tableName()));
    if (recordset_->recordCount() > 1)
        fail(engineMessage(EngineMessage::UpdateMany, tableName()));
}

void TEntityDataObject::selectByKey() { open(selectAll() + KeyClause(), settings_.uniqueKey); }

ado::GroupedStatement TEntityDataObject::command(std::string sql, ado::Parameters parameters) const {
    return {std::move(sql), std::move(parameters), false};
}

ado::GroupedStatement TEntityDataObject::reselectByRid() const {
    return {selectAll() + "where rid=:H_rid", parametersFor({"rid"}), true};
}

std::vector<ado::GroupedOutcome> TEntityDataObject::runTogether(const std::vector<ado::GroupedStatement>& statements) {
    sql_ = statements.back().sql;
    return connection_->runTogether(statements);
}

ado::GroupedStatement TEntityDataObject::lockByRid() const {
    ado::GroupedStatement select = reselectByRid();
    if (connection_->dialect() == ado::Dialect::PostgreSQL) select.sql += " for update";
    return select;
}

void TEntityDataObject::checkRowAsRead(const Recordset& stored, const std::string& label) const {
    const std::string changed = ChangedSinceRead(stored);
    if (!changed.empty()) fail(engineMessage(EngineMessage::ChangedSinceRead, tableName(), label, changed));
}

std::string TEntityDataObject::ChangedSinceRead(const Recordset& stored) const {
    if (!rowAsRead_ || stored.recordCount() != 1) return {};
    std::string changed;
    // Every column the row as read holds is compared, found as the closed list's rule finds it
    // (row_as_read::FieldOf); the key (the first column) names the row, and a name the table
    // lacks was not read from it.
    for (std::size_t column = 1; column < settings_.columns.size(); ++column) {
        const ColumnSetting& setting = settings_.columns[column];
        const int field = row_as_read::FieldOf(*rowAsRead_, setting.name);
        if (field < 0) continue;
        const Variant& now = stored.cell(0, stored.fieldIndex(setting.name));
        if (sameAsRead(rowAsRead_->cell(0, static_cast<std::size_t>(field)), now, setting.kind)) continue;
        changed += (changed.empty() ? "" : "、") + (setting.caption.empty() ? setting.name : setting.caption);
    }
    return changed;
}

void TEntityDataObject::updateAndReselect(std::string update, const std::vector<std::string>& boundColumns,
                                          const std::string& label, bool compareRowAsRead) {
    // The row is read back in the update's round trip; should the update fail, the transaction
    // it failed rolls back what followed it. A caller that sent the row as it read it has the
    // stored row read (and locked) ahead of the update in the same round trip, and compared
    // before anything of the update's answer counts: a refusal rolls the update back with the
    // transaction.
    const bool compare = compareRowAsRead && rowAsRead_;
    std::vector<ado::GroupedStatement> statements;
    if (compare) statements.push_back(lockByRid());
    statements.push_back(command(std::move(update), parametersFor(boundColumns)));
    statements.push_back(reselectByRid());
    const std::vector<ado::GroupedOutcome> outcomes = runTogether(statements);
    const std::size_t written = compare ? 1 : 0;
    if (compare) checkRowAsRead(*outcomes[0].rows(), label);
    try {
        outcomes[written].changed();
    } catch (const ado::AdoError& e) {
        if (!label.empty() && e.kind() == ado::AdoError::Kind::UniqueViolation) duplicateKey(label);
        throw;
    }
    recordset_ = outcomes[written + 1].rows();
    reselectUpdated();
}

void TEntityDataObject::Insert() {
    const std::string label = "新增";
    CheckAK(label);
    CheckNotNull(label);
    CheckAKInsert(label);
    std::vector<std::string> columns;
    std::string names, markers;
    for (std::size_t i = 1; i < settings_.columns.size(); ++i) {
        const std::string& column = settings_.columns[i].name;
        columns.push_back(column);
        names += (i > 1 ? "," : "") + column;
        markers += (i > 1 ? ",:H_" : ":H_") + column;
    }
    // The insert, its display order and the read-back travel in one round trip. Each answer is
    // judged in turn as before; a write whose answer fails the insert has its transaction rolled
    // back, and with it what the statements after it did.
    std::vector<ado::GroupedStatement> statements;
    statements.push_back(
        command("insert into " + settings_.name + "(" + names + ") values(" + markers + ")", parametersFor(columns)));
    if (settings_.displayOrder)
        statements.push_back(command("update " + settings_.name + " set orderno=rid " + KeyClause(), keyParameters()));
    statements.push_back({selectAll() + KeyClause(), parametersFor(settings_.uniqueKey), true});
    const std::vector<ado::GroupedOutcome> outcomes = runTogether(statements);
    long long inserted = 0;
    try {
        inserted = outcomes[0].changed();
    } catch (const ado::AdoError& e) {
        // Another call inserted the same key between the key test and this insert.
        if (e.kind() == ado::AdoError::Kind::UniqueViolation) duplicateKey(label);
        throw;
    }
    if (inserted != 1) fail(engineMessage(EngineMessage::InsertNothing, tableName()));
    if (settings_.displayOrder) {
        long long ordered = outcomes[1].changed();
        if (ordered == 0)
            fail(engineMessage(EngineMessage::InsertOrderNone, tableName()));
        if (ordered > 1)
            fail(engineMessage(EngineMessage::InsertOrderMany, tableName()));
    }
    recordset_ = outcomes.back().rows();
    if (recordset_->recordCount() == 0)
        fail(engineMessage(EngineMessage::InsertReselectNone, tableName()));
    if (recordset_->recordCount() > 1)
        fail(engineMessage(EngineMessage::InsertReselectMany, tableName()));
}

void TEntityDataObject::DeleteByPK() {
    CheckPK("按主键进行删除");
    // The row is read and deleted in one round trip: a delete the read refuses deletes nothing
    // (the read found no row by its key), or is rolled back with the failed write.
    // A caller that sent the row as it read it has the row locked by the read and compared
    // before the delete's answer counts; a refusal rolls the delete back with the transaction.
    const std::vector<ado::GroupedOutcome> outcomes =
        runTogether({rowAsRead_ ? lockByRid() : reselectByRid(),
                     command("delete from " + settings_.name + " where rid=:H_rid", parametersFor({"rid"}))});
    recordset_ = outcomes[0].rows();
    if (recordset_->recordCount() == 0)
        fail(engineMessage(EngineMessage::DeleteSelectNone, tableName()));
    if (recordset_->recordCount() > 1)
        fail(engineMessage(EngineMessage::DeleteSelectMany, tableName()));
    checkRowAsRead(*recordset_, "删除");
    long long deleted = outcomes[1].changed();
    if (deleted == 0) fail(engineMessage(EngineMessage::DeleteNone, tableName()));
    if (deleted > 1) fail(engineMessage(EngineMessage::DeleteMany, tableName()));
}

void TEntityDataObject::DeleteByRef() {
    std::string text = "delete from " + settings_.name + " ";
    std::string connector = "where ";
    std::vector<std::string> bound;
    for (const ColumnSetting* reference : settings_.referenceColumns()) {
        if (reference->references.onDelete != DeleteRule::Cascade) continue;
        const std::string& column = reference->name;
        if (!assigned(index(column))) continue;
        text += connector + column + " =:H_" + column;
        connector = " and ";
        bound.push_back(column);
    }
    if (bound.empty()) return;
    exec(text, bound);
}

void TEntityDataObject::UpdateByPK() {
    const std::string label = "修改";
    CheckPK(label);
    CheckAKUpdate(label);
    std::string assignments;
    std::vector<std::string> bound;
    for (std::size_t i = 1; i < settings_.columns.size(); ++i) {
        if (!assigned(i)) continue;
        const std::string& column = settings_.columns[i].name;
        assignments += (bound.empty() ? "" : ",") + column + "=:H_" + column;
        bound.push_back(column);
    }
    if (bound.empty()) return;
    bound.push_back("rid");
    updateAndReselect("update " + settings_.name + " set " + assignments + " where rid=:H_rid", bound, label, true);
}

void TEntityDataObject::IncrementByPK(const std::string& column) {
    CheckPK("修改");
    index(column);  // an unknown column is a programming error, caught before any statement
    std::string update = "update " + settings_.name + " set " + column + "=" + column + "+1 where rid=:H_rid";
    if (connection_->dialect() == ado::Dialect::PostgreSQL) {
        // The row comes back from the update itself: outside a transaction the statement is one
        // of its own, whose row lock lasts no longer than the statement, however far the caller is.
        open(std::move(update) + " returning " + fieldList_, {"rid"});
        reselectUpdated();
        return;
    }
    // SQLite's answer to a returning clause names no declared types: the row is read back in the
    // update's round trip instead, by the select every other read of the row runs.
    updateAndReselect(std::move(update), {"rid"}, "");
}

void TEntityDataObject::LocateByPK() {
    CheckPK("按主键进行记录定位");
    selectByRid();
    if (recordset_->recordCount() == 0)
        fail(engineMessage(EngineMessage::LocateNone, tableName()));
    if (recordset_->recordCount() > 1)
        fail(engineMessage(EngineMessage::LocateMany, tableName()));
}

void TEntityDataObject::LocateByPKAsRead(const std::string& label) {
    CheckPK("按主键进行记录定位");
    recordset_ = runTogether({lockByRid()})[0].rows();
    if (recordset_->recordCount() == 0)
        fail(engineMessage(EngineMessage::LocateNone, tableName()));
    if (recordset_->recordCount() > 1)
        fail(engineMessage(EngineMessage::LocateMany, tableName()));
    checkRowAsRead(*recordset_, label);
}

void TEntityDataObject::LocateByAK() {
    CheckAK("按唯一关键字进行记录定位");
    selectByKey();
    if (recordset_->recordCount() == 0)
        fail(engineMessage(EngineMessage::LocateByKeyNone, tableName()));
    if (recordset_->recordCount() > 1)
        fail(engineMessage(EngineMessage::LocateByKeyMany, tableName()));
}

bool TEntityDataObject::IsEqual() {
    CheckPK("检查输入字段值是否和数据库相同");
    selectByRid();
    bool found = recordset_->recordCount() > 0;
    for (std::size_t i = 1; i < values_.size(); ++i) {
        if (!assigned(i)) continue;
        Variant stored = found ? recordset_->value(i) : Variant::null();
        if (!sameValue(values_[i], stored)) return false;
    }
    return true;
}

void TEntityDataObject::QueryByPK() {
    CheckPK("按主键进行记录的查找");
    selectByRid();
}

void TEntityDataObject::QueryByAK() {
    CheckAK("按唯一关键字进行记录的查找");
    selectByKey();
}

std::string TEntityDataObject::orderClause() {
    if (settings_.displayOrder) {
        orderBy_ = (orderBy_.empty() ? "" : orderBy_ + ",") + "orderno";
        orderBy_ = "order by " + orderBy_;
    } else if (!orderBy_.empty()) {
        orderBy_ = "order by " + orderBy_;
    }
    return orderBy_;
}

void TEntityDataObject::QueryBlurBy() {
    std::string text = selectAll();
    std::string connector = "where ";
    ado::Parameters parameters;
    for (const QueryColumn& query : settings_.queryColumns) {
        std::size_t i = index(query.name);
        if (!assigned(i)) continue;
        Variant value = boundValue(i);
        if (query.op == QueryOperator::Equal) {
            text += connector + query.name + " = :H_" + query.name;
        } else {
            text += connector + query.name + " like :H_" + query.name;
            const std::string pattern = likeText(*connection_, value.isNull() ? "" : value.toText());
            value = query.op == QueryOperator::Contains ? "%" + pattern + "%"
                    : query.op == QueryOperator::Prefix ? pattern + "%"
                                                        : "%" + pattern;
        }
        connector = " and ";
        parameters.emplace_back("H_" + query.name, std::move(value));
    }
    sql_ = text + " " + orderClause();
    recordset_ = connection_->query(sql_, parameters);
}

void TEntityDataObject::QueryMatchBy() {
    std::string text = selectAll();
    std::string connector = "where ";
    std::vector<std::string> bound;
    for (std::size_t i = 0; i < settings_.columns.size(); ++i) {
        if (!assigned(i)) continue;
        const std::string& column = settings_.columns[i].name;
        text += connector + column + "=:H_" + column;
        connector = " and ";
        bound.push_back(column);
    }
    open(text + " " + orderClause(), bound);
}

void TEntityDataObject::Search() {
    std::string text = selectAll();
    std::string connector = "where ";
    std::vector<std::string> bound;
    for (const QueryColumn& query : settings_.queryColumns) {
        if (!assigned(index(query.name))) continue;
        text += connector + query.name + "=:H_" + query.name;
        connector = " and ";
        bound.push_back(query.name);
    }
    ado::Parameters parameters = parametersFor(bound);
    if (!searchValue_.empty() && !settings_.searchColumns.empty()) {
        std::string terms;
        const std::string pattern = "%" + likeText(*connection_, searchValue_) + "%";
        // A bound search text serves the "like" and the wrapped "=" terms alike.
        if (settings_.searchTextBound) parameters.emplace_back("H_searchvalue", Variant(pattern));
        for (const SearchColumn& search : settings_.searchColumns) {
            if (!terms.empty()) terms += " or ";
            const std::string wrapped = settings_.searchTextBound ? ":H_searchvalue" : literal("%" + searchValue_ + "%");
            terms += search.like                   ? search.name + " like " + (settings_.searchTextBound ? wrapped : literal(pattern))
                     : settings_.searchEqualsWrapped ? search.name + " = " + wrapped
                                                     : search.name + " = " + literal(searchValue_);
        }
        text += connector + " (" + terms + ") ";
    }
    sql_ = text + " " + orderBy_;
    recordset_ = connection_->query(sql_, parameters);
}

void TEntityDataObject::CheckRef(const std::string& column) {
    if (!assigned(index(column)))
        fail(engineMessage(EngineMessage::ReferenceNotAssigned, tableName(), {}, column));
    open("select rid from " + settings_.name + " where " + column + "=:H_" + column, {column});
    if (recordset_->recordCount() > 0)
        fail(engineMessage(EngineMessage::ReferenceInUse, tableName(), {}, column));
}

}  // namespace orvex::server
