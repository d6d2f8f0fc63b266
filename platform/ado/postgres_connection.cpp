// The network backend: a PostgreSQL server through libpq. Parameters are sent untyped, as text,
// so the server takes each as the type its place in the statement asks for (a text compared
// with or stored in a number column becomes a number there) and one statement text serves both
// databases without casts.
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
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
#include "platform/ado/reader_seats.h"
#include "platform/ado/receive_limit.h"
#include "platform/ado/sql_parameters.h"
#include "platform/codepage.h"
#include "platform/formats.h"
#include "platform/hex.h"
#include "platform/net.h"

namespace orvex::ado {

using codepage::equalsIgnoreCase;
using codepage::asciiLower;
namespace {


// Type identifiers of the built-in types (pg_type.oid).
enum : Oid {
    kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kMoney = 790, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083,
    kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
};

// The first warning the server gave a client's command while it runs (see clientCommand).
struct CommandWarning {
    bool watching = false;
    std::string text;
};

void receiveNotice(void* watched, const PGresult* notice) {
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY);
    const char* text = PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
    passNotice(severity ? severity : "NOTICE", text ? text : "");
    auto* warning = static_cast<CommandWarning*>(watched);
    const char* kind = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (warning->watching && warning->text.empty() && kind != nullptr && std::string_view(kind) == "WARNING")
        warning->text = std::string(text ? text : "").substr(0, kNoticeBytes);
}

struct PgResult {
    PGresult* result;
    ~PgResult() { PQclear(result); }
};

// The results of a pipeline's statements, cleared together.
struct PgResults {
    explicit PgResults(std::size_t count) : results(count, nullptr) {}
    PgResults(const PgResults&) = delete;
    PgResults& operator=(const PgResults&) = delete;
    ~PgResults() {
        for (PGresult* result : results) PQclear(result);
    }
    std::vector<PGresult*> results;
};

// The type modifier of numeric(19,4): the precision in the high half, the scale in the low, plus
// the four bytes of the header PostgreSQL counts in every modifier.
// The SQLSTATE of a write the server could not make for want of disk space.
constexpr std::string_view kDiskFullState = "53100";

// A client's statement runs in one process of the database server: the bound of its temporary
// files (temp_file_limit) and its memory count each process, and parallel workers would each have
// the whole of them. Set for the statement's transaction just before it, after anything the
// client's text set, as its other bounds are; the planner reads it as the statement is planned.
constexpr const char* kOneProcessPerStatement =
    "select pg_catalog.set_config('max_parallel_workers_per_gather', '0', true)";

constexpr int kCurrencyNumericModifier = ((19 << 16) | 4) + 4;

FieldDef fieldFor(const PGresult* result, int column) {
    FieldDef field;
    field.name = PQfname(result, column);
    int modifier = PQfmod(result, column);
    switch (PQftype(result, column)) {
    case kBool: field.type = AdoType::adBoolean; break;
    case kBytea: field.type = AdoType::adLongVarBinary; field.definedSize = kLongFieldSize; break;
    case kInt8: field.type = AdoType::adBigInt; break;
    case kInt2: field.type = AdoType::adSmallInt; break;
    case kInt4:
    case kOid: field.type = AdoType::adInteger; break;
    case kFloat4: field.type = AdoType::adSingle; break;
    case kFloat8: field.type = AdoType::adDouble; break;
    case kMoney: field.type = AdoType::adCurrency; break;
    // numeric(19,4) holds a currency value's digits exactly: the money column of both databases.
    case kNumeric: field.type = modifier == kCurrencyNumericModifier ? AdoType::adCurrency : AdoType::adNumeric; break;
    case kDate: field.type = AdoType::adDBDate; break;
    case kTime: field.type = AdoType::adDBTime; break;
    case kTimestamp:
    case kTimestampTz: field.type = AdoType::adDBTimeStamp; break;
    case kChar:
    case kName:
    case kBpchar:
    case kVarchar:
        if (modifier > 4) {
            field.type = AdoType::adVarChar;
            field.definedSize = modifier - 4;
            break;
        }
        [[fallthrough]];
    default: field.type = AdoType::adLongVarChar; field.definedSize = kLongFieldSize;
    }
    return field;
}

DateTime isoDateTime(std::string_view text) {
    formats::Date date;
    formats::Time time;
    std::sscanf(std::string(text).c_str(), "%d-%d-%d %d:%d:%d", &date.year, &date.month, &date.day, &time.hour,
                &time.minute, &time.second);
    if (date.year == 0) {
        std::sscanf(std::string(text).c_str(), "%d:%d:%d", &time.hour, &time.minute, &time.second);
        return DateTime{(time.hour * 3600.0 + time.minute * 60.0 + time.second) / 86400.0};
    }
    return formats::encodeDateTime(date, time);
}

Variant resultValue(const PGresult* result, int row, int column, AdoType type) {
    if (PQgetisnull(result, row, column)) return Variant::null();
    const char* text = PQgetvalue(result, row, column);
    std::size_t length = static_cast<std::size_t>(PQgetlength(result, row, column));
    switch (type) {
    case AdoType::adBoolean: return Variant(text[0] == 't');
    case AdoType::adSmallInt:
    case AdoType::adInteger: return Variant(static_cast<std::int32_t>(std::strtol(text, nullptr, 10)));
    case AdoType::adBigInt: return Variant(static_cast<std::int64_t>(std::strtoll(text, nullptr, 10)));
    case AdoType::adSingle:
    case AdoType::adDouble: return Variant(std::strtod(text, nullptr));
    case AdoType::adNumeric: return Variant(Decimal::fromString(std::string_view(text, length)));
    case AdoType::adCurrency: {
        std::string plain;
        for (std::size_t i = 0; i < length; ++i)
            if (text[i] != ',' && text[i] != '$') plain += text[i];
        return Variant(Decimal::fromString(plain).toCurrency());
    }
    case AdoType::adDBDate:
    case AdoType::adDBTime:
    case AdoType::adDBTimeStamp: return Variant(isoDateTime(std::string_view(text, length)));
    case AdoType::adLongVarBinary: {
        ByteArray bytes;
        if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
            bytes.reserve((length - 2) / 2);
            for (std::size_t i = 2; i + 1 < length; i += 2)
                bytes.push_back(static_cast<std::uint8_t>(hexDigit(text[i]) * 16 + hexDigit(text[i + 1])));
        }
        return Variant(std::move(bytes));
    }
    default: return Variant(std::string(text, length));
    }
}

std::string decimalText(Currency value) {
    std::int64_t whole = value.scaled / 10000;
    std::int64_t fraction = value.scaled % 10000;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%" PRId64 ".%04" PRId64, value.scaled < 0 ? "-" : "",
                  whole < 0 ? -whole : whole, fraction < 0 ? -fraction : fraction);
    return buffer;
}

// The text form of a value for an untyped parameter; false for SQL NULL.
bool parameterText(const Variant& value, std::string& text) {
    char buffer[40];
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null: return false;
    case VarType::Boolean: text = value.boolean() ? "1" : "0"; return true;
    case VarType::Single:
    case VarType::Double:
        std::snprintf(buffer, sizeof buffer, "%.17g", value.real());
        text = buffer;
        return true;
    case VarType::Currency: text = decimalText(value.currency()); return true;
    case VarType::Decimal: text = value.decimal().toString(); return true;
    case VarType::Date:
        text = formats::isoDate(value.dateTime()) + " " + formats::isoTime(value.dateTime());
        return true;
    case VarType::Text:
        refuseNulInText(value.text());
        text = value.text();
        return true;
    case VarType::ByteArray: {
        static const char digits[] = "0123456789abcdef";
        text = "\\x";
        for (std::uint8_t b : value.bytes()) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return true;
    }
    case VarType::Dispatch: throw AdoError("A record set cannot be bound as a parameter value.");
    case VarType::UInt64: text = std::to_string(value.unsignedInteger()); return true;
    default: text = std::to_string(value.integer()); return true;
    }
}

