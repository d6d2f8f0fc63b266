// The embedded backend: an SQLite file opened in WAL mode.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstring>
#include <mutex>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ado/statement_stop.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/call_waits.h"
#include "platform/ado/backend_support.h"
#include "platform/ado/client_query.h"
#include "platform/ado/client_statements.h"
#include "platform/ado/database_notices.h"
#include "platform/ado/disk_full.h"
#include "platform/ado/physical_connection.h"
#include "platform/ado/sql_parameters.h"
#include "platform/ado/sqlite_bounded_functions.h"
#include "platform/ado/sqlite_like_patterns.h"
#include "platform/ado/sqlite_log_keeper.h"
#include "platform/ado/sqlite_printf.h"
#include "platform/ado/sqlite_temp_space.h"
#include "platform/codepage.h"
#include "platform/formats.h"

namespace orvex::ado {

using codepage::equalsIgnoreCase;
using codepage::asciiLower;
using codepage::gbkLength;
namespace {

constexpr int kBusyTimeoutMs = static_cast<int>(CallWaits::kLimit.count());
// How long a client's command run again holds the write lock at most: half what a write waits;
// and how long a write of the server's own waits for it at most before it is stopped.
constexpr int kRerunHoldMs = kBusyTimeoutMs / 2;
constexpr int kRerunYieldMs = kBusyTimeoutMs / 5;
// How many virtual-machine steps a client statement runs between looks at its deadline.
constexpr int kProgressSteps = 1000;

// How long a client's query runs while the file's log waits for the reads begun before it (see
// SqliteConnection::clientQuery), and what its stop then says to the session itself.
constexpr auto kLogWaitTry = std::chrono::milliseconds(250);
constexpr const char* kLogWaitTryEnded = "the query's try while the log waits ended";

// The write-ahead log's upkeep is SqliteLogKeeper's, on a thread of its own: a commit only tells
// it the log's length, so that nothing runs between a commit and its answer. The file is cut back
// to 16 MiB (kLogFileLimit) whenever the log starts over by itself.
constexpr const char* kLogFileLimit = "PRAGMA journal_size_limit=16777216";

// Gives the session its own busy handler back (see SqliteConnection::waitForTheLock).
void restoreBusyHandler(sqlite3* db, void* session);

int afterCommit(void*, sqlite3* db, const char* schema, int pages) {
    const char* file = sqlite3_db_filename(db, schema);
    if (file != nullptr && *file != '\0') SqliteLogKeeper::committed(file, pages);
    return SQLITE_OK;
}

std::int64_t ticksOf(std::chrono::steady_clock::time_point at) { return at.time_since_epoch().count(); }
std::int64_t ticksNow() { return ticksOf(std::chrono::steady_clock::now()); }

// The waits of this process's sessions for a file's write lock on behalf of the server's own writes
// (a clerk's save, a login). SQLite's busy handler gives the lock to whichever session asks first
// once it is free, so administrators' commands looping for it could keep a clerk's save from it
// until its wait ran out: a client's command asks for the lock only while no such write has waited
// longer than kLongWait, and those go first. A write waiting less (the usual turn behind another
// save) holds no command up, so commands still get their turns among many clerks. Safe to use from
// several threads.
class ServerWrites {
public:
    // One session's wait, as clock ticks: since when, and when it last asked (0: never).
    struct Wait {
        std::atomic<std::int64_t> since{0}, asked{0};
    };

    // The record of a file's waits; it outlives every session, those a pool closes as the process
    // exits too.
    static ServerWrites& of(const std::string& file) {
        static auto* mutex = new std::mutex;
        static auto* files = new std::unordered_map<std::string, std::unique_ptr<ServerWrites>>;
        std::lock_guard lock(*mutex);
        auto& writes = (*files)[file];
        if (!writes) writes = std::make_unique<ServerWrites>();
        return *writes;
    }
    void add(const Wait& wait) {
        std::lock_guard lock(mutex_);
        waits_.insert(&wait);
    }
    void remove(const Wait& wait) {
        std::lock_guard lock(mutex_);
        waits_.erase(&wait);
    }
    // Whether a write still asking for the lock has waited longer than `longer`.
    bool oneWaitsLong(std::chrono::milliseconds longer = kLongWait) const {
        const std::int64_t now = ticksNow();
        const auto ticks = [](auto duration) {
            return std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration).count();
        };
        std::lock_guard lock(mutex_);
        for (const Wait* wait : waits_)
            if (now - wait->asked.load(std::memory_order_relaxed) < ticks(kStillAsking) &&
                now - wait->since.load(std::memory_order_relaxed) > ticks(longer))
                return true;
        return false;
    }

    static constexpr auto kLongWait = std::chrono::milliseconds(100);

private:
    // A wait asks every millisecond and says when its transaction ends; a thread a busy machine
    // keeps waiting for the processor may ask far later, and still waits.
    static constexpr auto kStillAsking = std::chrono::seconds(1);
    mutable std::mutex mutex_;
    std::set<const Wait*> waits_;
};

// A failure after which the session is not to be trusted again: the file was read-only, unreadable
// or damaged when the session met it, and a session keeps what it found at its opening.
bool breaksSession(int rc) {
    switch (rc & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_READONLY: return true;
    default: return false;
    }
}

// The secrets a client's query must not read: every column of sm_session, and sm_opr.passwd
// (which reads as NULL, so that "select *" keeps working).
bool isSessionTable(const char* table) { return table != nullptr && sqlite3_stricmp(table, "sm_session") == 0; }
// The tables ANALYZE keeps its statistics in; no statement but ANALYZE can make one.
bool isStatisticsTable(const char* table) {
    return table != nullptr && (sqlite3_stricmp(table, "sqlite_stat1") == 0 || sqlite3_stricmp(table, "sqlite_stat4") == 0);
}
bool isPasswordColumn(const char* table, const char* column) {
    return table != nullptr && column != nullptr && sqlite3_stricmp(table, "sm_opr") == 0 &&
           sqlite3_stricmp(column, "passwd") == 0;
}

// A decimal's text without the zeros that end its fraction ("1.50" is "1.5", "2.0" is "2").
std::string trimmedDecimal(std::string text) {
    if (text.find('.') == std::string::npos) return text == "-0" ? "0" : text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

// numeric(19,4) (or decimal): a currency value's digits exactly, the type of a money column on
// both databases.
bool isCurrencyNumeric(const std::string& decl) {
    std::string plain;
    for (char c : decl)
        if (c != ' ') plain += c;
    return plain == "numeric(19,4)" || plain == "decimal(19,4)";
}

// The record-set type of a column from its declared type, by SQLite's own affinity rules plus
// the widths and kinds that the declaration names.
bool declaredField(const char* declared, FieldDef& field) {
    if (declared == nullptr || *declared == '\0') return false;
    std::string decl = asciiLower(declared);
    auto size = [&]() -> std::int32_t {
        std::size_t open = decl.find('(');
        if (open == std::string::npos) return 0;
        return static_cast<std::int32_t>(std::atoi(decl.c_str() + open + 1));
    };
    auto has = [&](const char* word) { return decl.find(word) != std::string::npos; };
    if (has("bigint")) field.type = AdoType::adBigInt;
    else if (has("smallint")) field.type = AdoType::adSmallInt;
    else if (has("bool") || decl == "bit") field.type = AdoType::adBoolean;
    else if (has("int")) field.type = AdoType::adInteger;
    else if (has("char") || has("clob") || has("text")) {
        std::int32_t width = size();
        field.type = width > 0 ? AdoType::adVarChar : AdoType::adLongVarChar;
        field.definedSize = width > 0 ? width : kLongFieldSize;
    } else if (has("blob") || has("binary")) {
        field.type = AdoType::adLongVarBinary;
        field.definedSize = kLongFieldSize;
    } else if (has("money") || isCurrencyNumeric(decl)) field.type = AdoType::adCurrency;
    else if (has("real") || has("floa") || has("doub")) field.type = AdoType::adDouble;
    else if (has("timestamp") || has("datetime")) field.type = AdoType::adDBTimeStamp;
    else if (has("date")) field.type = AdoType::adDBDate;
    else if (has("numeric") || has("decimal")) field.type = AdoType::adNumeric;
    else return false;
    return true;
}

Variant columnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return Variant(static_cast<std::int64_t>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return Variant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
    case SQLITE_BLOB: {
        auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, column));
        return Variant(ByteArray(data, data + sqlite3_column_bytes(stmt, column)));
    }
    default: return Variant::null();
    }
}

// The bytes a cell holds beside its value: a text's or a blob's. Asking SQLite for the bytes of
// a number would turn it into text first.
std::size_t heldBytes(sqlite3_stmt* stmt, int column) {
    const int type = sqlite3_column_type(stmt, column);
    return type == SQLITE_TEXT || type == SQLITE_BLOB ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)) : 0;
}

// The columns of a statement as declared: names, and the types of the columns that come from a
// table (an expression has none). They hold while SQLite runs the statement as it was prepared;
// a change of the schema since makes SQLite prepare it again as it steps, and they are read again.
struct DeclaredColumns {
    std::vector<FieldDef> fields;
    std::vector<bool> declared;
    int preparations = 0;  // the statement's automatic re-preparations when they were read
};

