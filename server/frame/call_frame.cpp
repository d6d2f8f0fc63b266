#include "server/frame/call_frame.h"

#include <algorithm>

#include "platform/ado/ado_error.h"
#include "platform/ado/client_query.h"
#include "server/frame/engine_messages.h"
#include "server/frame/hwo_sm_datadic_desc.h"
#include "server/frame/server_error.h"
#include "server/frame/table_registry.h"
#include "shared/row_as_read.h"

namespace orvex::server {
namespace {

// Whether a bag value names row 0: the number 0 or a text that reads as 0 (the empty text
// binds 0). A text that is no number is left for the locate to refuse.
bool namesRowZero(const Variant& value) {
    if (value.isNull()) return false;
    if (value.isText() && value.text().find_first_not_of(" \t") == std::string::npos) return true;
    try {
        return value.toInt64() == 0;
    } catch (...) {
        return false;
    }
}

// A reference value as the caller sent it, for a message: empty when none was sent.
std::string sentText(const Variant& value) {
    if (value.isEmpty() || value.isNull()) return {};
    try {
        return value.toText();
    } catch (...) {
        return {};
    }
}

}  // namespace

CallScope::CallScope(const Variant& GlobalParamstr, Session session)
    : CallScope(loadBag(GlobalParamstr), session, false) {}

CallScope::CallScope(const Variant& GlobalParamstr, ReadsOnly)
    : CallScope(loadBag(GlobalParamstr), Session::Required, true) {}

namespace {

// The session of a read-only call. On SQLite its connection holds the snapshot before the check
// reads, so the check and the call's reads see one state of the database. On PostgreSQL the check
// goes ahead of the call's first statement, in its round trip, and is confirmed before anything
// of that statement reaches the call: until then the session is filled in by the check.
CallSession readSession(const TOvParameters& global, Tdpo_connect& connect, std::int64_t idleLimitSeconds,
                        CallSession& session, bool& touchDue) {
    ado::Connection& connection = connect.GetConnection();
    if (connection.dialect() == ado::Dialect::PostgreSQL) {
        leadWithSessionCheck(global, connection, idleLimitSeconds, session, touchDue);
        return CallSession{};
    }
    connection.holdReads();
    return checkSession(global, connection, idleLimitSeconds, touchDue);
}

}  // namespace

CallScope::CallScope(TOvParameters global, Session session, bool readsOnly)
    : global_(std::move(global)),
      database_(sharedServerDatabase(global_)),
      waits_(std::max<ado::CallWaits::Clock::duration>(ado::CallWaits::kLimit, database_->wait)),
      connect_(database_->connectionString),
      session_(session == Session::NotNeeded ? CallSession{}
               : readsOnly ? readSession(global_, connect_, database_->sessionIdleSeconds, session_, touchDue_)
                           : requireSession(global_, connect_.GetConnection(), database_->sessionIdleSeconds)),
      current_(session_, connect_.GetConnection().leading() ? &connect_.GetConnection() : nullptr) {
    // The caller showed a live session: the host may trust its client with larger calls (a
    // pending check says so when it is confirmed).
    if (session == Session::Required && !connect_.GetConnection().leading()) ado::markCallerSignedIn();
}

const CallSession& CallScope::session() {
    connect_.GetConnection().confirmLead();
    return session_;
}

void CallScope::endReads(bool readsAnswered) {
    ado::Connection& connection = connect_.GetConnection();
    // A call whose reads sent no statement has its session confirmed now; a refusal is then its
    // answer, whatever its reads answered.
    if (connection.leading()) {
        try {
            connection.confirmLead();
        } catch (const BusinessError&) {
            throw;
        } catch (...) {
            if (readsAnswered) throw;
            return;  // the check could not be run: the reads' own failure is the answer
        }
    }
    try {
        connection.releaseReads();
        if (touchDue_) {
            touchDue_ = false;
            connection.open();  // a data object of the call may have closed it
            touchSession(connection, session_);
        }
    } catch (...) {
        if (readsAnswered) throw;
    }
}

int runInTransaction(Tdpo_connect& connect, std::string& rststr, const std::function<void()>& steps, bool readOnly,
                     FailureText failureText) {
    bool begun = false;
    try {
        connect.BeginTrans(readOnly);
        begun = true;
        steps();
        // A caller that gave up, or would get the answer too late, is told nothing of the write:
        // the commit undoes it, so that a caller told the call failed who sends it again does not
        // find it made twice. Once committed, the write is answered as done.
        connect.CommitTrans();
        return 1;
    } catch (const std::exception& e) {
        rststr = failureText ? failureText(e) : e.what();
    } catch (...) {
        rststr = "服务器内部错误";
    }
    if (begun) {
        try {
            connect.RollbackTrans();
        } catch (...) {
            // the connection is discarded when it closes; the message above is the one that counts
        }
    }
    return 0;
}

// Whether the update's row as read held this value in the column: a closed list judges only a
// value the caller changed, so a stored value outside it is kept when another field is saved.
static bool heldAsRead(const TOvParameters& bag, const std::string& column, const Variant& value) {
    const std::shared_ptr<Recordset> row = row_as_read::RowAsRead(bag);
    if (!row) return false;
    const int field = row_as_read::FieldOf(*row, column);
    return field >= 0 && row->cell(0, static_cast<std::size_t>(field)) == value;
}

int WriteFrameWithBag(const TableSettings& settings, const Variant& GlobalParamstr, const Variant& OperationParamstr,
                      BagWrite write, std::int32_t& rstno, std::string& rststr, Variant& rstrs,
                      const std::function<void(TEntityBusinessObject&, const Variant& bag)>& operation) {
    CallScope call(GlobalParamstr);
    if (settings.superUserWrites) requireSuperUser();
    const bool forInsert = write != BagWrite::Update;
    const Variant prepared = settings.prepareBag ? settings.prepareBag(OperationParamstr, write) : OperationParamstr;
    TOvParameters operationBag = loadBag(prepared);
    TOvParameters recorderBag;
    Tdpo_connect& connect = call.connect();
    std::unique_ptr<TEntityBusinessObject> bfo = makeBusinessObject(settings, connect.GetConnection());
    Thwo_sm_datadic_desc recorder(connect.GetConnection());
    const std::vector<const ColumnSetting*> references = settings.referenceColumns();
    std::vector<std::unique_ptr<TEntityDataObject>> referenced;
    for (const ColumnSetting* reference : references)
        referenced.push_back(
            std::make_unique<TEntityDataObject>(registeredTable(reference->references.table), connect.GetConnection()));

    // Referenced rows must exist before anything is written. A refusal names the field, as its
    // caption reads, and the value sent, before the referenced table's own not-found message: the
    // user sees which entry to correct, however many tables the row names.
    for (std::size_t i = 0; i < references.size(); ++i) {
        const ColumnSetting& column = *references[i];
        const Variant sent = operationBag.GetParam(column.name);
        if (!forInsert && sent.isEmpty()) continue;
        if (write == BagWrite::Insert && !column.references.locatedOnInsert) continue;
        // An insert without the column names row 0, which no table has.
        const Variant value = sent.isEmpty() ? Variant(std::int32_t{0}) : sent;
        if (column.references.zeroNamesNoRow && namesRowZero(value)) continue;
        try {
            TEntityDataObject& dpo = *referenced[i];
            dpo.Clear();
            dpo.SetRid(value);
            dpo.LocateByPK();
        } catch (const std::exception& e) {
            rststr = engineMessage(EngineMessage::ReferenceNotLocated, settings.messageName(), sentText(sent),
                                   column.caption.empty() ? column.name : column.caption) +
                     e.what();
            return 0;
        }
    }

    return runInTransaction(connect, rststr, [&] {
        Variant written = prepared;
        for (const DictionaryColumn& dictionary : settings.dictionaryColumns) {
            Variant value = operationBag.GetParam(dictionary.column);
            if (value.isEmpty()) continue;
            // A closed list takes only its own values, as listed, whatever letter case the caller
            // gave them; an update's stored value sent back untouched is kept.
            const int column = settings.columnIndex(dictionary.column);
            const std::string& caption = settings.columns[static_cast<std::size_t>(column)].caption;
            if (Variant listed = Thwo_sm_datadic_desc::JudgedValue(
                    connect.GetConnection(), Variant(dictionary.dictionaryType), value,
                    write == BagWrite::Update && heldAsRead(operationBag, dictionary.column, value),
                    settings.messageName(), caption.empty() ? dictionary.column : caption,
                    write == BagWrite::Update ? "修改" : "新增");
                !(listed == value)) {
                operationBag.SetParam(dictionary.column, listed);
                value = std::move(listed);
                written = operationBag.GetData();
            }
            recorderBag.Clear();
            recorderBag.SetParam("datadictype", Variant(dictionary.dictionaryType));
            recorderBag.SetParam("name", value);
            rststr.clear();
            rstrs = Variant();
            recorder.RecordValue(GlobalParamstr, recorderBag.GetData(), rstno, rststr, rstrs);
            // A value the dictionary holds in another spelling is written as it is held.
            if (rstrs.isRecordset() && rstrs.recordset()->recordCount() > 0) {
                const orvex::Recordset& before = *rstrs.recordset();
                const Variant& stored = before.cell(0, static_cast<std::size_t>(before.fieldIndex("name")));
                if (value.isText() && stored.isText() && stored.text() != value.text()) {
                    operationBag.SetParam(dictionary.column, stored);
                    written = operationBag.GetData();
                }
            }
        }
        rststr.clear();
        rstrs = Variant();
        operation(*bfo, written);
    });
}

}  // namespace orvex::server