class PostgresConnection final : public PhysicalConnection {
public:
    explicit PostgresConnection(const ConnectionString& cs) {
        const PostgresLogin login = postgresLogin(cs);
        if (login.host.empty()) throw AdoError("The connection string names no database server (Data Source).");
        if (login.database.empty()) throw AdoError("The connection string names no database (Initial Catalog).");
        const std::string seats = cs.value(kReaderSeatsKey);
        const std::string options = sessionOptions(cs);
        conn_ = seats.empty() ? connectAs(login, login.user, options) : connectSeated(login, std::stoul(seats), options);
        lockWaitMs_ = std::atoll(cs.value(kLockTimeoutKey).c_str());
        // Where the statements' time bounds the session, its lock time is that bound.
        lockTimeoutMs_ = cs.value(kStatementTimeoutKey).empty() ? lockWaitMs_ : -2;
        // libpq's own receiver writes every notice whole to standard error, the host's log.
        PQsetNoticeReceiver(conn_, receiveNotice, &commandWarning_);
        try {
            prepareSession();
        } catch (...) {
            PQfinish(conn_);
            if (seat_ != 0) ReaderSeats::give(seatServer_, seat_);
            throw;
        }
        // Made once: a cancel request may then be sent from any thread while the session works.
        canceller_ = PQgetCancel(conn_);
        addLiveSession(*this);
    }

    ~PostgresConnection() override {
        removeLiveSession(*this);
        if (canceller_) PQfreeCancel(canceller_);
        PQfinish(conn_);
        if (seat_ != 0) ReaderSeats::give(seatServer_, seat_);
    }

    std::string passwordVerifier(const std::string& role, const std::string& password) override {
        drain();
        beginPendingWrite();  // the server may be asked how it keeps passwords
        char* made = PQencryptPasswordConn(conn_, password.c_str(), role.c_str(), nullptr);
        if (made == nullptr) throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        std::string verifier = made;
        PQfreemem(made);
        return verifier;
    }

    void interrupt() override {
        if (!canceller_) return;
        char error[256];
        PQcancel(canceller_, error, sizeof error);
    }

    Dialect dialect() const override { return Dialect::PostgreSQL; }
    bool leadsInPipeline() const override { return true; }

    void confirmLead(LeadingCheck& lead) override {
        drain();
        const LockWait wait(*this);
        beginPendingWrite();
        PgResult answer{execBound(bindLead(lead))};
        judgeAnswer(lead, answer.result);
    }

    std::shared_ptr<Recordset> query(const std::string& sql, const Parameters& parameters, bool raw) override {
        drain();
        const LockWait wait(*this);
        PgResult result{runStatement(sql, parameters, raw)};
        check(result.result);
        if (PQresultStatus(result.result) != PGRES_TUPLES_OK)
            throw AdoError("Operation is not allowed when the object is closed.");
        return recordsetOf(result.result);
    }

    long long execute(const std::string& sql, const Parameters& parameters, bool raw) override {
        drain();
        const LockWait wait(*this);
        // A command text of several statements cannot share a round trip with the begin.
        if (raw) {
            beginPending();
            beginPendingWrite();
        }
        PgResult result{raw ? PQexec(conn_, sql.c_str()) : runStatement(sql, parameters, false)};
        check(result.result);
        return std::atoll(PQcmdTuples(result.result));
    }

    long long copyIn(const std::string& sql, const std::function<bool(std::string&)>& next) override {
        drain();
        beginPending();
        beginPendingWrite();
        PgResult started{PQexec(conn_, sql.c_str())};
        if (PQresultStatus(started.result) != PGRES_COPY_IN) {
            check(started.result);
            throw AdoError("The statement is no COPY FROM STDIN: " + sql.substr(0, 80));
        }
        std::string chunk;
        std::exception_ptr stopped;
        try {
            while (next(chunk))
                if (!chunk.empty() && PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1)
                    throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        } catch (...) {
            stopped = std::current_exception();
        }
        // A COPY the sender gave up ends failed in the database, so its rows are never kept.
        if (PQputCopyEnd(conn_, stopped ? "the program stopped sending the rows" : nullptr) != 1 && !stopped)
            throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        PgResult ended{PQgetResult(conn_)};
        while (PGresult* more = PQgetResult(conn_)) PQclear(more);
        if (stopped) std::rethrow_exception(stopped);
        check(ended.result);
        return std::atoll(PQcmdTuples(ended.result));
    }

    // The statements as one pipeline, behind a pending begin: one round trip. The database skips
    // every statement after a failed one (the transaction is then failed anyway).
    std::vector<GroupedOutcome> runTogether(const std::vector<GroupedStatement>& statements) override {
        drain();
        if (lead_ != nullptr && !lead_->confirmed) return PhysicalConnection::runTogether(statements);
        const LockWait wait(*this);
        beginPending();
        std::vector<Bound> bound;
        bound.reserve(statements.size());
        for (const GroupedStatement& statement : statements) bound.push_back(bind(statement.sql, statement.parameters));
        // Making one ready in a full cache may have dropped another: then one at a time.
        for (std::size_t i = 0; i < statements.size(); ++i)
            if (!stillPrepared(statements[i].sql, bound[i].name)) return PhysicalConnection::runTogether(statements);
        const bool begins = writePending_;
        writePending_ = false;
        if (PQenterPipelineMode(conn_) != 1) throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        bool sent = !begins || sendTransactionStatement(TransactionStatement::Begin) == 1;
        for (std::size_t i = 0; i < bound.size() && sent; ++i) sent = sendBound(bound[i]) == 1;
        sent = sent && PQpipelineSync(conn_) == 1;
        PgResult begun{nullptr};
        PgResults answers(bound.size());
        if (sent) {
            if (begins) begun.result = nextResult();
            for (PGresult*& result : answers.results) result = nextResult();
            PQclear(PQgetResult(conn_));  // the pipeline's synchronisation point
        }
        PQexitPipelineMode(conn_);
        if (!sent) throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        if (begins) check(begun.result);
        return outcomesInTurn(statements.size(), [&](std::size_t i, GroupedOutcome& outcome) {
            PGresult* result = answers.results[i];
            check(result);
            if (!statements[i].rows) outcome.changed_ = std::atoll(PQcmdTuples(result));
            else if (PQresultStatus(result) == PGRES_TUPLES_OK) outcome.rows_ = recordsetOf(result);
            else throw AdoError("Operation is not allowed when the object is closed.");
        });
    }

    // A transaction begins in the same round trip as its first statement. A read-only one's end
    // goes out without waiting for the answer, which is read before the session's next command:
    // a transaction that only read has nothing to lose at its end. So one read costs one round
    // trip, as it would without the transaction. It ends in a rollback, which also undoes every
    // session setting a client's query made in it (set_config(..., false) too). A write's end
    // waits for the database's answer: the commit is what says the write is kept.
    void begin(bool readOnly) override {
        drain();
        (readOnly ? readOnlyPending_ : writePending_) = true;
    }
    bool defersBegin() const override { return true; }
    void commit() override {
        drain();
        transactionEnds();
        if (readOnlyPending_ || writePending_) {
            readOnlyPending_ = writePending_ = false;  // nothing ran, so nothing began
            return;
        }
        if (readOnlyOpen_) {
            readOnlyOpen_ = false;
            if (sendTransactionStatement(TransactionStatement::Rollback) == 1) {
                commitInFlight_ = true;
                return;
            }
            command("rollback");
            return;
        }
        if (clientCommandRan_) return commitClientCommand();
        PgResult result{PQexec(conn_, "commit")};
        check(result.result);
        // A transaction that failed earlier ends in a rollback even when asked to commit.
        if (std::string_view(PQcmdStatus(result.result)) == "ROLLBACK")
            throw AdoError("The transaction was rolled back by the database server.");
    }
    void rollback() override {
        drain();
        transactionEnds();
        if (readOnlyPending_ || writePending_) {
            readOnlyPending_ = writePending_ = false;
            return;
        }
        readOnlyOpen_ = false;
        command("rollback");
    }