int preparations(sqlite3_stmt* stmt) { return sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0); }

DeclaredColumns declaredColumns(sqlite3_stmt* stmt) {
    DeclaredColumns columns;
    columns.preparations = preparations(stmt);
    int count = sqlite3_column_count(stmt);
    for (int c = 0; c < count; ++c) {
        FieldDef field;
        field.name = sqlite3_column_name(stmt, c);
        columns.declared.push_back(declaredField(sqlite3_column_decltype(stmt, c), field));
        columns.fields.push_back(std::move(field));
    }
    return columns;
}

// Field definitions for the collected rows: the declared type where there is one, otherwise
// the kind of the values themselves (expressions, aggregates).
std::vector<FieldDef> fieldsFor(const DeclaredColumns& columns, const Recordset::Cells& cells) {
    int count = static_cast<int>(columns.fields.size());
    std::vector<FieldDef> fields = columns.fields;
    std::size_t rows = count == 0 ? 0 : cells.size() / static_cast<std::size_t>(count);
    for (int c = 0; c < count; ++c) {
        FieldDef& field = fields[static_cast<std::size_t>(c)];
        bool declared = columns.declared[static_cast<std::size_t>(c)];
        bool anyText = false, anyReal = false, anyBlob = false, anyInteger = false, anyBig = false;
        std::size_t textWidth = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            const Variant& v = cells[r * static_cast<std::size_t>(count) + static_cast<std::size_t>(c)];
            if (v.isText()) {
                anyText = true;
                textWidth = std::max(textWidth, gbkLength(v.text()));
            } else if (v.type() == VarType::Double) {
                anyReal = true;
            } else if (v.isByteArray()) {
                anyBlob = true;
            } else if (v.type() == VarType::Int64) {
                anyInteger = true;
                anyBig = anyBig || v.integer() > INT32_MAX || v.integer() < INT32_MIN;
            }
        }
        // Blobs beside other kinds, or a kind the declaration does not name beside it, have no
        // one type that holds them all: the field holds each value in its own kind.
        const bool blobsDeclared = declared && isBinaryType(field.type);
        const bool otherKinds = anyText || anyReal || anyInteger;
        if ((anyBlob && (otherKinds || (declared && !blobsDeclared))) || (blobsDeclared && otherKinds)) {
            field.type = AdoType::adVariant;
            field.definedSize = 0;
            continue;
        }
        if (declared) {
            // SQLite does not hold a column to its declaration; never let the record set refuse
            // what the file holds.
            widenTextField(field, textWidth);
            bool numeric = field.type == AdoType::adInteger || field.type == AdoType::adSmallInt ||
                           field.type == AdoType::adBigInt || field.type == AdoType::adDouble ||
                           field.type == AdoType::adNumeric || field.type == AdoType::adCurrency ||
                           field.type == AdoType::adBoolean;
            if (numeric && (anyText || anyBlob)) {
                field.type = AdoType::adLongVarChar;
                field.definedSize = kLongFieldSize;
            } else if ((field.type == AdoType::adInteger || field.type == AdoType::adSmallInt) && (anyBig || anyReal)) {
                field.type = anyReal ? AdoType::adDouble : AdoType::adBigInt;
            }
            continue;
        }
        if (anyBlob) {
            field.type = AdoType::adLongVarBinary;
            field.definedSize = kLongFieldSize;
        } else if (anyText) {
            field.type = AdoType::adVarChar;
            field.definedSize = static_cast<std::int32_t>(std::max<std::size_t>(textWidth, 1));
        } else if (anyReal) {
            field.type = AdoType::adDouble;
        } else if (anyBig) {
            field.type = AdoType::adBigInt;
        } else if (rows > 0) {
            field.type = AdoType::adInteger;
        } else {
            field.type = AdoType::adVarChar;
            field.definedSize = 255;
        }
    }
    return fields;
}

bool onlyBlanks(const char* tail) {
    if (tail == nullptr) return true;
    std::string_view rest(tail);
    while (!rest.empty()) {
        if (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n' || rest.front() == '\r' ||
            rest.front() == ';') {
            rest.remove_prefix(1);
        } else if (rest.starts_with("--")) {
            std::size_t end = rest.find('\n');
            rest = end == rest.npos ? std::string_view() : rest.substr(end + 1);
        } else if (rest.starts_with("/*")) {
            std::size_t end = rest.find("*/");
            rest = end == rest.npos ? std::string_view() : rest.substr(end + 2);
        } else {
            return false;
        }
    }
    return true;
}

void passReadOnlyWarning(sqlite3* db, const std::string& path) {
    const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
    passWarning(path, !readOnly,
                readOnly ? "database file " + path +
                               " cannot be written: it was opened read-only and every call that writes to it fails "
                               "(a login too); give the user this program runs as write access to the file and its "
                               "folder"
                         : std::string());
}

class SqliteConnection final : public PhysicalConnection {
public:
    explicit SqliteConnection(const std::string& path) {
        if (path.empty()) throw AdoError("The connection string names no database file (Data Source).");
        // Through the VFS that counts the session's temporary files against a client statement's bound.
        int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, sqliteTempSpaceVfs());
        if (rc != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw AdoError(message + ": " + path);
        }
        // SQLite opens a file it may not write for reading only, and says so only when a write
        // fails; every call that writes (a login too) then fails, so the file is named at once.
        passReadOnlyWarning(db_, path);
        sqlite3_extended_result_codes(db_, 1);
        const char* file = sqlite3_db_filename(db_, "main");
        file_ = file && *file ? file : path;
        serverWrites_ = &ServerWrites::of(file_);
        roomShort_ = &SqliteLogKeeper::roomShort(file_);
        readsStopped_ = &SqliteLogKeeper::readsStopped(file_);
        restoreBusyHandler(db_, this);
        sqlite3_set_authorizer(db_, &SqliteConnection::authorize, this);
        // No statement writes the schema's own table or the file's pages as they are, whatever a
        // setting says; and the tokenizer function, which hands out and takes in addresses of this
        // process, is gone from the session.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        for (int arguments : {1, 2})
            sqlite3_create_function(db_, "fts3_tokenizer", arguments, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
        printf_ = std::make_unique<SqlitePrintf>(db_);
        sqlite3_wal_hook(db_, afterCommit, this);
        try {
            run("PRAGMA journal_mode=WAL");
            run("PRAGMA synchronous=NORMAL");
            run("PRAGMA foreign_keys=ON");
            run("PRAGMA case_sensitive_like=ON");
            run(kLogFileLimit);
        } catch (...) {
            sqlite3_close_v2(db_);
            throw;
        }
        functions_ = std::make_unique<SqliteBoundedFunctions>(db_, &SqliteConnection::statementStopped, this);
        addLiveSession(*this);
        serverWrites_->add(serverWait_);
    }

    ~SqliteConnection() override {
        serverWrites_->remove(serverWait_);
        removeLiveSession(*this);
        cache_.forEach(finalize);
        rawCache_.forEach(finalize);
        clientCache_.forEach(finalize);
        for (sqlite3_stmt* stmt : control_) sqlite3_finalize(stmt);
        sqlite3_finalize(dataVersion_);
        sqlite3_close_v2(db_);
    }

    Dialect dialect() const override { return Dialect::SQLite; }

    void interrupt() override { sqlite3_interrupt(db_); }

    std::shared_ptr<Recordset> query(const std::string& sql, const Parameters& parameters, bool raw) override {
        if (raw) {
            beginPendingWrite();
            LikeChoice like(*this, sql);
            Cached& cached = rawQuery(sql);
            preparedUnderTheLike(cached);
            Resetter guard{cached.stmt};
            return fetch(cached.stmt, cached.columns);
        }
        beginPendingWrite();
        Cached& cached = statement(sql);
        refuseWritesWhenReadOnly(cached.stmt);
        releaseReadsBeforeWrite(cached.stmt);
        waitForTheLogBeforeWriting(cached.stmt);
        LikeChoice like(*this, cached, parameters);
        Resetter guard{cached.stmt};
        bind(cached, parameters);
        return fetch(cached.stmt, cached.columns);
    }

    // In a held snapshot: the answer kept from an earlier call while the snapshot's data version
    // (which a commit of any other connection or process changes) and the session's own count of
    // changed rows are the same as when it was read; then nothing the select reads can differ.
    std::shared_ptr<Recordset> queryRemembered(const std::string& sql, const Parameters& parameters) override {
        if (!holding_) return query(sql, parameters, false);
        const std::int64_t version = dataVersion();  // the snapshot's first read: it takes the snapshot
        const std::int64_t changes = sqlite3_total_changes64(db_);
        if (version != rememberedVersion_ || changes != rememberedChanges_ || remembered_.size() >= kRememberedAnswers) {
            remembered_.clear();
            rememberedVersion_ = version;
            rememberedChanges_ = changes;
        }
        // The statement, then each parameter's name (in lower case), type and value.
        std::string key;
        key.reserve(sql.size() + 96);
        key = sql;
        for (const auto& [name, value] : parameters) {
            key += '\0';
            for (char c : name) key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            key += '\0';
            const auto type = static_cast<std::uint16_t>(value.type());
            key += static_cast<char>(type >> 8);
            key += static_cast<char>(type & 0xff);
            key += '\0';
            if (value.isText()) key += value.text();
            else if (!value.isNull() && !value.isEmpty()) key += value.toText();
        }
        if (auto found = remembered_.find(key); found != remembered_.end()) return found->second;
        std::shared_ptr<Recordset> answer = query(sql, parameters, false);
        remembered_.emplace(std::move(key), answer);
        return answer;
    }