    // A client's query runs in a read-only transaction whose end is a rollback, or, inside a
    // write transaction, in a savepoint rolled back after it: the session keeps none of its
    // settings. One that turned out not to be a query (DEALLOCATE, PREPARE: not transactional)
    // retires the session. Sent as one pipeline with single-row results, so the answer is held
    // to its bounds as it arrives, and cancelled on the server at the deadline or when the
    // caller is gone. A leading check goes just ahead of the client's statement: failing there,
    // it aborts the pipeline, so the statement is skipped, and it is judged before anything of
    // the statement is.
    // The text always runs as the unnamed statement, which the next statement replaces: a reader's
    // session serves one operator after another, and a statement it kept prepared would show its
    // text, values and all, to whoever comes next (pg_prepared_statements).
    std::shared_ptr<Recordset> clientQuery(const std::string& sql, const ClientQueryBounds& bounds) override {
        refusePostgresClusterStatements(sql);
        drain();
        beginPendingWrite();  // the query then runs in a savepoint of the write
        std::optional<Bound> leading;
        if (lead_ != nullptr && !lead_->confirmed) leading = bindLead(*lead_);
        const bool idle = !readOnlyPending_ && !readOnlyOpen_ && PQtransactionStatus(conn_) == PQTRANS_IDLE;
        const bool writing = !readOnlyPending_ && !readOnlyOpen_ && !idle;
        const bool begins = readOnlyPending_ || idle;
        readOnlyPending_ = false;
        readOnlyOpen_ = readOnlyOpen_ || begins;

        // The pipeline's steps in order; each gives its results, then the end of them.
        enum class Step { Begin, Savepoint, Check, OneProcess, Statement, UndoSavepoint, Rollback, Locks };
        std::vector<Step> steps;
        if (begins) steps.push_back(Step::Begin);
        if (writing) steps.push_back(Step::Savepoint);
        if (leading) steps.push_back(Step::Check);
        steps.push_back(Step::OneProcess);
        steps.push_back(Step::Statement);
        if (writing) steps.push_back(Step::UndoSavepoint);
        if (idle) steps.push_back(Step::Rollback);
        // A session-level advisory lock the statement took would stay with the pooled session,
        // holding up whoever waits for it: a session that holds one is closed when given back.
        steps.push_back(Step::Locks);
        if (idle) readOnlyOpen_ = false;

        const auto send = [&](Step step) {
            switch (step) {
            case Step::Begin: return sendTransactionStatement(TransactionStatement::BeginReadOnly);
            case Step::Savepoint:
                return PQsendQueryParams(conn_, "savepoint orvex_client", 0, nullptr, nullptr, nullptr, nullptr, 0);
            case Step::Check: return sendBound(*leading);
            case Step::OneProcess:
                return PQsendQueryParams(conn_, kOneProcessPerStatement, 0, nullptr, nullptr, nullptr, nullptr, 0);
            case Step::Statement: return PQsendQueryParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            case Step::UndoSavepoint:
                return PQsendQueryParams(conn_, "rollback to savepoint orvex_client", 0, nullptr, nullptr, nullptr,
                                         nullptr, 0);
            case Step::Rollback: return sendTransactionStatement(TransactionStatement::Rollback);
            case Step::Locks:
                return PQsendQueryParams(conn_, kAdvisoryLocksHeld, 0, nullptr, nullptr, nullptr, nullptr, 0);
            }
            return 0;
        };
        const auto deadline = deadlineAfter(bounds.timeout);
        stopReason_.clear();
        AnswerSize size(AnswerSize::Rows::Answered, deadline);
        Receiving receiving(*this, wireBound(bounds), later(deadline, kStopGrace),
                            tooLargeText(kClientQueryTooLarge, bounds), kClientQueryTimedOut, &size);
        if (PQenterPipelineMode(conn_) != 1) throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        bool sent = true;
        for (std::size_t i = 0; i < steps.size() && sent; ++i) sent = send(steps[i]) == 1;
        sent = sent && PQpipelineSync(conn_) == 1;
        if (!sent) {
            PQexitPipelineMode(conn_);
            throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        }

        std::vector<FieldDef> fields;
        Recordset::Cells cells;
        std::string failure;       // the first error among the pipeline's statements
        std::string failureState;  // its SQLSTATE
        AdoError::Origin failureOrigin = AdoError::Origin::Database;
        const auto fail = [&](const PGresult* result) {
            if (!failure.empty()) return;
            failure = errorText(result);
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            failureState = state ? state : "";
            if (auto bound = tempLimitText(result, kClientQueryTempTooLarge)) {
                failure = std::move(*bound);
                failureOrigin = AdoError::Origin::System;
            }
        };
        bool rowsCame = false;
        bool locksCounted = false;  // the session's advisory locks were counted after the statement
        bool locksHeld = false;     // and it held some
        PgResult checked{nullptr};
        for (const Step step : steps) {
            if (step == Step::Statement) PQsetSingleRowMode(conn_);
            while (PGresult* result = awaitResult(deadline)) {
                if (isCopy(PQresultStatus(result))) {
                    const ExecStatusType copy = PQresultStatus(result);
                    PQclear(result);
                    endCopy(copy);
                    break;
                }
                if (step == Step::Check && checked.result == nullptr) {
                    checked.result = result;
                    continue;
                }
                PgResult owned{result};
                const ExecStatusType status = PQresultStatus(result);
                if (step == Step::Locks && status == PGRES_TUPLES_OK) {
                    locksCounted = true;
                    locksHeld = heldLocks(result);
                }
                if (step != Step::Statement || !stopReason_.empty()) {
                    if (status == PGRES_FATAL_ERROR) fail(result);
                    continue;
                }
                if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
                    if (status == PGRES_FATAL_ERROR || status == PGRES_PIPELINE_ABORTED) {
                        fail(result);
                    } else {
                        retired_ = true;  // not a query: it may have changed the session outside the transaction
                        if (failure.empty()) {
                            failure = kClientQueryNotAQuery;
                            failureOrigin = AdoError::Origin::System;
                        }
                    }
                    continue;
                }
                rowsCame = true;
                readRows(result, fields, cells, size, bounds);
            }
            if (abandoned_ || PQstatus(conn_) != CONNECTION_OK) break;
        }
        if (abandoned_) throw AdoError::told(stopReason_);
        if (PQstatus(conn_) == CONNECTION_OK) {
            PQclear(awaitResult(deadline));  // the pipeline's synchronisation point
            PQexitPipelineMode(conn_);
            // A failed statement skips the rest of the pipeline, the rollback of the transaction
            // it began too: that transaction ends here, so the session is left as it was found.
            if (idle && PQtransactionStatus(conn_) != PQTRANS_IDLE) command("rollback");
            // The count of advisory locks was skipped with the rest: it follows (inside a transaction
            // that failed, the session is taken as holding some).
            if (!locksCounted && PQtransactionStatus(conn_) == PQTRANS_IDLE) {
                PgResult counted{PQexec(conn_, kAdvisoryLocksHeld)};
                locksHeld = PQresultStatus(counted.result) != PGRES_TUPLES_OK || heldLocks(counted.result);
            } else if (!locksCounted) {
                locksHeld = true;
            }
            if (locksHeld) retired_ = true;
        }
        if (leading) judgeAnswer(*lead_, checked.result);
        if (!stopReason_.empty()) throw AdoError::told(stopReason_);
        throwIfStoppedByTheServer(failureState.c_str());
        if (receiving.limit.cut() != ReceiveLimit::Cut::None) {
            noteCut();
            throw AdoError::told(stopReason_);
        }
        if (failureState == kDiskFullState)
            throw AdoError::told(postgresDiskFullText(serverName(), failure, true), failureState);
        if (!failure.empty()) throw AdoError(failure, AdoError::Kind::Other, {}, failureOrigin);
        if (!rowsCame) throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        return buildRecordset(std::move(fields), std::move(cells));
    }

    // A command of the client's may change anything of the session, not all of it
    // transactional (prepared statements, the role): the session is closed when it is given back.
    // The roles belong to the whole database server, not to the system's data: a command that
    // manages them or switches the session's role is refused by its words first, and, whatever
    // route it took (a DO block, a function, a text built as it runs), by what its transaction
    // did: a row it wrote to the roles, their memberships or their settings, or a role still
    // switched, fails the command and the caller rolls the transaction back.
    // The command and the commit that ends its transaction share one deadline, kept by the
    // server (statement and lock time, should this process go away) and by this side, which
    // cancels the statement at the deadline or when the caller is gone, whatever the command set.
    // The text's statements run one at a time, each as a statement of its own, with the server's
    // bounds armed again before each (see armCommandBounds): what one statement sets or resets
    // reaches no statement after it, and a statement's own time runs from its start whatever it
    // sets while it runs.
    // Large objects would be owned by the command's role, which owns nothing: one it made fails
    // the command, and so does a change of the role's default privileges. The role has no code of
    // its own that could run at the commit (it may create nothing, temporary objects included);
    // should anything it set for itself be there after the commit all the same, the role's own
    // settings and large objects are undone right after it (see commit()).
    long long clientCommand(const std::string& sql, const ClientQueryBounds& bounds) override {
        retired_ = true;
        refusePostgresClusterStatements(sql);
        clientCommandRan_ = true;
        commandBounds_ = bounds;
        commandDeadline_ = deadlineAfter(bounds.timeout);
        const std::vector<std::string> before = roleTraces();
        long long changed = 0;
        commandWarning_ = {true, {}};
        struct Unwatch {
            CommandWarning& warning;
            ~Unwatch() { warning.watching = false; }
        } unwatch{commandWarning_};
        for (const std::string& statement : postgresStatementTexts(sql)) {
            armCommandBounds();
            PgResult result{commandText(statement.c_str())};
            checkCommand(result.result);
            if (!commandWarning_.text.empty())
                throw AdoError::told(std::string(kClientCommandWarned) + "\n详细信息: " + commandWarning_.text);
            changed = std::atoll(PQcmdTuples(result.result));
        }
        const std::vector<std::string> after = roleTraces();
        if (after[kRoleTraceLargeObjects] != before[kRoleTraceLargeObjects]) throw AdoError::told(kClientLargeObjectRefused);
        if (!std::equal(after.begin() + kRoleTraceDefaultPrivileges, after.end(), before.begin() + kRoleTraceDefaultPrivileges))
            throw AdoError::told(kClientDefaultPrivilegesRefused);
        if (after != before || after[kRoleTraceUser] != after[kRoleTraceSessionUser]) throw AdoError::told(kClientRoleRefused);
        return changed;
    }

    bool usable() const override { return !retired_ && PQstatus(conn_) == CONNECTION_OK; }
    // A session this side shut is not lost: what met it would meet it again on a fresh one.
    bool lost() const override { return !abandoned_ && PQstatus(conn_) != CONNECTION_OK; }
    bool ping() override {
        drain();
        PgResult result{PQexec(conn_, "")};
        return PQresultStatus(result.result) == PGRES_EMPTY_QUERY && PQstatus(conn_) == CONNECTION_OK;
    }