    long long execute(const std::string& sql, const Parameters& parameters, bool raw) override {
        beginPendingWrite();
        if (raw) {
            long long changed = 0;
            // The rows of a client's command are counted against its bounds as they come, and dropped.
            AnswerSize dropped(AnswerSize::Rows::Dropped);
            const char* rest = sql.c_str();
            while (!onlyBlanks(rest)) {
                const char* tail = nullptr;
                sqlite3_stmt* stmt = prepare(rest, &tail);
                Finalizer guard{stmt};
                if (client_ != Client::None) inspectClientProgram(stmt);
                refuseWritesWhenReadOnly(stmt);
                releaseReadsBeforeWrite(stmt);
                waitForTheLogBeforeWriting(stmt);
                changed = stepAll(stmt, client_ == Client::Command ? &dropped : nullptr);
                rest = tail;
            }
            return changed;
        }
        Cached& cached = statement(sql);
        refuseWritesWhenReadOnly(cached.stmt);
        releaseReadsBeforeWrite(cached.stmt);
        waitForTheLogBeforeWriting(cached.stmt);
        LikeChoice like(*this, cached, parameters);
        Resetter guard{cached.stmt};
        bind(cached, parameters);
        return stepAll(cached.stmt);
    }

    // A client's text runs with the authorizer on: no setting of the session can change, no other
    // file can be attached, and the secrets read as NULL or are refused; its steps stop at the
    // deadline or when the caller is gone.
    // While the file's log waits for the reads begun before it passed its bound, a query that is
    // short (a window's rows) runs at once all the same: it runs for kLogWaitTry at most, and one
    // that needs longer waits with the others for the log to start over, then runs again from its
    // start (it only reads, so nothing of its first run is left).
    std::shared_ptr<Recordset> clientQuery(const std::string& sql, const ClientQueryBounds& bounds) override {
        beginPendingWrite();
        ClientScope scope(*this, Client::Query, bounds);
        const auto deadline = deadline_;
        const auto started = std::chrono::steady_clock::now();
        const bool trying = SqliteLogKeeper::waitingForReads(file_);
        if (trying && std::chrono::steady_clock::now() + kLogWaitTry < deadline_) {
            deadline_ = std::chrono::steady_clock::now() + kLogWaitTry;
            deadlineReason_ = kLogWaitTryEnded;
        }
        try {
            return runClientQuery(sql, bounds);
        } catch (const AdoError&) {
            if (!trying || stopReason_ != kLogWaitTryEnded) throw;
        }
        deadline_ = deadline;
        deadlineReason_ = stopReason_ = nullptr;
        waitForTheLog();
        // Run again, it has the time it had at its first start: the wait was its call's.
        if (deadline_ != std::chrono::steady_clock::time_point::max())
            deadline_ += std::chrono::steady_clock::now() - started;
        return runClientQuery(sql, bounds);
    }

private:
    std::shared_ptr<Recordset> runClientQuery(const std::string& sql, const ClientQueryBounds& bounds) {
        LikeChoice like(*this, sql);
        // Kept prepared only when the text is short enough to be one of a program's fixed texts,
        // within the cache's byte budget; a longer one is prepared for this run alone.
        Cached* cached = clientCache_.find(sql);
        Cached once;
        Finalizer onceGuard{nullptr};
        if (cached != nullptr) {
            preparedUnderTheLike(*cached);
        } else {
            once = prepareClient(sql);
            if (sql.size() <= kClientTextKept) {
                cached = &clientCache_.add(sql, std::move(once), finalize);
            } else {
                onceGuard.stmt = once.stmt;
                cached = &once;
            }
        }
        Resetter guard{cached->stmt};
        return fetch(cached->stmt, cached->columns, &bounds);
    }

public:

    // A command of the client's may change any setting of the session: the session is closed
    // when it is given back. Its steps stop at the deadline or when the caller is gone, as a
    // query's do, and the rows of its selects are counted against the bounds and dropped.
    // In a write transaction begun for it, it takes the file's write lock only at its first
    // write, so that a command that only reads holds up no other session's write: its
    // transaction begins deferred. Should its first write find the file written by another
    // session since the command first read it (SQLite then refuses the write at once), the
    // command runs again from its start, in a transaction that waits for the write lock first as
    // every other write does; nothing of its first run is left by then.
    long long clientCommand(const std::string& sql, const ClientQueryBounds& bounds) override {
        retired_ = true;
        ClientScope scope(*this, Client::Command, bounds);
        {
            // The wait for the log is its call's, not the command's time.
            const auto waiting = std::chrono::steady_clock::now();
            waitForTheLog();
            if (deadline_ != std::chrono::steady_clock::time_point::max())
                deadline_ += std::chrono::steady_clock::now() - waiting;
        }
        if (!writePending_) return commandOnce(sql);
        writePending_ = false;
        control(Control::Begin);
        try {
            return commandOnce(sql);
        } catch (const AdoError&) {
            if ((failure_ & 0xff) != SQLITE_BUSY) throw;
        }
        if (sqlite3_get_autocommit(db_) == 0) control(Control::Rollback);
        restoreBusyHandler(db_, this);  // whatever the command's first run set
        {
            const CallWait wait{std::chrono::milliseconds(kBusyTimeoutMs)};
            yieldToServerWrites(std::min(wait.until(), deadline_));
        }
        control(Control::BeginImmediate);
        // Run again, it holds the write lock from its start, through all it reads: only so long
        // that another session's write, which waits kBusyTimeoutMs for the lock, still gets it,
        // and no longer once a write of the server's own has waited kRerunYieldMs for it (however
        // many writes queue behind the command, and however slowly a busy machine serves them).
        const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRerunHoldMs);
        if (held < deadline_) {
            deadline_ = held;
            deadlineReason_ = kClientCommandHeldTooLong;
        }
        rerunHolding_ = true;
        struct Released {
            bool& holding;
            ~Released() { holding = false; }
        } released{rerunHolding_};
        return commandOnce(sql);
    }

    // A read-only transaction refuses every statement that would write. It is enforced here
    // rather than with PRAGMA query_only, which expires every prepared statement of the session
    // each time it changes.
    void begin(bool readOnly) override {
        if (holding_ && readOnly) {
            // The held snapshot is a deferred read transaction already: it becomes this one.
            holding_ = false;
            readOnly_ = true;
            return;
        }
        releaseReads();
        // A transaction that writes takes the file's write lock (BEGIN IMMEDIATE) with its first
        // statement, or as a client's command needs it (clientCommand).
        if (readOnly) control(Control::Begin);
        else writePending_ = true;
        readOnly_ = readOnly;
    }
    void commit() override {
        if (writePending_) writePending_ = false;  // no statement ran: nothing began
        else control(Control::Commit);
        endReadOnly();
    }
    void rollback() override {
        writePending_ = false;
        if (sqlite3_get_autocommit(db_) == 0) control(Control::Rollback);
        endReadOnly();
    }

    // A deferred transaction: it takes the read lock at its first read and keeps it until the
    // commit, where each statement outside it would take and drop its own.
    void holdReads() override {
        if (holding_ || sqlite3_get_autocommit(db_) == 0) return;
        control(Control::Begin);
        holding_ = true;
    }
    void releaseReads() override {
        if (!holding_) return;
        holding_ = false;
        if (sqlite3_get_autocommit(db_) == 0) control(Control::Commit);
    }

    bool usable() const override { return !broken_ && !retired_; }
    bool lost() const override { return broken_; }
    bool ping() override { return !broken_; }