private:
    // The rows this transaction has written to pg_authid (1260), pg_auth_members (1261) and
    // pg_db_role_setting (2964), the role setting, the current and session users, the session
    // user's large objects, and the rows written to pg_default_acl (826). Every name
    // is the catalog's own (pg_catalog first whatever the search path), no operator is used, so
    // nothing a client's command makes can stand in for them.
    static constexpr std::size_t kRoleTraceUser = 10;
    static constexpr std::size_t kRoleTraceSessionUser = 11;
    static constexpr std::size_t kRoleTraceLargeObjects = 12;
    static constexpr std::size_t kRoleTraceDefaultPrivileges = 13;  // and the two after it
    std::vector<std::string> roleTraces() {
        static const char* const text =
            "select pg_catalog.pg_stat_get_xact_tuples_inserted(1260), pg_catalog.pg_stat_get_xact_tuples_updated(1260), "
            "pg_catalog.pg_stat_get_xact_tuples_deleted(1260), pg_catalog.pg_stat_get_xact_tuples_inserted(1261), "
            "pg_catalog.pg_stat_get_xact_tuples_updated(1261), pg_catalog.pg_stat_get_xact_tuples_deleted(1261), "
            "pg_catalog.pg_stat_get_xact_tuples_inserted(2964), pg_catalog.pg_stat_get_xact_tuples_updated(2964), "
            "pg_catalog.pg_stat_get_xact_tuples_deleted(2964), pg_catalog.current_setting('role'), "
            "current_user::pg_catalog.text, session_user::pg_catalog.text, (select pg_catalog.count(*) from "
            "pg_catalog.pg_largeobject_metadata l where l.lomowner operator(pg_catalog.=) (select r.oid from "
            "pg_catalog.pg_roles r where r.rolname operator(pg_catalog.=) session_user)), "
            "pg_catalog.pg_stat_get_xact_tuples_inserted(826), pg_catalog.pg_stat_get_xact_tuples_updated(826), "
            "pg_catalog.pg_stat_get_xact_tuples_deleted(826)";
        drain();
        beginPending();
        beginPendingWrite();
        PgResult result{PQexec(conn_, text)};
        check(result.result);
        if (PQresultStatus(result.result) != PGRES_TUPLES_OK || PQntuples(result.result) != 1)
            throw AdoError::told(kClientRoleRefused);
        std::vector<std::string> values;
        for (int c = 0; c < PQnfields(result.result); ++c) values.emplace_back(PQgetvalue(result.result, 0, c));
        return values;
    }

    // The settings a session starts with: standard strings, and the statements' time where the
    // connection string bounds it (kStatementTimeoutKey).
    static std::string sessionOptions(const ConnectionString& cs) {
        std::string options = "-c standard_conforming_strings=on";
        const long long timeout = std::atoll(cs.value(kStatementTimeoutKey).c_str());
        const long long lockWait = std::atoll(cs.value(kLockTimeoutKey).c_str());
        if (timeout > 0) {
            const std::string bound = serverBound(std::chrono::milliseconds(timeout));
            options += " -c statement_timeout=" + bound + " -c lock_timeout=" + bound;
        } else if (lockWait > 0) {
            options += " -c lock_timeout=" + std::to_string(lockWait);
        }
        return options;
    }

    // A session of the database as the user; throws AdoError with the server's message.
    // A login that did not finish within the connect time is told apart from one the server
    // refused (kLoginUnansweredState): its role and password may be quite right.
    static PGconn* connectAs(const PostgresLogin& login, const std::string& user, const std::string& options) {
        constexpr std::chrono::seconds kConnectTime{10};
        const std::string connectTime = std::to_string(kConnectTime.count());
        std::vector<const char*> keys{"host", "dbname", "client_encoding", "connect_timeout", "application_name",
                                      "options"};
        std::vector<const char*> values{login.host.c_str(), login.database.c_str(), "UTF8", connectTime.c_str(),
                                        "orvex", options.c_str()};
        if (!login.port.empty()) keys.push_back("port"), values.push_back(login.port.c_str());
        if (!user.empty()) keys.push_back("user"), values.push_back(user.c_str());
        if (!login.password.empty()) keys.push_back("password"), values.push_back(login.password.c_str());
        keys.push_back(nullptr);
        values.push_back(nullptr);
        const auto started = std::chrono::steady_clock::now();
        PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
        if (conn == nullptr) throw AdoError("out of memory while connecting to the database server");
        if (PQstatus(conn) != CONNECTION_OK) {
            std::string message = trimmedMessage(PQerrorMessage(conn));
            PQfinish(conn);
            const bool unanswered = std::chrono::steady_clock::now() - started >= kConnectTime;
            throw AdoError(message, AdoError::Kind::Other, unanswered ? kLoginUnansweredState : "");
        }
        return conn;
    }

    // A session through a free seat of the reader (see ReaderSeats). A seat the server refuses
    // by name (another process holds it, or it is missing) gives way to the next; a failure that
    // names no seat (the server is gone) ends the search. A database whose setup made no seats
    // yet is reached as the reader itself, as it was before seats were made.
    PGconn* connectSeated(const PostgresLogin& login, unsigned count, const std::string& options) {
        constexpr int kAttempts = 16;
        seatServer_ = login.host + ":" + login.port + "/" + login.user;
        std::string firstFailure;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const unsigned seat = ReaderSeats::take(seatServer_, count);
            if (seat == 0) break;
            const std::string name = readerSeatName(login.user, seat);
            try {
                PGconn* conn = connectAs(login, name, options);
                seat_ = seat;
                return conn;
            } catch (const AdoError& e) {
                ReaderSeats::give(seatServer_, seat);
                const std::string message = e.what();
                if (message.find("\"" + name + "\"") == std::string::npos) throw;
                if (firstFailure.empty()) firstFailure = message;
            }
        }
        try {
            return connectAs(login, login.user, options);
        } catch (const AdoError&) {
            if (firstFailure.empty()) throw;
            throw AdoError(firstFailure);
        }
    }

    struct Prepared {
        std::string name;
        std::vector<std::string> names;
        unsigned uses = 0;  // executions since it was prepared
    };

    // The server settles on one plan for all executions of a prepared statement after a few,
    // made for the table as it was then: on a young table a full scan, which it would go on
    // running long after the table has grown. A kept statement is therefore prepared anew after
    // this many executions, and its plan made again for the table as it is. Planning every
    // execution instead would cost the server about 16 us of a short statement's 18; preparing
    // anew costs two round trips and five plans, here spread over a thousand executions.
    static constexpr unsigned kExecutionsPerPlan = 1000;

    static std::string trimmedMessage(const char* message) {
        std::string text = message ? message : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (text.starts_with("ERROR:  ")) text.erase(0, 8);
        return text.empty() ? "the database server did not answer" : text;
    }

    std::string errorText(const PGresult* result) const {
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        return primary ? std::string(primary) : trimmedMessage(PQerrorMessage(conn_));
    }

    // The next result of the pipeline; while the server works on it, stops the statement once
    // the deadline passes or the caller is gone.
    PGresult* awaitResult(std::chrono::steady_clock::time_point deadline, const char* timedOut = kClientQueryTimedOut,
                          const char* cancelled = kClientQueryCancelled) {
        while (PQisBusy(conn_)) {
            const auto now = std::chrono::steady_clock::now();
            if (stopReason_.empty()) {
                if (now >= deadline) stopReason_ = timedOut;
                else if (CallWatch::currentAbandoned()) stopReason_ = cancelled;
                if (!stopReason_.empty()) stopStatement();
            }
            auto wait = std::chrono::milliseconds(100);
            if (stopReason_.empty() && deadline - now < wait)
                wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1);
            if (!readWithin(wait)) break;  // the connection is gone or shut: the result says so
        }
        return PQgetResult(conn_);
    }

    // Waits up to `wait` for what the server sends and reads it; false when the session is gone,
    // or was shut for passing what the client's statement may receive (stopReason_ then says why).
    bool readWithin(std::chrono::milliseconds wait) {
        pollfd socket{PQsocket(conn_), POLLIN, 0};
        ::poll(&socket, 1, static_cast<int>(wait.count()));
        if (!receiving_) return PQconsumeInput(conn_) == 1;
        const bool read = receiving_->limit.read([&] { return PQconsumeInput(conn_) == 1; });
        if (receiving_->limit.cut() == ReceiveLimit::Cut::None) return read;
        noteCut();
        interrupt();  // it may be running still, without sending anything
        abandon();
        return false;
    }

    // Why this side shut the session of the client's statement under way (its bytes, its room or
    // its time ran out), recorded as the statement's stop unless one is already.
    void noteCut() {
        if (!stopReason_.empty()) return;
        switch (receiving_->limit.cut()) {
        case ReceiveLimit::Cut::Bytes: stopReason_ = receiving_->tooLarge; break;
        case ReceiveLimit::Cut::Refused: stopReason_ = receiving_->limit.refusal(); break;
        default: stopReason_ = receiving_->timedOut; break;
        }
    }

    // Stops the client's statement: cancelled in the server, it ends there at once unless the
    // server is sending a row, which a cancel does not interrupt; the session's socket is shut
    // if it has not ended within kStopGrace.
    void stopStatement() {
        interrupt();
        if (receiving_) receiving_->limit.cutBy(std::chrono::steady_clock::now() + kStopGrace);
    }

    // Takes a result's rows (one in single-row mode) into the answer, within its bounds; past
    // them, cancels the rest on the server and records why.
    void readRows(const PGresult* result, std::vector<FieldDef>& fields, Recordset::Cells& cells,
                  AnswerSize& size, const ClientQueryBounds& bounds) {
        const int columns = PQnfields(result);
        if (fields.empty())
            for (int c = 0; c < columns; ++c) fields.push_back(fieldFor(result, c));
        for (int r = 0; r < PQntuples(result); ++r) {
            try {
                // Counted before the values are copied: an answer past the bounds is never built.
                for (int c = 0; c < columns; ++c) size.addCell(static_cast<std::size_t>(PQgetlength(result, r, c)));
                size.endRow(bounds);
            } catch (const AdoError& e) {
                stopReason_ = e.what();
                cells.clear();
                stopStatement();
                return;
            }
            for (int c = 0; c < columns; ++c) {
                FieldDef& field = fields[static_cast<std::size_t>(c)];
                const auto length = static_cast<std::size_t>(PQgetlength(result, r, c));
                if (field.type == AdoType::adVarChar)
                    widenTextField(field, std::string_view(PQgetvalue(result, r, c), length));
                cells.push_back(resultValue(result, r, c, field.type));
            }
        }
    }

    // How many advisory locks the session holds, and whether a count's answer says it holds any.
    static constexpr const char* kAdvisoryLocksHeld =
        "select pg_catalog.count(*) from pg_catalog.pg_locks l where l.locktype operator(pg_catalog.=) 'advisory' "
        "and l.pid operator(pg_catalog.=) pg_catalog.pg_backend_pid()";
    static bool heldLocks(const PGresult* counted) {
        return PQntuples(counted) != 1 || std::string_view(PQgetvalue(counted, 0, 0)) != "0";
    }

    static bool isCopy(ExecStatusType status) {
        return status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
    }

    // A statement that left the session in a state no call expects (a COPY waiting for the
    // client's data or sending its own, which no reply here would end in bounded time) is
    // stopped in the server: cancelled, and a COPY waiting for rows told that none come. What it
    // still sends is read and dropped until its end shows that it has ended there, within
    // kStopGrace and what the client's statement may receive; then the session is shut.
    void endCopy(ExecStatusType status) {
        if (stopReason_.empty()) stopReason_ = kClientCopyRefused;
        interrupt();
        if (status == PGRES_COPY_IN) PQputCopyEnd(conn_, kClientCopyRefused);
        // Outside a client's statement (none of the session's own sends a COPY), nothing more is read.
        std::optional<Receiving> own;
        try {
            if (!receiving_) own.emplace(*this, 0, std::chrono::steady_clock::now(), "", kClientCopyRefused);
        } catch (const AdoError&) {
            abandon();  // nothing watches what it still sends: the session goes at once
            throw;
        }
        receiving_->limit.cutBy(std::chrono::steady_clock::now() + kStopGrace);
        if (status == PGRES_COPY_OUT) {
            char* row = nullptr;
            for (int length; (length = PQgetCopyData(conn_, &row, 1)) >= 0;) {
                if (length > 0) PQfreemem(row);
                else if (!readWithin(std::chrono::milliseconds(100))) break;
            }
        }
        if (!abandoned_) PQclear(awaitResult(std::chrono::steady_clock::time_point::max()));
        abandon();
    }

    // Nothing is sent or read on the session again: its socket is shut (ending on the server
    // whatever still runs for it, as it meets the shut connection). It is closed when given back.
    void abandon() {
        abandoned_ = true;
        retired_ = true;
        if (PQsocket(conn_) >= 0) ::shutdown(PQsocket(conn_), SHUT_RDWR);
    }

    // What the server may send for a client's statement: its answer within the bounds as it comes
    // over the wire (each row framed in 7 bytes; a value's length takes 4, where the answer counts
    // a value's whole place), and a megabyte of descriptions and messages beside it.
    static std::uint64_t wireBound(const ClientQueryBounds& bounds) {
        return std::uint64_t{bounds.maxBytes} + 7 * std::uint64_t{bounds.maxRows} + (std::uint64_t{1} << 20);
    }

    static std::chrono::steady_clock::time_point deadlineAfter(std::chrono::milliseconds timeout) {
        return timeout > std::chrono::milliseconds::zero() ? std::chrono::steady_clock::now() + timeout
                                                           : std::chrono::steady_clock::time_point::max();
    }
    // The time some while after another; none after none.
    static std::chrono::steady_clock::time_point later(std::chrono::steady_clock::time_point at,
                                                       std::chrono::milliseconds by) {
        return at == std::chrono::steady_clock::time_point::max() ? at : at + by;
    }

    // How long a cancelled statement may take to end in the server before its session is shut.
    static constexpr std::chrono::milliseconds kStopGrace{2000};

    // What the server may send for the client's statement under way (see ReceiveLimit), each read
    // of a query's answer reserved first in the process's memory for answers (`reservation`), and
    // what the statement is told when that shut its session; for the statement's run.
    struct Receiving {
        Receiving(PostgresConnection& session, std::uint64_t bytes, std::chrono::steady_clock::time_point cutAt,
                  std::string tooLarge, const char* timedOut, ReceiveReservation* reservation = nullptr)
            : session(session), limit(PQsocket(session.conn_), bytes, cutAt, reservation), tooLarge(std::move(tooLarge)),
              timedOut(timedOut) {
            session.receiving_ = this;
        }
        ~Receiving() { session.receiving_ = nullptr; }
        Receiving(const Receiving&) = delete;
        Receiving& operator=(const Receiving&) = delete;

        PostgresConnection& session;
        ReceiveLimit limit;
        std::string tooLarge;
        const char* timedOut;
    };

    // A time bound as the server's setting in milliseconds: a second past the bound, so that this
    // side's cancel, which says why, comes first while this process lives; at most what the
    // setting takes (some 24 days).
    static std::string serverBound(std::chrono::milliseconds timeout) {
        constexpr long long kLongest = std::numeric_limits<std::int32_t>::max();
        return std::to_string(timeout.count() > 0 ? std::min<long long>(timeout.count() + 1000, kLongest) : 0);
    }
    // The same as an SQL literal.
    static std::string quotedSetting(std::chrono::milliseconds timeout) { return "'" + serverBound(timeout) + "'"; }

    // A statement of the server's own waits for locks no longer than its call may still wait: its
    // whole time counts among the call's waits (CallWaits), and the session's lock time is what
    // the call has left when that is less than the session's own bound, so that all the call's
    // waits together, however many statements wait, end within its limit. Nor does it wait past
    // the moment its call must answer (CallWatch's answer-by time): a write then fails in time
    // for its caller to hear that nothing was saved, instead of running on past the caller's
    // deadline. Outside every call a statement has the session's bound alone.
    class LockWait {
    public:
        explicit LockWait(PostgresConnection& session) : session_(session) {
            if (session_.lockWaitMs_ <= 0 || session_.lockTimeoutMs_ == -2) return;
            wait_.emplace(std::chrono::milliseconds(session_.lockWaitMs_));
            session_.armLockTimeout(*wait_);
            session_.statementWait_ = &*wait_;
        }
        ~LockWait() { session_.statementWait_ = nullptr; }
        LockWait(const LockWait&) = delete;
        LockWait& operator=(const LockWait&) = delete;

    private:
        PostgresConnection& session_;
        std::optional<CallWait> wait_;
    };

    void armLockTimeout(const CallWait& wait) {
        const PGTransactionStatusType status = PQtransactionStatus(conn_);
        if (status == PQTRANS_INERROR) return;  // nothing more runs in it
        const auto until = std::min(wait.until(), CallWatch::currentAnswerBy());
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - CallWaits::Clock::now());
        // The session's own bound while the call has (nearly) all of it left: no round trip then.
        const long long wanted = left.count() >= lockWaitMs_ - kLockTimeoutSlackMs ? lockWaitMs_
                                                                                : std::max<long long>(1, left.count());
        if (wanted == lockTimeoutMs_) return;
        command(("select pg_catalog.set_config('lock_timeout', '" + std::to_string(wanted) + "', false)").c_str());
        lockTimeoutMs_ = wanted;
        lockTimeoutInTransaction_ = lockTimeoutInTransaction_ || status == PQTRANS_INTRANS;
    }
    // A rollback undoes a setting made inside the transaction; what the session holds then is not
    // known here, and is set again when a statement needs another.
    void transactionEnds() {
        if (!lockTimeoutInTransaction_) return;
        lockTimeoutInTransaction_ = false;
        if (lockTimeoutMs_ != -2) lockTimeoutMs_ = -1;
    }
    static constexpr long long kLockTimeoutSlackMs = 500;

    // The database server as its sessions reach it ("host:port").
    std::string serverName() const {
        const char* host = PQhost(conn_);
        const char* port = PQport(conn_);
        return std::string(host ? host : "") + (port && *port ? ":" + std::string(port) : "");
    }

    // A statement cancelled (SQLSTATE `state`) by the server's own stop, not by its time, is told so.
    static void throwIfStoppedByTheServer(const char* state) {
        if (state != nullptr && std::string_view(state) == "57014" && allStatementsStopped())
            throw AdoError::told(kServerStopping, state);
    }

    // Checks the result of a client's command text, or of its commit: stopped here, or by the
    // server's own statement or lock time, it fails with the reason in Chinese.
    void checkCommand(PGresult* result) {
        if (!stopReason_.empty()) throw AdoError::told(stopReason_);
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        throwIfStoppedByTheServer(state);
        if (state != nullptr && (std::string_view(state) == "57014" || std::string_view(state) == "55P03"))
            throw AdoError::told(std::string(kClientCommandTimedOut) + "\n详细信息: " + errorText(result), state);
        if (auto bound = tempLimitText(result, kClientCommandTempTooLarge)) throw AdoError::told(*bound, state);
        check(result);
    }

    // A statement the server stopped as its temporary files passed the bound its role keeps
    // (temp_file_limit) is told so with `told`, naming the bound as the server states it.
    static std::optional<std::string> tempLimitText(const PGresult* result, const char* told) {
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        if (state == nullptr || std::string_view(state) != "53400") return std::nullopt;
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        const std::string_view words = primary ? primary : "";
        const std::size_t named = words.find("temp_file_limit (");
        if (named == std::string_view::npos) return std::nullopt;
        const unsigned long long kilobytes = std::strtoull(words.data() + named + 17, nullptr, 10);
        return std::string(told) + tempBoundText(static_cast<std::size_t>(kilobytes) << 10) + "\n详细信息: " +
               std::string(words);
    }

    // Arms the server's own bounds of the client's command for its next statement, in the command's
    // transaction: the statement and lock time left until the command's deadline (a second past
    // it, see serverBound), the look for this side each second, and one process for the statement
    // (see kOneProcessPerStatement). The server reads them as the
    // statement starts, so nothing the client's text set or reset before it counts, and nothing it
    // sets while it runs ends the statement's time: the statement ends in the server by its bound
    // even when this process is gone.
    void armCommandBounds() {
        if (PQtransactionStatus(conn_) != PQTRANS_INTRANS) return;  // a failed one runs nothing more
        std::chrono::milliseconds left{0};
        if (commandDeadline_ != std::chrono::steady_clock::time_point::max())
            left = std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              commandDeadline_ - std::chrono::steady_clock::now()));
        const std::string limit = quotedSetting(left);
        std::string arm = "select pg_catalog.set_config('statement_timeout', " + limit +
                          ", true), pg_catalog.set_config('lock_timeout', " + limit +
                          ", true), pg_catalog.set_config('max_parallel_workers_per_gather', '0', true)";
        if (PQserverVersion(conn_) >= 140000)
            arm += ", pg_catalog.set_config('client_connection_check_interval', '1000', true)";
        command(arm.c_str());
    }

    // Runs one statement of the client's command, or the commit of its transaction, until the
    // command's deadline: cancelled in the server once it passes or the caller is gone, stopReason_
    // then saying why. It goes as one statement with no parameters (the server refuses a text of
    // several there). The rows of its selects come one at a time and are dropped, counted against
    // the command's bounds; past them the rest is cancelled too. Gives its result, or the first
    // that is a COPY.
    PGresult* commandText(const char* sql) {
        stopReason_.clear();
        Receiving receiving(*this, wireBound(commandBounds_), later(commandDeadline_, kStopGrace),
                            tooLargeText(kClientCommandTooLarge, commandBounds_), kClientCommandTimedOut);
        if (PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
            throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        PQsetSingleRowMode(conn_);
        PGresult* last = nullptr;
        std::size_t rows = 0;
        std::size_t bytes = 0;
        while (PGresult* result = awaitResult(commandDeadline_, kClientCommandTimedOut, kClientCommandCancelled)) {
            const ExecStatusType status = PQresultStatus(result);
            if (isCopy(status)) {
                PQclear(last);
                endCopy(status);
                return result;
            }
            if (status != PGRES_SINGLE_TUPLE) {
                PQclear(last);
                last = result;
                continue;
            }
            if (stopReason_.empty()) {
                ++rows;
                for (int c = 0; c < PQnfields(result); ++c)
                    bytes += static_cast<std::size_t>(PQgetlength(result, 0, c)) + sizeof(Variant);
                if (rows > commandBounds_.maxRows || bytes > commandBounds_.maxBytes) {
                    stopReason_ = tooLargeText(kClientCommandTooLarge, commandBounds_);
                    stopStatement();
                }
            }
            PQclear(result);
        }
        return last;
    }

    // The commit of a client's command, within its deadline; then what its role may have made
    // for good at the commit, out of the command's sight (its own settings, in any database, and
    // large objects), is undone. A cancel that came too late to stop the commit may stop the
    // undoing instead: it is tried once more.
    void commitClientCommand() {
        armCommandBounds();
        PgResult result{commandText("commit")};
        const bool committed = result.result != nullptr && PQresultStatus(result.result) == PGRES_COMMAND_OK &&
                               std::string_view(PQcmdStatus(result.result)) == "COMMIT";
        if (!committed) {
            checkCommand(result.result);
            throw AdoError("The transaction was rolled back by the database server.");
        }
        static const char* const undo =
            "begin read write; set local statement_timeout = 10000; set local lock_timeout = 10000; "
            "do $orvex$ declare own pg_catalog.oid; other pg_catalog.name; begin select r.oid into own from "
            "pg_catalog.pg_roles r where r.rolname operator(pg_catalog.=) session_user; if exists (select 1 from pg_catalog.pg_db_role_setting s "
            "where s.setrole operator(pg_catalog.=) own) then execute pg_catalog.format('alter role %I reset all', "
            "session_user); for other in select d.datname from pg_catalog.pg_db_role_setting s join "
            "pg_catalog.pg_database d on d.oid operator(pg_catalog.=) s.setdatabase where s.setrole "
            "operator(pg_catalog.=) own loop execute pg_catalog.format('alter role %I in database %I reset all', "
            "session_user, other); end loop; end if; perform pg_catalog.lo_unlink(l.oid) from "
            "pg_catalog.pg_largeobject_metadata l where l.lomowner operator(pg_catalog.=) own; end $orvex$; commit";
        for (int attempt = 0;; ++attempt) {
            PgResult undone{PQexec(conn_, undo)};
            if (PQresultStatus(undone.result) == PGRES_COMMAND_OK) return;
            PQclear(PQexec(conn_, "rollback"));
            if (attempt == 0) continue;
            check(undone.result);
            throw AdoError("The settings of the command's role could not be reset.");
        }
    }

    void command(const char* sql) {
        PgResult result{PQexec(conn_, sql)};
        check(result.result);
    }

    void check(PGresult* result) {
        ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) return;
        if (isCopy(status)) {
            endCopy(status);
            throw AdoError::told(kClientCopyRefused);
        }
        // The session of a client's statement that this side shut meanwhile (its time ran out while a
        // statement of the call's own was still to come back) fails for that reason, not in the
        // driver's words for a connection gone.
        if (receiving_ != nullptr && receiving_->limit.cut() != ReceiveLimit::Cut::None) {
            noteCut();
            throw AdoError::told(stopReason_);
        }
        const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        throwIfStoppedByTheServer(state);
        // A lock wait that ran out because the call must answer now: its caller is told nothing was
        // saved while it still waits for the answer.
        if (state != nullptr && std::string_view(state) == "55P03" && statementWait_ != nullptr &&
            CallWatch::currentAnswerBy() < statementWait_->until())
            throw AdoError::told(std::string(CallWatch::currentAbandoned() ? kCallerGaveUp : kCallerDeadlineNear) +
                                     "\n详细信息: " + (primary ? primary : ""),
                                 state);
        // A lock wait of the server's own statement that ran out: the database is busy, not broken.
        if (state != nullptr && std::string_view(state) == "55P03" && lockWaitMs_ > 0)
            throw AdoError::told(std::string(kDatabaseLocked) + "本次调用等待了 " +
                                     (statementWait_ ? statementWait_->waitedSeconds()
                                                     : secondsText(std::chrono::milliseconds(lockWaitMs_))) +
                                     " 秒仍未轮到，没有完成，请稍后再试\n详细信息: " + (primary ? primary : ""),
                                 state);
        if (state != nullptr && std::string_view(state) == kDiskFullState)
            throw AdoError::told(postgresDiskFullText(serverName(), primary ? primary : ""), state);
        if (state != nullptr && std::string_view(state) == "22001")
            throw AdoError::told(std::string(kValueTooLongForColumn) + "\n详细信息: " + (primary ? primary : ""), state);
        bool unique = state != nullptr && std::string_view(state) == "23505";
        throw AdoError(primary ? std::string(primary) : trimmedMessage(PQerrorMessage(conn_)),
                       unique ? AdoError::Kind::UniqueViolation : AdoError::Kind::Other, state ? state : "");
    }

    // A kept statement with its parameters' texts, ready to send.
    struct Bound {
        std::string name;
        std::vector<std::string> texts;
        std::vector<const char*> values;
    };

    Bound bind(const std::string& sql, const Parameters& parameters) {
        const Prepared& prepared = statement(sql);
        Bound bound{prepared.name, std::vector<std::string>(prepared.names.size()), {}};
        bound.values.assign(bound.texts.size(), nullptr);
        for (std::size_t i = 0; i < bound.texts.size(); ++i) {
            if (parameterText(requiredParameter(parameters, prepared.names[i]), bound.texts[i]))
                bound.values[i] = bound.texts[i].c_str();
        }
        return bound;
    }

    // The check made ready to send; a database that cannot prepare it marks it unavailable.
    Bound bindLead(LeadingCheck& lead) {
        try {
            return bind(lead.sql, lead.parameters);
        } catch (const AdoError& e) {
            noteFailure(lead, e.state());
            throw;
        }
    }

    bool stillPrepared(const std::string& sql, const std::string& name) {
        const Prepared* found = cache_.find(sql);
        return found != nullptr && found->name == name;
    }

    PGresult* execBound(const Bound& bound) {
        return PQexecPrepared(conn_, bound.name.c_str(), static_cast<int>(bound.values.size()), bound.values.data(),
                              nullptr, nullptr, 0);
    }

    int sendBound(const Bound& bound) {
        return PQsendQueryPrepared(conn_, bound.name.c_str(), static_cast<int>(bound.values.size()),
                                   bound.values.data(), nullptr, nullptr, 0);
    }

    // Runs one statement: a raw text as the unnamed statement, anything else as the session's
    // prepared statement of that text; a pending read-only begin and a leading check go in the
    // same round trip.
    PGresult* runStatement(const std::string& sql, const Parameters& parameters, bool raw) {
        std::optional<Bound> prepared;
        if (!raw) prepared = bind(sql, parameters);
        std::optional<Bound> leading;
        if (lead_ != nullptr && !lead_->confirmed) {
            leading = bindLead(*lead_);
            // Making the check ready in a full cache may have dropped the statement: the check
            // then runs alone first.
            if (prepared && !stillPrepared(sql, prepared->name)) {
                PgResult answer{execBound(*leading)};
                judgeAnswer(*lead_, answer.result);
                leading.reset();
                prepared = bind(sql, parameters);
            }
        }
        const auto send = [&] {
            return prepared ? sendBound(*prepared)
                            : PQsendQueryParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        };
        if (leading) {
            beginPendingWrite();
            return runLedBy(*leading, send);
        }
        if (readOnlyPending_ || writePending_) {
            if (PGresult* result = beginWith(send)) return result;
        }
        return prepared ? execBound(*prepared)
                        : PQexecParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    }

    // The results of one statement of a pipeline: its result and the end of its results.
    PGresult* nextResult() {
        PGresult* result = PQgetResult(conn_);
        if (result != nullptr) PQclear(PQgetResult(conn_));
        return result;
    }

    // Sends a pending read-only begin, the leading check and the statement as one pipeline, judges
    // the check's answer and returns the statement's result. The database skips the statement
    // when the check fails there; the statement's result is looked at by the caller only after
    // the check was confirmed.
    template <typename Send>
    PGresult* runLedBy(const Bound& leading, const Send& sendStatement) {
        const bool begins = readOnlyPending_;
        if (begins) {
            readOnlyPending_ = false;
            readOnlyOpen_ = true;
        }
        if (PQenterPipelineMode(conn_) != 1) throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        const bool sent = (!begins || sendTransactionStatement(TransactionStatement::BeginReadOnly) == 1) &&
                          sendBound(leading) == 1 && sendStatement() == 1 && PQpipelineSync(conn_) == 1;
        PgResult begun{nullptr};
        PgResult checked{nullptr};
        PgResult result{nullptr};
        if (sent) {
            if (begins) begun.result = nextResult();
            checked.result = nextResult();
            result.result = nextResult();
            PQclear(PQgetResult(conn_));  // the pipeline's synchronisation point
        }
        PQexitPipelineMode(conn_);
        if (!sent) throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        if (begins) {
            try {
                check(begun.result);
            } catch (...) {
                readOnlyOpen_ = false;
                throw;
            }
        }
        judgeAnswer(*lead_, checked.result);
        return std::exchange(result.result, nullptr);
    }

    // Confirms the check by its result, or refuses it when it failed in the database with the
    // check's own refusal; any other failure throws as a statement's would.
    void judgeAnswer(LeadingCheck& lead, PGresult* answer) {
        if (answer != nullptr && PQresultStatus(answer) == PGRES_FATAL_ERROR) {
            const char* state = PQresultErrorField(answer, PG_DIAG_SQLSTATE);
            if (state != nullptr &&
                std::find(lead.refusalStates.begin(), lead.refusalStates.end(), state) != lead.refusalStates.end())
                judge(lead, nullptr);
            noteFailure(lead, state != nullptr ? state : "");
        }
        check(answer);
        if (PQresultStatus(answer) != PGRES_TUPLES_OK) throw AdoError("Operation is not allowed when the object is closed.");
        judge(lead, recordsetOf(answer).get());
    }

    // Sends the begin of the pending transaction and the statement as one pipeline and returns
    // the statement's result; null when the pipeline could not be used and the begin was run
    // alone instead (the caller then runs the statement itself).
    template <typename Send>
    PGresult* beginWith(const Send& sendStatement) {
        const bool readOnly = readOnlyPending_;
        const TransactionStatement begin = readOnly ? TransactionStatement::BeginReadOnly : TransactionStatement::Begin;
        readOnlyPending_ = writePending_ = false;
        readOnlyOpen_ = readOnly;
        if (PQenterPipelineMode(conn_) != 1) {
            runTransactionStatement(begin);
            return nullptr;
        }
        const bool sent = sendTransactionStatement(begin) == 1 && sendStatement() == 1 && PQpipelineSync(conn_) == 1;
        PgResult begun{nullptr};
        PgResult result{nullptr};
        if (sent) {
            begun.result = nextResult();
            result.result = nextResult();
            PQclear(PQgetResult(conn_));  // the pipeline's synchronisation point
        }
        PQexitPipelineMode(conn_);
        if (!sent) throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        try {
            check(begun.result);
        } catch (...) {
            readOnlyOpen_ = false;
            throw;
        }
        return std::exchange(result.result, nullptr);
    }

    // Begins a pending write transaction on its own, for a step that cannot take the begin along.
    void beginPendingWrite() {
        if (!writePending_) return;
        writePending_ = false;
        runTransactionStatement(TransactionStatement::Begin);
    }

    // Begins a pending read-only transaction on its own.
    void beginPending() {
        if (!readOnlyPending_) return;
        readOnlyPending_ = false;
        readOnlyOpen_ = true;
        runTransactionStatement(TransactionStatement::BeginReadOnly);
    }

    // The statements that begin and end transactions, prepared once as the session opens:
    // parsing one costs the server about as much as running it.
    enum class TransactionStatement { Begin, BeginReadOnly, Rollback };
    static constexpr const char* kTransactionNames[] = {"orvex_begin", "orvex_begin_read_only", "orvex_rollback"};
    static constexpr const char* kTransactionTexts[] = {"begin", "begin read only", "rollback"};
    // How often the server looks whether this side is still there while a statement runs.
    static constexpr const char* kClientCheck =
        "select pg_catalog.set_config('client_connection_check_interval', '1000', false)";

    // Prepares the transaction statements and, from PostgreSQL 14, has the server look for this
    // side every second while a statement runs, so that a statement whose process died ends with
    // it instead of running on to its end; one round trip.
    void prepareSession() {
        const std::size_t prepared = std::size(kTransactionNames);
        const bool checks = PQserverVersion(conn_) >= 140000;
        if (PQenterPipelineMode(conn_) != 1) throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        bool sent = true;
        for (std::size_t i = 0; i < prepared && sent; ++i)
            sent = PQsendPrepare(conn_, kTransactionNames[i], kTransactionTexts[i], 0, nullptr) == 1;
        if (checks) sent = sent && PQsendQueryParams(conn_, kClientCheck, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        sent = sent && PQpipelineSync(conn_) == 1;
        PgResults answers(prepared + (checks ? 1 : 0));
        if (sent) {
            for (PGresult*& result : answers.results) result = nextResult();
            PQclear(PQgetResult(conn_));  // the pipeline's synchronisation point
        }
        PQexitPipelineMode(conn_);
        if (!sent) throw AdoError(trimmedMessage(PQerrorMessage(conn_)));
        for (PGresult* result : answers.results) check(result);
    }

    int sendTransactionStatement(TransactionStatement statement) {
        return PQsendQueryPrepared(conn_, kTransactionNames[static_cast<int>(statement)], 0, nullptr, nullptr, nullptr,
                                   0);
    }

    void runTransactionStatement(TransactionStatement statement) {
        PgResult result{PQexecPrepared(conn_, kTransactionNames[static_cast<int>(statement)], 0, nullptr, nullptr,
                                       nullptr, 0)};
        check(result.result);
    }

    // Reads the answer of a commit that went out without waiting.
    void drain() {
        if (abandoned_) throw AdoError("The session was closed: a statement left it in a state no call expects.");
        if (!commitInFlight_) return;
        commitInFlight_ = false;
        while (PGresult* result = PQgetResult(conn_)) PQclear(result);
    }

    const Prepared& statement(const std::string& sql) {
        if (Prepared* found = cache_.find(sql)) {
            if (++found->uses <= kExecutionsPerPlan) return *found;
            // The new statement first: should preparing it fail, the old one is still there.
            std::string name = "s" + std::to_string(++statementNumber_);
            PgResult result{PQprepare(conn_, name.c_str(), toPositional(sql, MarkerStyle::DollarNumber).text.c_str(), 0,
                                      nullptr)};
            check(result.result);
            PQclear(PQexec(conn_, ("deallocate " + found->name).c_str()));
            found->name = std::move(name);
            found->uses = 1;
            return *found;
        }
        PositionalSql positional = toPositional(sql, MarkerStyle::DollarNumber);
        std::string name = "s" + std::to_string(++statementNumber_);
        PgResult result{PQprepare(conn_, name.c_str(), positional.text.c_str(), 0, nullptr)};
        check(result.result);
        // A statement dropped to make room is deallocated on the server; inside a failed
        // transaction the server cannot, and it stays prepared, unused, until the session ends.
        return cache_.add(sql, Prepared{std::move(name), std::move(positional.names), 1}, [this](Prepared& victim) {
            PQclear(PQexec(conn_, ("deallocate " + victim.name).c_str()));
        });
    }

    std::shared_ptr<Recordset> recordsetOf(const PGresult* result) {
        int columns = PQnfields(result);
        int rows = PQntuples(result);
        std::vector<FieldDef> fields;
        fields.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) fields.push_back(fieldFor(result, c));
        // The server counts varchar widths in characters; the record set counts GBK bytes.
        for (int c = 0; c < columns; ++c) {
            FieldDef& field = fields[static_cast<std::size_t>(c)];
            if (field.type != AdoType::adVarChar) continue;
            for (int r = 0; r < rows; ++r)
                widenTextField(field, std::string_view(PQgetvalue(result, r, c),
                                                       static_cast<std::size_t>(PQgetlength(result, r, c))));
        }
        return buildRecordset(fields, static_cast<std::size_t>(rows), [&](std::size_t r, std::size_t c) {
            return resultValue(result, static_cast<int>(r), static_cast<int>(c), fields[c].type);
        });
    }

    PGconn* conn_ = nullptr;
    PGcancel* canceller_ = nullptr;
    long long lockWaitMs_ = 0;     // the bound of the server's own lock waits (kLockTimeoutKey), in ms
    long long lockTimeoutMs_ = 0;  // the session's lock_timeout now (-1: not known; -2: the statements' bound)
    bool lockTimeoutInTransaction_ = false;  // set inside the transaction, which may undo it
    const CallWait* statementWait_ = nullptr;  // of the server's own statement under way
    std::string seatServer_;  // the server and reader whose seat_ this session holds
    unsigned seat_ = 0;       // 0: logged in as a role of its own
    StatementCache<Prepared> cache_;
    unsigned statementNumber_ = 0;
    bool readOnlyPending_ = false;  // asked for, not begun on the server yet
    bool readOnlyOpen_ = false;     // begun on the server
    bool writePending_ = false;     // a write transaction asked for, not begun on the server yet
    bool commitInFlight_ = false;   // a commit's answer is still to be read
    bool retired_ = false;          // a client's text may have changed the session: not reused
    bool abandoned_ = false;        // shut by abandon(): nothing is sent or read on it again
    bool clientCommandRan_ = false; // its transaction holds a client's command (clientCommand)
    CommandWarning commandWarning_;  // the notice receiver's, on this session's thread
    ClientQueryBounds commandBounds_;
    std::chrono::steady_clock::time_point commandDeadline_;
    std::string stopReason_;        // why a client query was cancelled on the server
    Receiving* receiving_ = nullptr;  // the client's statement under way
};

}  // namespace

std::unique_ptr<PhysicalConnection> openPostgres(const ConnectionString& connectionString) {
    return std::make_unique<PostgresConnection>(connectionString);
}

}  // namespace orvex::ado