private:
    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        std::vector<std::string> names;
        DeclaredColumns columns;
        std::uint64_t like = 0;  // the session's LIKE it was prepared under (likeGeneration_)
    };
    struct Finalizer {
        sqlite3_stmt* stmt;
        ~Finalizer() { sqlite3_finalize(stmt); }
    };
    struct Resetter {
        sqlite3_stmt* stmt;
        ~Resetter() {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    };

    // SQLite's own LIKE, whose prefix the planner finds through an index, runs a statement whose
    // every LIKE has a pattern of work bounded by its length, known before it runs
    // (likesOfBoundedWork); the bounded one runs every other statement. The choice is the session's
    // registration of "like", changed only when a statement needs the other one. Whatever a
    // statement reaches beyond its own text (a view, a trigger, a part of it read twice), the
    // authoriser refuses SQLite's own LIKE past the count its text accounts for, and the statement
    // is prepared again with the bounded one. Statements run outside a choice account for no LIKE.
    //
    // A statement runs only under the LIKE it was prepared under (preparedUnderTheLike): each
    // change of the LIKE begins a new generation, and a statement of an earlier one is prepared
    // anew before it runs. SQLite would prepare it again by itself as it next ran, but keeping
    // which parameters its first preparation's plan depended on: a statement first prepared under
    // the bounded LIKE (whose plan depends on none) and run again under SQLite's own would keep
    // the index range of the pattern bound at that moment for every pattern bound after it.
    struct LikeChoice {
        SqliteConnection& session;
        LikeChoice(SqliteConnection& s, Cached& cached, const Parameters& parameters) : session(s) {
            session.chooseLike(sqlite3_sql(cached.stmt), [&](int index) -> const Variant* {
                if (index < 1 || static_cast<std::size_t>(index) > cached.names.size()) return nullptr;
                return &requiredParameter(parameters, cached.names[static_cast<std::size_t>(index) - 1]);
            });
            session.preparedUnderTheLike(cached);
        }
        // For a text prepared after the choice (see preparedUnderTheLike for one kept prepared).
        LikeChoice(SqliteConnection& s, std::string_view sql) : session(s) { session.chooseLike(sql, nullptr); }
        ~LikeChoice() { session.likesApproved_ = 0; }
    };
    void chooseLike(std::string_view sql, const BoundParameter& parameter) {
        const std::optional<int> bounded = likesOfBoundedWork(sql, parameter);
        likesApproved_ = bounded.value_or(0);
        if (!bounded) useBuiltinLike(false);
        else if (*bounded > 0) useBuiltinLike(true);
    }
    void useBuiltinLike(bool builtin) {
        if (builtin == builtinLike_) return;
        // Whatever the outcome, the session's statements were prepared under another LIKE now.
        ++likeGeneration_;
        if (builtin) {
            OwnReads own(*this);
            if (sqlite3_exec(db_, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr) != SQLITE_OK) {
                functions_->registerLike();
                return;
            }
        } else if (!functions_->registerLike()) {
            throw AdoError("The session's LIKE cannot be changed while one of its statements runs.");
        }
        builtinLike_ = builtin;
    }
    // Prepares a kept statement anew when the session's LIKE changed since it was prepared, its
    // text checked again as at its first preparation (a client's); it keeps its place.
    void preparedUnderTheLike(Cached& cached) {
        if (cached.like == likeGeneration_) return;
        const std::string text = sqlite3_sql(cached.stmt);
        sqlite3_stmt* fresh = prepare(text, nullptr);
        Finalizer guard{fresh};
        if (client_ != Client::None) inspectClientProgram(fresh);
        guard.stmt = nullptr;
        sqlite3_finalize(cached.stmt);
        cached.stmt = fresh;
        cached.columns = declaredColumns(fresh);
        cached.like = likeGeneration_;
    }
    void startLikeCount() {
        likesSeen_ = 0;
        likeRefused_ = false;
    }
    // The first step of a statement, in which SQLite prepares it again where it must (a changed
    // schema, a parameter its plan depends on): a LIKE the authoriser refused then has the bounded
    // one prepare it, in a new generation, so that the statement runs under the LIKE it is
    // prepared under and is prepared anew before it runs in any other.
    int firstStep(sqlite3_stmt* stmt) {
        startLikeCount();
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && likeRefused_) {
            sqlite3_reset(stmt);
            useBuiltinLike(false);
            startLikeCount();
            rc = sqlite3_step(stmt);
        }
        return rc;
    }

    [[noreturn]] void fail(int rc) {
        failure_ = rc;
        if (breaksSession(rc)) broken_ = true;
        // The authorizer's and the progress handler's reasons are clearer than SQLite's words.
        if (!refusal_.empty()) throw AdoError::told(refusal_);
        if ((rc & 0xff) == SQLITE_INTERRUPT && allStatementsStopped()) throw AdoError::told(kServerStopping);
        if ((rc & 0xff) == SQLITE_INTERRUPT && stopReason_ != nullptr) throw AdoError::told(stopReason_);
        if ((rc & 0xff) == SQLITE_FULL && tempSpace_ != nullptr && tempSpace_->refused())
            throw AdoError::told(std::string(client_ == Client::Command ? kClientCommandTempTooLarge : kClientQueryTempTooLarge) +
                                 tempBoundText(tempSpace_->bound()));
        if ((rc & 0xff) == SQLITE_TOOBIG && bounds_ != nullptr)
            throw AdoError::told(std::string(client_ == Client::Command ? kClientCommandValueTooLarge : kClientQueryValueTooLarge) +
                           "（至多 " + std::to_string(bounds_->maxBytes >> 20) + " MB）");
        bool unique = rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY;
        throw AdoError(message(rc), unique ? AdoError::Kind::UniqueViolation : AdoError::Kind::Other, {}, origin(rc));
    }

    // SQLite's words for the failure. A wait for another session's write that ran out is told in
    // Chinese first, naming what waited (in WAL mode only a write waits: reads never do) and the
    // file.
    // A full disk is told in Chinese too, naming the disk and what to do.
    static AdoError::Origin origin(int rc) {
        return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_FULL ? AdoError::Origin::System
                                                                        : AdoError::Origin::Database;
    }
    std::string message(int rc) const {
        const std::string words = sqlite3_errmsg(db_);
        if ((rc & 0xff) == SQLITE_FULL) {
            const char* file = sqlite3_db_filename(db_, "main");
            if (file != nullptr && *file != '\0') SqliteLogKeeper::diskFull(file);
            return sqliteDiskFullText(file ? file : "", client_ == Client::Query) + "\n详细信息: " + words;
        }
        if ((rc & 0xff) != SQLITE_BUSY) return words;
        if (busyRefusal_ != nullptr) return busyRefusal_;
        const char* file = sqlite3_db_filename(db_, "main");
        return std::string(kDatabaseBusy) + "本次调用等待了 " + secondsText(lastWait_) +
               " 秒仍未轮到，已放弃，请稍后再试（数据库文件 " + (file ? file : "") + "）\n详细信息: " + words;
    }

    void run(const char* sql) {
        char* error = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            std::string words = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            if (breaksSession(rc)) broken_ = true;
            if ((rc & 0xff) == SQLITE_FULL) throw AdoError(message(rc), AdoError::Kind::Other, {}, origin(rc));
            throw AdoError(words);
        }
    }

    // The end of a transaction: also the end of its wait for the file's lock.
    void endReadOnly() {
        readOnly_ = false;
        ownWaited_ = {};
        serverWait_.asked.store(0, std::memory_order_relaxed);
    }

    // A write never runs inside the held snapshot: it could not commit over a snapshot that
    // another session's write has made old, and it would be kept until the snapshot ends.
    void releaseReadsBeforeWrite(sqlite3_stmt* stmt) {
        if (holding_ && stmt != nullptr && !sqlite3_stmt_readonly(stmt)) releaseReads();
    }

    void refuseWritesWhenReadOnly(sqlite3_stmt* stmt) const {
        if (readOnly_ && !sqlite3_stmt_readonly(stmt)) throw AdoError("attempt to write a readonly database");
    }

    // A client's statement begins its long reads only while the log may take them: past its bound
    // the log waits for the reads begun before to end (SqliteLogKeeper), and a command, or a query
    // that did not end within its try, waits with it as long as its call may wait, the snapshot
    // this session holds let go meanwhile (it is one of those reads); then it is refused, saying
    // why. Inside a transaction of the caller's its reads have begun already.
    void waitForTheLog() {
        if (!SqliteLogKeeper::waitingForReads(file_)) return;
        releaseReads();
        if (sqlite3_get_autocommit(db_) == 0) return;
        const CallWait wait{std::chrono::milliseconds(kBusyTimeoutMs)};
        if (SqliteLogKeeper::admitted(file_, std::min(wait.until(), deadline_))) return;
        throw AdoError::told(std::string(kDatabaseLogWaiting) + "本次调用等待了 " + wait.waitedSeconds() +
                             " 秒仍未轮到，没有执行，请稍后再试（数据库文件 " + file_ + "）");
    }

    // A client's command from its start, in the transaction as it stands: it fails when it leaves
    // any operator with another password than he had (see samePasswords), whatever form of
    // statement did it (an INSERT naming the column, a REPLACE or OR REPLACE rewriting a whole row,
    // renames), so the caller rolls it back.
    long long commandOnce(const std::string& sql) {
        failure_ = SQLITE_OK;
        const OperatorPasswords before = operatorPasswords();
        const long long changed = execute(sql, {}, true);
        if (!samePasswords(before, operatorPasswords())) throw AdoError::told(kClientSecretRefused);
        return changed;
    }

    // Takes the write lock of the transaction begin() left to its first statement.
    void beginPendingWrite() {
        if (!writePending_) return;
        writePending_ = false;
        waitForTheLogBeforeWriting(nullptr);
        control(Control::BeginImmediate);
    }

    // A write begins only while the file's log may grow (SqliteLogKeeper::writeAdmitted): one that
    // would begin a write transaction (`stmt` writes outside one, or nullptr: a transaction that
    // writes begins) waits first, as long as its call may wait, and is then refused with nothing
    // written. Inside a transaction its write has begun already.
    void waitForTheLogBeforeWriting(sqlite3_stmt* stmt) {
        if (sqlite3_get_autocommit(db_) == 0 || (stmt != nullptr && sqlite3_stmt_readonly(stmt))) return;
        if (SqliteLogKeeper::writeAdmitted(file_, std::chrono::steady_clock::now())) return;
        const CallWait wait{std::chrono::milliseconds(kBusyTimeoutMs)};
        const auto until = client_ == Client::None ? wait.until() : std::min(wait.until(), deadline_);
        if (SqliteLogKeeper::writeAdmitted(file_, until)) return;
        throw AdoError::told(std::string(kWriteWaitedForLog) + "本次调用等待了 " + wait.waitedSeconds() +
                             " 秒仍未轮到，没有保存，请稍后再试（数据库文件 " + file_ + "）");
    }

    // The transaction statements run on every call, so each is prepared once per session.
    enum class Control { Begin, BeginImmediate, Commit, Rollback, Count };
    // They are the session's own, also in the middle of a client's command.
    void control(Control which) {
        OwnReads own(*this);
        static const char* const texts[] = {"BEGIN", "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
        sqlite3_stmt*& stmt = control_[static_cast<int>(which)];
        if (stmt == nullptr) {
            int rc = sqlite3_prepare_v3(db_, texts[static_cast<int>(which)], -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
            if (rc != SQLITE_OK) fail(rc);
        }
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            failure_ = rc;
            if (breaksSession(rc)) broken_ = true;
            throw AdoError(message(rc), AdoError::Kind::Other, {}, origin(rc));
        }
    }

    // A client's own query text, checked once to be one statement that only reads, then kept
    // prepared like the program's statements.
    Cached& rawQuery(const std::string& sql) {
        if (Cached* found = rawCache_.find(sql)) return *found;
        const char* tail = nullptr;
        sqlite3_stmt* stmt = prepare(sql, &tail);
        Finalizer guard{stmt};
        if (!onlyBlanks(tail)) throw AdoError("A query may hold only one statement.");
        if (!sqlite3_stmt_readonly(stmt)) throw AdoError("attempt to write a readonly database");
        Cached cached{stmt, {}, declaredColumns(stmt), likeGeneration_};
        guard.stmt = nullptr;
        return rawCache_.add(sql, std::move(cached), finalize);
    }

    // What the authorizer lets a client's text do, and why a client statement stopped. No value
    // the text makes (a text or a blob) may be larger than its whole answer may be: SQLite refuses
    // it as it grows past that length, before it is held whole; and its temporary files together
    // hold no more than the bound of them.
    enum class Client { None, Query, Command };
    struct ClientScope {
        SqliteConnection& session;
        int length;  // the session's own longest value, given back at the end
        TempSpaceScope temp;
        ClientScope(SqliteConnection& s, Client kind, const ClientQueryBounds& bounds)
            : session(s), temp(bounds.maxTempBytes) {
            session.client_ = kind;
            session.bounds_ = &bounds;
            session.tempSpace_ = &temp;
            session.refusal_.clear();
            session.stopReason_ = nullptr;
            session.deadlineReason_ = nullptr;
            session.clientStarted_ = std::chrono::steady_clock::now();
            session.deadline_ = bounds.timeout > std::chrono::milliseconds::zero()
                                    ? std::chrono::steady_clock::now() + bounds.timeout
                                    : std::chrono::steady_clock::time_point::max();
            sqlite3_progress_handler(session.db_, kProgressSteps, &SqliteConnection::progress, &session);
            const int longest = static_cast<int>(std::min<std::size_t>(bounds.maxBytes, INT_MAX));
            length = sqlite3_limit(session.db_, SQLITE_LIMIT_LENGTH, longest);
        }
        ~ClientScope() {
            sqlite3_limit(session.db_, SQLITE_LIMIT_LENGTH, length);
            session.client_ = Client::None;
            session.bounds_ = nullptr;
            session.tempSpace_ = nullptr;
            sqlite3_progress_handler(session.db_, 0, nullptr, nullptr);
        }
    };

    // The session's own statements in the middle of a client's text: the authoriser lets them be.
    struct OwnReads {
        SqliteConnection& session;
        Client was;
        explicit OwnReads(SqliteConnection& s) : session(s), was(s.client_) { session.client_ = Client::None; }
        ~OwnReads() { session.client_ = was; }
    };

    // The settings that can leave the file corrupt: the schema's own table made writable, the
    // schema's version counter set by hand (prepared statements of every session then read a
    // changed schema as unchanged), and no rollback journal or no waiting for the disk, under
    // which a crash or power loss in the middle of a write leaves a broken file. The value is
    // judged as SQLite reads it, not by its spelling; reading any of them, and every other
    // setting, is left to the command.
    static bool corruptsTheFile(const char* pragma, const char* value) {
        if (pragma == nullptr || value == nullptr) return false;
        const auto is = [](const char* a, const char* b) { return sqlite3_stricmp(a, b) == 0; };
        if (is(pragma, "writable_schema") || is(pragma, "schema_version")) return true;
        if (is(pragma, "journal_mode")) {
            // SQLite takes the first mode, in its own order, that the value begins.
            const std::size_t n = std::strlen(value);
            for (const char* mode : {"delete", "persist", "off", "truncate", "memory", "wal"})
                if (sqlite3_strnicmp(value, mode, static_cast<int>(n)) == 0) return is(mode, "off") || is(mode, "memory");
            return false;
        }
        if (is(pragma, "synchronous")) return synchronousLevelOff(value);
        return false;
    }

    // The settings SQLite keeps for the whole process rather than for the session: the heap's
    // limits (one low enough fails every allocation of every session) and the folders of temporary
    // files. A command that retires its session may change the session's own settings, never
    // these; reading them is left to it.
    static bool reachesTheProcess(const char* pragma, const char* value) {
        if (pragma == nullptr || value == nullptr) return false;
        for (const char* process : {"hard_heap_limit", "soft_heap_limit", "temp_store_directory", "data_store_directory"})
            if (sqlite3_stricmp(pragma, process) == 0) return true;
        return false;
    }

    // The settings that would move a statement's sort outside its bounds: the sorter's worker
    // threads, whose temporary files are their own, and a page cache larger than the session's
    // own (2,000 KiB), which holds the sort in the server's memory instead of in the files the
    // bound counts. A smaller cache is left to the command; a number SQLite could read otherwise
    // than plain decimal is refused.
    static bool movesTheSort(const char* pragma, const char* value) {
        if (pragma == nullptr || value == nullptr) return false;
        if (sqlite3_stricmp(pragma, "threads") == 0) return true;
        if (sqlite3_stricmp(pragma, "cache_size") != 0) return false;
        const bool negative = *value == '-';
        if (*value == '-' || *value == '+') ++value;
        long long number = 0;
        std::size_t digits = 0;
        for (; value[digits] >= '0' && value[digits] <= '9'; ++digits) {
            if (digits == 9) return true;
            number = number * 10 + (value[digits] - '0');
        }
        if (value[digits] != '\0') return true;
        constexpr long long kSessionCacheKiB = 2000, kPageKiB = 4;
        return (negative ? number : number * kPageKiB) > kSessionCacheKiB;
    }

    // Whether SQLite sets synchronous=OFF for the value: a number is taken modulo 256 and its
    // level is (number + 1) modulo 8, 0 and 1 both meaning OFF; a word is one of SQLite's few
    // (no, off and false are 0), anything else the default NORMAL. A number SQLite could read
    // otherwise than plain decimal (hex, very long) is refused.
    static bool synchronousLevelOff(const char* value) {
        if (*value >= '0' && *value <= '9') {
            unsigned long number = 0;
            std::size_t digits = 0;
            for (; value[digits] >= '0' && value[digits] <= '9'; ++digits) {
                if (digits == 9) return true;
                number = number * 10 + static_cast<unsigned long>(value[digits] - '0');
            }
            if (value[digits] == 'x' || value[digits] == 'X') return true;
            return (((number & 0xff) + 1) & 7) <= 1;
        }
        for (const char* off : {"no", "off", "false"})
            if (sqlite3_stricmp(value, off) == 0) return true;
        return false;
    }

    // What a client's command may do: read and write the rows of the tables, the secrets aside,
    // and work with temporary tables of its own (they go with the session, which ends with the
    // command). No other file is attached, and nothing of the schema is made, changed or dropped:
    // a trigger or view of its making could otherwise fire on the system's own writes, or read
    // the secrets for someone else. Each change of the schema comes with its own action, refused
    // here; the rows SQLite writes to its schema table for one are its own record of it, which no
    // statement can write itself (the session is defensive). The one table a command makes is the
    // statistics table of ANALYZE, under a name SQLite keeps for itself. The transaction is the
    // server's: the command neither ends, opens nor nests one.
    static int authorizeCommand(SqliteConnection& session, int action, const char* first, const char* second) {
        const auto refuse = [&](std::string why) {
            session.refusal_ = std::move(why);
            return SQLITE_DENY;
        };
        const auto schemaTable = [](const char* table) {
            return table != nullptr && (sqlite3_stricmp(table, "sqlite_master") == 0 ||
                                        sqlite3_stricmp(table, "sqlite_schema") == 0);
        };
        switch (action) {
        case SQLITE_PRAGMA:
            if (reachesTheProcess(first, second))
                return refuse(std::string(kClientProcessPragmaRefused) + codepage::asciiLower(first));
            // Setting it registers SQLite's own LIKE again, whose work no deadline reaches.
            if (first != nullptr && second != nullptr && sqlite3_stricmp(first, "case_sensitive_like") == 0)
                return refuse(std::string(kClientFunctionPragmaRefused) + codepage::asciiLower(first));
            if (first != nullptr && second != nullptr && sqlite3_stricmp(first, "temp_store") == 0)
                return refuse(std::string(kClientTempStorePragmaRefused) + codepage::asciiLower(first));
            if (movesTheSort(first, second))
                return refuse(std::string(kClientSortPragmaRefused) + codepage::asciiLower(first));
            if (!corruptsTheFile(first, second)) return SQLITE_OK;
            return refuse(std::string(kClientPragmaRefused) + codepage::asciiLower(first));
        case SQLITE_ATTACH:
        case SQLITE_DETACH: return refuse(kClientAttachRefused);
        case SQLITE_READ:
            if (isSessionTable(first) || isPasswordColumn(first, second)) return refuse(kClientSecretRefused);
            return SQLITE_OK;
        case SQLITE_UPDATE:
            if (isSessionTable(first) || isPasswordColumn(first, second)) return refuse(kClientSecretRefused);
            return SQLITE_OK;
        case SQLITE_INSERT:
            return isSessionTable(first) ? refuse(kClientSecretRefused) : SQLITE_OK;
        case SQLITE_DELETE:
            if (isSessionTable(first)) return refuse(kClientSecretRefused);
            return schemaTable(first) ? refuse(kClientSchemaRefused) : SQLITE_OK;
        case SQLITE_FUNCTION:
            if (second != nullptr && sqlite3_stricmp(second, "load_extension") == 0) return refuse(kClientSettingRefused);
            return SQLITE_OK;
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT: return refuse(kClientTransactionRefused);
        case SQLITE_CREATE_TABLE:
            return isStatisticsTable(first) ? SQLITE_OK : refuse(kClientSchemaRefused);
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
        case SQLITE_ANALYZE:
        case SQLITE_REINDEX:
        case SQLITE_CREATE_TEMP_TABLE:
        case SQLITE_CREATE_TEMP_INDEX:
        case SQLITE_DROP_TEMP_TABLE:
        case SQLITE_DROP_TEMP_INDEX: return SQLITE_OK;
        default: return refuse(kClientSchemaRefused);
        }
    }

    static int authorize(void* self, int action, const char* first, const char* second, const char*, const char*) {
        auto& session = *static_cast<SqliteConnection*>(self);
        if (action == SQLITE_FUNCTION && session.builtinLike_ && second != nullptr && sqlite3_stricmp(second, "like") == 0 &&
            ++session.likesSeen_ > session.likesApproved_) {
            session.likeRefused_ = true;
            return SQLITE_DENY;
        }
        if (session.client_ == Client::None) return SQLITE_OK;
        if (session.client_ == Client::Command) return authorizeCommand(session, action, first, second);
        switch (action) {
        case SQLITE_PRAGMA:
        case SQLITE_ATTACH:
        case SQLITE_DETACH: session.refusal_ = kClientSettingRefused; return SQLITE_DENY;
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT: session.refusal_ = kClientTransactionRefused; return SQLITE_DENY;
        case SQLITE_FUNCTION:
            if (second != nullptr && sqlite3_stricmp(second, "load_extension") == 0) {
                session.refusal_ = kClientSettingRefused;
                return SQLITE_DENY;
            }
            return SQLITE_OK;
        case SQLITE_READ:
            if (isSessionTable(first)) {
                session.refusal_ = "查询中不允许读取会话表 sm_session";
                return SQLITE_DENY;
            }
            return isPasswordColumn(first, second) ? SQLITE_IGNORE : SQLITE_OK;
        default: return SQLITE_OK;
        }
    }

    static int progress(void* self) {
        auto& session = *static_cast<SqliteConnection*>(self);
        const bool command = session.client_ == Client::Command;
        // A short statement (a window's rows) ends by itself before the room is gone.
        const bool lasting = session.deadlineReason_ != kLogWaitTryEnded &&
                             std::chrono::steady_clock::now() - session.clientStarted_ >= kLogWaitTry;
        if (lasting && session.roomShort_->load(std::memory_order_relaxed))
            session.stopReason_ = command ? kClientCommandStoppedForRoom : kClientQueryStoppedForRoom;
        else if (lasting && session.readsStopped_->load(std::memory_order_relaxed))
            session.stopReason_ = command ? kClientCommandStoppedForLog : kClientQueryStoppedForLog;
        else if (session.rerunHolding_ && session.serverWrites_->oneWaitsLong(std::chrono::milliseconds(kRerunYieldMs)))
            session.stopReason_ = kClientCommandHeldTooLong;
        else if (std::chrono::steady_clock::now() >= session.deadline_)
            session.stopReason_ = session.deadlineReason_ != nullptr ? session.deadlineReason_
                                  : command                         ? kClientCommandTimedOut
                                                                    : kClientQueryTimedOut;
        else if (CallWatch::currentAbandoned())
            session.stopReason_ = command ? kClientCommandCancelled : kClientQueryCancelled;
        return session.stopReason_ != nullptr ? 1 : 0;
    }

    // SQLite's busy handler for the session: a statement that finds the file's lock held by another
    // session asks again every millisecond while the call it runs for may still wait (CallWaits:
    // all the call's waits together, however many statements wait and however SQLite splits each
    // wait into tries), then gives up saying how long the call waited. Outside every call a
    // statement, or the transaction it is part of, waits kBusyTimeoutMs by itself. A write of the
    // server's own tells ServerWrites since when its call waits; a client's command asks again
    // only while none has waited long (ServerWrites::oneWaitsLong), and never past its own deadline.
    static int busy(void* self, int tries) { return static_cast<SqliteConnection*>(self)->waitForTheLock(tries) ? 1 : 0; }
    friend void restoreBusyHandler(sqlite3* db, void* session);

    bool waitForTheLock(int tries) {
        using Clock = std::chrono::steady_clock;
        CallWaits* call = CallWaits::current();
        // The time since the last try is waited (the sleep and any yield between the tries).
        const auto asked = [&] {
            const auto now = Clock::now();
            const auto since = now - lastAsked_;
            lastAsked_ = now;
            if (call) call->add(since);
            else ownWaited_ += since;
        };
        const auto waited = [&] { return call ? call->waited() : ownWaited_; };
        if (tries == 0) {
            if (!call && sqlite3_get_autocommit(db_) != 0) ownWaited_ = {};
            lastAsked_ = Clock::now();
            lastWait_ = {};
            busyRefusal_ = nullptr;
        } else {
            asked();
        }
        // A wait whose write could no longer be committed ends at once: the server stops, or the
        // caller gave up or would no longer get the answer in time.
        busyRefusal_ = allStatementsStopped() ? kServerStopping : CallWatch::currentCommitRefusal();
        if (busyRefusal_ != nullptr) {
            lastWait_ = waited();
            return false;
        }
        auto limit = lastAsked_ + (call ? call->left() : std::chrono::milliseconds(kBusyTimeoutMs) - ownWaited_);
        if (client_ == Client::Command) {
            limit = std::min(limit, deadline_);
            yieldToServerWrites(limit);
            asked();
        } else {
            serverWait_.since.store(ticksOf(lastAsked_ - waited()), std::memory_order_relaxed);
            serverWait_.asked.store(ticksOf(lastAsked_), std::memory_order_relaxed);
        }
        if (Clock::now() >= limit) {
            asked();
            lastWait_ = waited();
            return false;
        }
        sqlite3_sleep(1);
        return true;
    }

    // Waits, until `limit` at most, while a write of the server's own has waited long for the
    // file's lock.
    void yieldToServerWrites(std::chrono::steady_clock::time_point limit) const {
        while (serverWrites_->oneWaitsLong() && std::chrono::steady_clock::now() < limit) sqlite3_sleep(1);
    }

    // Whether the statement now running is to stop, asked from within a long function call: the
    // server stops, or a client's statement met its deadline or lost its caller.
    static bool statementStopped(void* self) {
        auto& session = *static_cast<SqliteConnection*>(self);
        return allStatementsStopped() || (session.client_ != Client::None && progress(&session) != 0);
    }

    // A value as the file holds it: its type and its bytes.
    using StoredValue = std::pair<int, std::string>;

    // The operators' passwords as the file holds them: by row, and by name.
    struct OperatorPasswords {
        bool exists = false;
        std::map<std::int64_t, std::pair<std::string, StoredValue>> byRow;  // rid: code, passwd
        std::map<std::string, StoredValue> byName;                          // code: passwd
    };

    // Read by the session itself, the authoriser's client scope set aside. A file without the
    // operators' table (not a system database) holds no password.
    OperatorPasswords operatorPasswords() {
        OwnReads own(*this);
        OperatorPasswords passwords;
        {
            sqlite3_stmt* table =
                prepare("select count(*) from main.sqlite_schema where type = 'table' and name = 'sm_opr'", nullptr);
            Finalizer guard{table};
            passwords.exists = sqlite3_step(table) == SQLITE_ROW && sqlite3_column_int(table, 0) > 0;
        }
        if (!passwords.exists) return passwords;
        sqlite3_stmt* stmt = prepare("select rid, code, passwd from main.sm_opr", nullptr);
        Finalizer guard{stmt};
        const auto stored = [&](int column) {
            const int type = sqlite3_column_type(stmt, column);  // before the bytes are asked for
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
            return StoredValue{type, std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))};
        };
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const std::string code = stored(1).second;
            const StoredValue passwd = stored(2);
            passwords.byRow[sqlite3_column_int64(stmt, 0)] = {code, passwd};
            passwords.byName[code] = passwd;
        }
        if (rc != SQLITE_DONE) throw AdoError(message(rc));
        return passwords;
    }

    // Whether every operator kept his password, compared by type and bytes: a row keeps its own,
    // a name keeps the one it had, and a new operator has none (the empty text; the server's own
    // insert sets it).
    static bool samePasswords(const OperatorPasswords& before, const OperatorPasswords& after) {
        if (!before.exists) return true;
        const StoredValue none{SQLITE_TEXT, ""};
        for (const auto& [rid, row] : after.byRow) {
            const auto& [code, passwd] = row;
            const auto sameRow = before.byRow.find(rid);
            if (passwd != (sameRow != before.byRow.end() ? sameRow->second.second : none)) return false;
            const auto sameName = before.byName.find(code);
            if (sameName != before.byName.end() && sameName->second != passwd) return false;
        }
        return true;
    }

    // The b-trees of the secrets in the file: the root page of each, with the column of the
    // password there (-1: every column is secret, as in the sessions' table and its indexes).
    std::map<int, int> secretTrees() {
        OwnReads own(*this);
        std::map<int, int> trees;
        sqlite3_stmt* found = prepare(
            "select s.rootpage, t.cid from main.sqlite_schema s, pragma_table_info(s.name, 'main') t where "
            "s.type = 'table' and lower(s.name) = 'sm_opr' and lower(t.name) = 'passwd' union all select "
            "s.rootpage, i.seqno from main.sqlite_schema s, pragma_index_info(s.name, 'main') i where "
            "s.type = 'index' and lower(s.tbl_name) = 'sm_opr' and lower(i.name) = 'passwd' union all select "
            "rootpage, -1 from main.sqlite_schema where type in ('table', 'index') and lower(tbl_name) = 'sm_session'",
            nullptr);
        Finalizer guard{found};
        while (sqlite3_step(found) == SQLITE_ROW) trees[sqlite3_column_int(found, 0)] = sqlite3_column_int(found, 1);
        return trees;
    }

    // Refuses a client's statement by what its compiled program (EXPLAIN of the same text) does
    // with the file, whatever the text says:
    // - it reads the system's tables, not the engine's own: a virtual table (the statements
    //   prepared on the session, the file's pages, a setting or a function as a table) is never
    //   opened;
    // - it never opens the sessions' b-trees: not a column, a row, a count or a comparison of
    //   theirs may reach the client. Only ANALYZE (its program alone loads the statistics) reads
    //   them, to count;
    // - sm_opr.passwd is not read from the table or an index holding it, and no record of the
    //   operators' b-trees is moved whole (a copy of whole rows into a table of the same shape
    //   asks the authoriser about no column).
    // The authoriser is asked about every column a statement names, but not about one compared
    // through USING or NATURAL JOIN (a RIGHT or FULL join's too), nor about a whole-row copy. Only
    // cursors opened for reading count on the operators' tree: a write's own cursor reads the whole
    // row to write it again, which hands nothing to the client; what a command writes to the
    // passwords is judged by its effect (clientCommand). A column the authoriser made read as NULL
    // is no read in the program.
    void inspectClientProgram(sqlite3_stmt* stmt) {
        if (sqlite3_stmt_isexplain(stmt) != 0) return;  // shows a program, reads no data
        const std::map<int, int> secrets = secretTrees();
        const std::vector<ProgramStep> steps = programOf(stmt);
        const bool analyze = std::any_of(steps.begin(), steps.end(),
                                         [](const ProgramStep& step) { return step.op == "LoadAnalysis"; });
        std::map<int, int> cursors;  // cursor: the secret column on it
        for (const ProgramStep& step : steps) {
            const std::string_view op = step.op;
            if (op == "VOpen") throw AdoError::told(kClientEngineTableRefused);
            if (op == "OpenDup") {
                if (const auto held = cursors.find(step.p2); held != cursors.end()) cursors[step.p1] = held->second;
                else cursors.erase(step.p1);
                continue;
            }
            if (op.starts_with("Open") || op == "ReopenIdx" || op == "SorterOpen") {
                const auto secret = secrets.find(step.p2);
                const bool onFile = secret != secrets.end() && step.p3 == 0 && op != "OpenEphemeral" &&
                                    op != "OpenAutoindex" && op != "OpenPseudo" && op != "SorterOpen";
                if (onFile && secret->second < 0 && !analyze) throw AdoError::told(kClientSecretRefused);
                const bool reads = onFile && (op == "OpenRead" || op == "ReopenIdx");
                if (reads) cursors[step.p1] = secret->second;
                else cursors.erase(step.p1);
                continue;
            }
            const auto held = cursors.find(op == "RowCell" ? step.p2 : step.p1);
            if (held == cursors.end() || held->second < 0) continue;
            if (op == "RowData" || op == "RowCell" || (op == "Column" && held->second == step.p2))
                throw AdoError::told(kClientSecretRefused);
        }
    }

    struct ProgramStep {
        std::string op;
        int p1, p2, p3;
    };
    // The steps of the statement's compiled program, as EXPLAIN lists them.
    std::vector<ProgramStep> programOf(sqlite3_stmt* stmt) {
        const std::string text = std::string("EXPLAIN ") + sqlite3_sql(stmt);
        sqlite3_stmt* program = prepare(text, nullptr);
        Finalizer guard{program};
        std::vector<ProgramStep> steps;
        while (sqlite3_step(program) == SQLITE_ROW)
            steps.push_back({reinterpret_cast<const char*>(sqlite3_column_text(program, 1)), sqlite3_column_int(program, 2),
                             sqlite3_column_int(program, 3), sqlite3_column_int(program, 4)});
        return steps;
    }

    // A client's query text, checked to be one statement that only reads.
    Cached prepareClient(const std::string& sql) {
        const char* tail = nullptr;
        sqlite3_stmt* stmt = prepare(sql, &tail);
        Finalizer guard{stmt};
        if (!onlyBlanks(tail)) throw AdoError("A query may hold only one statement.");
        if (!sqlite3_stmt_readonly(stmt)) throw AdoError("attempt to write a readonly database");
        inspectClientProgram(stmt);
        guard.stmt = nullptr;
        return Cached{stmt, {}, declaredColumns(stmt), likeGeneration_};
    }

    sqlite3_stmt* prepare(const std::string& sql, const char** tail) {
        return prepare(sql.c_str(), tail);
    }
    sqlite3_stmt* prepare(const char* sql, const char** tail) {
        sqlite3_stmt* stmt = nullptr;
        startLikeCount();
        int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, tail);
        if (rc != SQLITE_OK && likeRefused_) {
            useBuiltinLike(false);
            startLikeCount();
            rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, tail);
        }
        if (rc != SQLITE_OK) fail(rc);
        if (stmt == nullptr) throw AdoError("The statement text is empty.");
        return stmt;
    }

    Cached& statement(const std::string& sql) {
        if (Cached* found = cache_.find(sql)) return *found;
        PositionalSql positional = toPositional(sql, MarkerStyle::QuestionNumber);
        const char* tail = nullptr;
        sqlite3_stmt* stmt = prepare(positional.text, &tail);
        if (!onlyBlanks(tail)) {
            sqlite3_finalize(stmt);
            throw AdoError("A statement with parameters may hold only one statement.");
        }
        return cache_.add(sql, Cached{stmt, std::move(positional.names), declaredColumns(stmt), likeGeneration_}, finalize);
    }

    void bind(const Cached& cached, const Parameters& parameters) {
        for (std::size_t i = 0; i < cached.names.size(); ++i) {
            bindValue(cached.stmt, static_cast<int>(i + 1), requiredParameter(parameters, cached.names[i]));
        }
    }

    // SQLite has no exact decimal: a whole amount is kept as an integer, any other as the real that
    // reads back as the very same amount; an amount no real keeps (more than fifteen significant
    // digits) is refused before anything is written, never kept as another amount.
    static int bindAmount(sqlite3_stmt* stmt, int index, Currency amount) {
        if (amount.scaled % 10000 == 0) return sqlite3_bind_int64(stmt, index, amount.scaled / 10000);
        const double real = realOfCurrency(amount);
        bool same = false;
        try {
            same = currencyOfReal(real) == amount;
        } catch (const VariantError&) {
            // the real's fifteen digits round past the largest amount
        }
        if (!same) throw AdoError::told(amountNotKeptText(formats::formatCurrency(amount)));
        return sqlite3_bind_double(stmt, index, real);
    }
    // A decimal is bound as the amount it is (four decimals at most), or as the real that writes
    // it with its digits; refused otherwise.
    static int bindDecimal(sqlite3_stmt* stmt, int index, const Decimal& decimal) {
        const std::string text = trimmedDecimal(decimal.toString());
        try {
            const Currency amount = decimal.toCurrency();
            if (formats::formatCurrency(amount) == text) return bindAmount(stmt, index, amount);
        } catch (const VariantError&) {
            // beyond a currency value: a real may still keep it
        }
        const double real = decimal.toDouble();
        if (formats::formatFloat(real) != text) throw AdoError::told(amountNotKeptText(text));
        return sqlite3_bind_double(stmt, index, real);
    }

    void bindValue(sqlite3_stmt* stmt, int index, const Variant& value) {
        int rc = SQLITE_OK;
        switch (value.type()) {
        case VarType::Empty:
        case VarType::Null: rc = sqlite3_bind_null(stmt, index); break;
        case VarType::Boolean: rc = sqlite3_bind_int(stmt, index, value.boolean() ? 1 : 0); break;
        case VarType::Single:
        case VarType::Double: rc = sqlite3_bind_double(stmt, index, value.real()); break;
        case VarType::Currency: rc = bindAmount(stmt, index, value.currency()); break;
        case VarType::Decimal: rc = bindDecimal(stmt, index, value.decimal()); break;
        case VarType::Date: {
            std::string text = formats::isoDate(value.dateTime());
            if (value.dateTime().days != formats::dateOnly(value.dateTime()).days) text += " " + formats::isoTime(value.dateTime());
            rc = sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case VarType::Text:
            refuseNulInText(value.text());
            rc = sqlite3_bind_text(stmt, index, value.text().data(), static_cast<int>(value.text().size()),
                                   SQLITE_TRANSIENT);
            break;
        case VarType::ByteArray:
            rc = sqlite3_bind_blob(stmt, index, value.bytes().data(), static_cast<int>(value.bytes().size()),
                                   SQLITE_TRANSIENT);
            break;
        case VarType::Dispatch: throw AdoError("A record set cannot be bound as a parameter value.");
        default:
            if (value.type() == VarType::UInt64 && value.unsignedInteger() > INT64_MAX)
                throw AdoError("Parameter value is out of range.");
            rc = sqlite3_bind_int64(stmt, index, value.integer());
        }
        if (rc != SQLITE_OK) fail(rc);
    }

    // Runs the statement to its end; the rows it gives are dropped, each counted first when
    // `dropped` is given (against the client's bounds).
    long long stepAll(sqlite3_stmt* stmt, AnswerSize* dropped = nullptr) {
        int rc = firstStep(stmt);
        for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
            if (dropped == nullptr) continue;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) dropped->addCell(heldBytes(stmt, c));
            dropped->endRow(*bounds_);
        }
        if (rc != SQLITE_DONE) fail(rc);
        return sqlite3_column_count(stmt) == 0 || !sqlite3_stmt_readonly(stmt) ? sqlite3_changes64(db_) : 0;
    }

    std::shared_ptr<Recordset> fetch(sqlite3_stmt* stmt, DeclaredColumns& declared,
                                     const ClientQueryBounds* bounds = nullptr) {
        if (sqlite3_column_count(stmt) == 0) throw AdoError("Operation is not allowed when the object is closed.");
        int rc = firstStep(stmt);
        // The first step runs the statement as the schema is now; a table changed since it was
        // prepared may have given it other columns.
        if (preparations(stmt) != declared.preparations) {
            if (client_ != Client::None) inspectClientProgram(stmt);
            declared = declaredColumns(stmt);
        }
        const int columns = static_cast<int>(declared.fields.size());
        Recordset::Cells cells;
        cells.reserve(static_cast<std::size_t>(columns));
        AnswerSize size(AnswerSize::Rows::Answered, deadline_);
        for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
            for (int c = 0; c < columns; ++c) {
                // Counted before the value is copied: an answer past the bounds is never built.
                if (bounds) size.addCell(heldBytes(stmt, c));
                cells.push_back(columnValue(stmt, c));
            }
            if (bounds) size.endRow(*bounds);
        }
        if (rc != SQLITE_DONE) fail(rc);
        const std::size_t width = static_cast<std::size_t>(columns);
        std::vector<FieldDef> fields = fieldsFor(declared, cells);
        // An integer column holds no value past 32 bits (fieldsFor widens it then): its values
        // are given the field's form here rather than through the record set's conversion.
        for (std::size_t c = 0; c < width; ++c) {
            if (fields[c].type != AdoType::adInteger) continue;
            for (std::size_t at = c; at < cells.size(); at += width)
                if (cells[at].type() == VarType::Int64) cells[at] = Variant(static_cast<std::int32_t>(cells[at].integer()));
        }
        return buildRecordset(std::move(fields), std::move(cells));
    }

    std::int64_t dataVersion() {
        if (dataVersion_ == nullptr) {
            const int rc =
                sqlite3_prepare_v3(db_, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &dataVersion_, nullptr);
            if (rc != SQLITE_OK) fail(rc);
        }
        Resetter guard{dataVersion_};
        const int rc = sqlite3_step(dataVersion_);
        if (rc != SQLITE_ROW) fail(rc);
        return sqlite3_column_int64(dataVersion_, 0);
    }

    // Which LIKE runs the session's statements (see LikeChoice): SQLite's own, or the bounded one,
    // and its generation: how many times it has changed.
    // For the statement now run, how many LIKEs its text was found to give patterns of bounded
    // work, how many the authoriser met in its latest preparation, and whether it refused one.
    bool builtinLike_ = false;
    std::uint64_t likeGeneration_ = 0;
    int likesApproved_ = 0;
    int likesSeen_ = 0;
    bool likeRefused_ = false;

    sqlite3* db_ = nullptr;
    std::unique_ptr<SqlitePrintf> printf_;  // after the session closes
    std::unique_ptr<SqliteBoundedFunctions> functions_;  // after the session closes
    static void finalize(Cached& cached) { sqlite3_finalize(cached.stmt); }

    // Answers kept by queryRemembered(), all read at one data version and count of changes.
    static constexpr std::size_t kRememberedAnswers = 64;
    std::unordered_map<std::string, std::shared_ptr<Recordset>> remembered_;
    std::int64_t rememberedVersion_ = -1;
    std::int64_t rememberedChanges_ = -1;
    sqlite3_stmt* dataVersion_ = nullptr;

    StatementCache<Cached> cache_;
    StatementCache<Cached> rawCache_;
    StatementCache<Cached> clientCache_{kClientCacheBytes};
    Client client_ = Client::None;
    std::string refusal_;                // why the authorizer refused the client's text
    const char* stopReason_ = nullptr;   // why the progress handler stopped a client statement
    std::chrono::steady_clock::time_point clientStarted_;  // when the client's text began
    std::chrono::steady_clock::time_point deadline_;
    const char* deadlineReason_ = nullptr;  // what passing deadline_ says, where not the bound's time
    sqlite3_stmt* control_[static_cast<int>(Control::Count)] = {};
    bool broken_ = false;
    bool retired_ = false;  // a client's command may have changed the session: not reused
    bool readOnly_ = false;
    bool holding_ = false;  // a snapshot held by holdReads() is open
    bool writePending_ = false;  // a write transaction was begun and no statement has run in it
    bool rerunHolding_ = false;  // a client's command runs again holding the write lock
    int failure_ = SQLITE_OK;   // the result code of the last failure
    std::string file_;                      // the session's file, as SQLite names it
    const std::atomic<bool>* roomShort_ = nullptr;    // of the session's file (SqliteLogKeeper)
    const std::atomic<bool>* readsStopped_ = nullptr;  // of the session's file (SqliteLogKeeper)
    ServerWrites* serverWrites_ = nullptr;  // of the session's file
    ServerWrites::Wait serverWait_;         // this session's, for the server's own writes
    std::chrono::steady_clock::time_point lastAsked_;  // the last try of a wait for the file's lock
    std::chrono::steady_clock::duration ownWaited_{};  // outside every call: the statement's or transaction's
    std::chrono::steady_clock::duration lastWait_{};   // the call's waits when the last one gave up
    const char* busyRefusal_ = nullptr;  // why the last wait for the lock ended before its time
    const ClientQueryBounds* bounds_ = nullptr;  // of the client's text now running
    const TempSpaceScope* tempSpace_ = nullptr;  // of the client's text now running
};

void restoreBusyHandler(sqlite3* db, void* session) { sqlite3_busy_handler(db, &SqliteConnection::busy, session); }

}  // namespace

void warnOfUnwritableSqliteFile(const std::string& path) {
    sqlite3* db = nullptr;
    // Opening reads nothing of the file yet; whether it could be opened for writing is known.
    if (!path.empty() && sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
        passReadOnlyWarning(db, path);
    sqlite3_close_v2(db);
}

std::unique_ptr<PhysicalConnection> openSqlite(const ConnectionString& connectionString) {
    return std::make_unique<SqliteConnection>(connectionString.value("Data Source"));
}

}  // namespace orvex::ado
