#include "dossier/blo_do_interior_catalog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>

#include "dossier/dpo_do_interior_his.h"
#include "dossier/request_values.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "server/frame/call_frame.h"
#include "server/frame/hwo_sm_datadic_desc.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"
#include "server/frame/utl_sql.h"

using orvex::DateTime;
using orvex::Recordset;
using orvex::Variant;
using orvex::dossier::requestInteger;
using orvex::dossier::requestText;
using orvex::server::BusinessError;
using orvex::server::CallScope;
using orvex::server::kFileLent;
using orvex::server::kFileOnShelf;
using orvex::server::kNo;
using orvex::server::kYes;

namespace {

enum class Lending { Out, Back, Move };

// The failure texts of one operation: the file gone, the open lending gone, and what follows the
// file's state when it is no longer the lending the caller saw.
struct LendingTexts {
    const char* verb;
    const char* fileMissing;
    const char* lendingMissing;
    const char* refused;
};

const LendingTexts& textsOf(Lending operation) {
    static const LendingTexts out{"借阅", "文件不存在，可能被删除，不能借阅！", "", "，不能借阅！"};
    static const LendingTexts back{"归还", "文件不存在，可能被删除，不能归还！", "借阅历史不存在，可能被删除，不能归还！",
                                   "，不能归还！"};
    static const LendingTexts move{"转移", "文件不存在，可能被删除，不能转移！", "借阅历史不存在，可能被删除，不能转移！",
                                   "，不能转移！"};
    return operation == Lending::Out ? out : operation == Lending::Back ? back : move;
}

// The date the text names, or a refusal naming the field: an empty text or a day no calendar has
// ("2024-02-30") is no date.
DateTime readDate(const std::string& text, const char* field, Lending operation) {
    if (text.empty()) throw BusinessError(std::string(field) + "不能为空" + textsOf(operation).refused);
    DateTime value{};
    if (!orvex::formats::parseDateTime(text, value))
        throw BusinessError(std::string(field) + "[" + text + "]不是有效的日期" + textsOf(operation).refused);
    return orvex::formats::dateOnly(value);
}

std::string dayText(DateTime date) { return "[" + orvex::formats::isoDate(date) + "]"; }

// The history tells what happened: nothing on a day still to come (a lending dated ahead could not
// be returned before that day).
void requireNotAfterToday(DateTime date, const char* field, Lending operation) {
    const DateTime today = orvex::clock::today();
    if (date.days > today.days)
        throw BusinessError(field + dayText(date) + "晚于今天" + dayText(today) + textsOf(operation).refused);
}

// A return or a hand-on ends its lending no earlier than the lending began and no later than today:
// the history never says a file came back before it went out.
void requireWithinLending(DateTime ended, DateTime lent, const char* field, Lending operation) {
    if (ended.days < lent.days)
        throw BusinessError(field + dayText(ended) + "早于借阅日期" + dayText(lent) + textsOf(operation).refused);
    requireNotAfterToday(ended, field, operation);
}

DateTime plusDays(DateTime date, std::int32_t days) { return DateTime{date.days + days}; }

// The due date of a new lending. Dates are written with four-digit years, so a period that leads
// outside them is refused instead of storing a date nobody can read back.
DateTime dueDate(DateTime lent, std::int32_t days) {
    static const double first = orvex::formats::encodeDate(1, 1, 1).days;
    static const double last = orvex::formats::encodeDate(9999, 12, 31).days;
    const DateTime due = plusDays(lent, days);
    if (due.days < first || due.days > last)
        throw BusinessError("借阅天数[" + std::to_string(days) + "]超出了可以计算归还日期的范围，请重新输入借阅天数！");
    return due;
}

// Whole days from the second date to the first.
long long daysBetween(DateTime later, DateTime earlier) { return std::llround(later.days - earlier.days); }

// The row the lending operations answer: the file's lending state and its borrower.
Variant lendingState(orvex::ado::Connection& connection, std::int32_t rid, bool fileMayBeOnShelf) {
    const std::string join = fileMayBeOnShelf ? "left join" : "inner join";
    const std::string sql = utl_sql::PrepareSql(
        "select do_interior_catalog.finter,do_interior_his.fjperson,"
        "do_interior_catalog.fstate "
        "from (do_interior_catalog " +
        join +
        " do_interior_his on do_interior_catalog.finter = do_interior_his.rid) "
        "where do_interior_catalog.rid = :H_rid");
    return Variant(connection.query(sql, {{"H_rid", Variant(rid)}}));
}

// One call of a lending operation over one file (the request's "rid") or several (its list
// "files"): every file's steps in one transaction, all taken or none.
class LendingCall {
public:
    LendingCall(const Variant& GlobalParamstr, const Variant& Paramstr)
        : global_(GlobalParamstr), call_(GlobalParamstr), request_(orvex::server::loadBag(Paramstr)),
          rid_(requestInteger(request_, "rid")), files_(call_.connection()), lendings_(call_.connection()),
          recorder_(call_.connection()) {}

    int run(Lending operation, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
        // One borrower for every file: blanks alone name nobody, and blanks at the ends are no
        // part of the name (" 王五 " is 王五), whichever route sent it.
        if (operation != Lending::Back) {
            try {
                orvex::dossier::requiredEntry(request_, "fjperson", "借阅人员");
            } catch (const BusinessError& e) {
                rststr = e.what();
                return 0;
            }
        }
        const std::vector<TOvParameters> asked = orvex::dossier::lendingRequests(request_);
        std::vector<std::int32_t> rids;
        const int result = orvex::server::runInTransaction(call_.connect(), rststr, [&] {
            // Every file is judged, so that the refusal names each one the clerk must see to; any
            // refusal rolls back what the others wrote.
            std::string refusals;
            for (const TOvParameters& file : asked) {
                request_ = file;
                rid_ = requestInteger(request_, "rid");
                rids.push_back(rid_);
                try {
                    actOnFile(operation, rstno);
                } catch (const BusinessError& e) {
                    if (asked.size() == 1) throw;
                    const bool stored = file_ && file_->recordCount() == 1;
                    refusals += "\r\n文件:[" + (stored ? file_->value("name").toText() : requestText(file, "name")) + "]" +
                                e.what();
                }
            }
            if (!refusals.empty())
                throw BusinessError(std::string("以下文件不能") + textsOf(operation).verb + "，所选的文件都没有" +
                                    textsOf(operation).verb + "：" + refusals);
        });
        if (result == 1) rstrs = lendingStates(rids, operation == Lending::Back);
        return result;
    }

private:
    void actOnFile(Lending operation, std::int32_t& rstno) {
        holdFile();
        if (file_->recordCount() == 0) throw BusinessError(textsOf(operation).fileMissing);
        if (operation == Lending::Out) {
            if (file_->value("fstate").toText() == kFileLent) throw BusinessError("文件已经被借阅，不能借阅！");
            recordBorrower(rstno);
            const DateTime lent = readDate(requestText(request_, "fjdate"), "借阅日期", operation);
            requireAfterLastReturn(lent);
            requireNotAfterToday(lent, "借阅日期", operation);
            lendOut(lent);
        } else if (operation == Lending::Back) {
            requireLendingSeen(operation);
            closeOpenLending(operation, requestText(request_, "fdate"), false);
            files_.Clear();
            files_.SetRid(Variant(rid_));
            files_.Set("finter", Variant(std::int32_t{0}));
            files_.Set("fstate", Variant(kFileOnShelf));
            files_.UpdateByPK();
        } else {
            requireLendingSeen(operation);
            recordBorrower(rstno);
            // The file passes from one borrower to the next on one day: the old lending ends
            // when the new one begins, so that no two lendings of the file are open at once.
            const DateTime handedOn = readDate(requestText(request_, "fjdate"), "转移日期", operation);
            closeOpenLending(operation, orvex::formats::isoDate(handedOn), true);
            lendOut(handedOn);
        }
    }

    // One row per file, in the request's order.
    Variant lendingStates(const std::vector<std::int32_t>& rids, bool fileMayBeOnShelf) {
        if (rids.size() == 1) return lendingState(call_.connection(), rids.front(), fileMayBeOnShelf);
        std::shared_ptr<Recordset> all;
        for (std::int32_t rid : rids) {
            const Variant one = lendingState(call_.connection(), rid, fileMayBeOnShelf);
            const Recordset& rows = *one.recordset();
            if (!all) all = std::make_shared<Recordset>(rows.fields());
            for (std::size_t row = 0; row < rows.recordCount(); ++row) {
                std::vector<Variant> values;
                for (std::size_t field = 0; field < rows.fieldCount(); ++field) values.push_back(rows.cell(row, field));
                all->appendRow(std::move(values));
            }
        }
        return Variant(all);
    }

private:
    // The lending operations of one file run one after another: its row is held from here to
    // the end of the transaction and read again, so a lending committed meanwhile is seen and
    // never left open behind a second one.
    void holdFile() {
        call_.connection().execute("update do_interior_catalog set ftimes=ftimes where rid=:H_rid",
                                   {{"H_rid", Variant(rid_)}});
        files_.Clear();
        files_.SetRid(Variant(rid_));
        files_.QueryByPK();
        file_ = files_.GetRecordset();
    }

    // A return or a hand-on acts on the lending the caller saw ("finter", when the request names
    // one): when the file is no longer out on that lending, nothing is written and the refusal
    // says where the file is now. A request of the older form names no lending: a file lent
    // before and not out now was returned already, and is refused as such rather than as a
    // lending gone missing.
    void requireLendingSeen(Lending operation) {
        const std::int32_t stored = file_->value("finter").toInt32();
        const bool out = stored != 0 && file_->value("fstate").toText() == kFileLent;
        if (!orvex::dossier::requestHolds(request_, "finter")) {
            if (!out && file_->value("ftimes").toInt32() > 0)
                throw BusinessError(std::string("文件已经归还") + textsOf(operation).refused);
            return;
        }
        if (requestInteger(request_, "finter") == stored) return;
        if (!out) throw BusinessError(std::string("文件已经归还") + textsOf(operation).refused);
        lendings_.Clear();
        lendings_.SetRid(Variant(stored));
        lendings_.QueryByPK();
        const std::shared_ptr<Recordset> open = lendings_.GetRecordset();
        if (open->recordCount() == 0) throw BusinessError(textsOf(operation).lendingMissing);
        throw BusinessError("文件现在由[" + open->value("fjperson").toText() + "]借阅" + textsOf(operation).refused);
    }

    void recordBorrower(std::int32_t& rstno) {
        orvex::dossier::recordRequestValue(recorder_, global_, request_, "fjperson", "借阅人员", rstno,
                                           orvex::server::do_interior_his_settings());
    }

    // A new lending begins no earlier than the file's own history last saw it come back, so that
    // no two of its lendings overlap. Its own lendings are the last "ftimes" of its number (each
    // lending of a number follows every one taken before, see lendOut): the lendings of a deleted
    // file that had the number before it are not its history. A stored date that cannot be read
    // says nothing.
    void requireAfterLastReturn(DateTime lent) {
        const auto returns = call_.connection().query(
            "select fdate, bkstatus from do_interior_his where fnumber=:H_fnumber order by fntimes desc",
            {{"H_fnumber", file_->value("fnumber")}});
        const std::int32_t own = std::max(file_->value("ftimes").toInt32(), 0);
        std::optional<DateTime> last;
        std::int32_t seen = 0;
        for (returns->first(); !returns->eof() && seen < own; returns->next(), ++seen) {
            DateTime value{};
            if (returns->value(std::size_t{1}).toText() != kYes) continue;
            if (!orvex::formats::parseDateTime(returns->value(std::size_t{0}).toText(), value)) continue;
            if (!last || orvex::formats::dateOnly(value).days > last->days) last = orvex::formats::dateOnly(value);
        }
        if (last && lent.days < last->days)
            throw BusinessError("借阅日期" + dayText(lent) + "早于这个文件上次归还的日期" + dayText(*last) +
                                textsOf(Lending::Out).refused);
    }

    // Closes the file's open lending on the return date; the returner is the request's, or, when
    // handing on, the lending's own borrower.
    void closeOpenLending(Lending operation, const std::string& returnedText, bool handedOn) {
        lendings_.Clear();
        lendings_.SetRid(Variant(file_->value("finter").toInt32()));
        lendings_.QueryByPK();
        const std::shared_ptr<Recordset> open = lendings_.GetRecordset();
        if (open->recordCount() == 0) throw BusinessError(textsOf(operation).lendingMissing);
        const char* field = handedOn ? "转移日期" : "归还日期";
        const DateTime returned = readDate(returnedText, field, operation);
        const DateTime lent = readDate(open->value("fjdate").toText(), "借阅日期", operation);
        requireWithinLending(returned, lent, field, operation);
        const DateTime due = plusDays(lent, open->value("fjends").toInt32());
        const long long spare = daysBetween(due, returned);
        const std::int32_t lending = open->value("rid").toInt32();
        const Variant returner =
            handedOn ? open->value("fjperson") : Variant(requestText(request_, "fbperson"));
        lendings_.Clear();
        lendings_.SetRid(Variant(lending));
        lendings_.Set("bkstatus", Variant(kYes));
        // Stored as "YYYY-MM-DD" whatever form of the date the client sent, so that the reports'
        // date conditions find it.
        lendings_.Set("fdate", Variant(orvex::formats::isoDate(returned)));
        lendings_.Set("fbperson", returner);
        lendings_.Set("ovstatus", Variant(spare >= 0 ? kNo : kYes));
        lendings_.Set("ovdates", Variant(spare >= 0 ? 0 : static_cast<std::int32_t>(std::min<long long>(-spare, INT32_MAX))));
        lendings_.UpdateByPK();
    }

    // Opens a new lending from the request and points the file to it.
    void lendOut(DateTime lent) {
        const std::string fnumber = file_->value("fnumber").toText();
        const std::int32_t lentTimes = file_->value("ftimes").toInt32();
        // A file number may have been used by a deleted file whose lendings stay: the new
        // lending's number follows every number already taken for it.
        auto taken = call_.connection().query("select max(fntimes) as fntimes from do_interior_his where fnumber=:H_fnumber",
                                              {{"H_fnumber", Variant(fnumber)}});
        const Variant highest = taken->value("fntimes");
        const std::int32_t fntimes =
            std::max(lentTimes, highest.isNull() || highest.isEmpty() ? 0 : highest.toInt32()) + 1;
        const std::int32_t days = requestInteger(request_, "fjends");
        const DateTime due = dueDate(lent, days);
        lendings_.Clear();
        lendings_.Set("orderno", Variant(std::int32_t{0}));
        lendings_.Set("fntimes", Variant(fntimes));
        lendings_.Set("fnumber", Variant(fnumber));
        lendings_.Set("fjdate", Variant(orvex::formats::isoDate(lent)));
        lendings_.Set("fjperson", Variant(requestText(request_, "fjperson")));
        lendings_.Set("fjdescr", Variant(requestText(request_, "fjdescr")));
        lendings_.Set("fjends", Variant(days));
        lendings_.Set("fjbdate", Variant(orvex::formats::isoDate(due)));
        lendings_.Set("bkstatus", Variant(kNo));
        lendings_.Set("fdate", Variant(std::string()));
        lendings_.Set("fbperson", Variant(std::string()));
        lendings_.Set("ovstatus", Variant(kNo));
        lendings_.Set("ovdates", Variant(std::int32_t{0}));
        lendings_.Insert();
        const std::int32_t lending = lendings_.GetRecordset()->value("rid").toInt32();
        files_.Clear();
        files_.SetRid(Variant(rid_));
        files_.Set("finter", Variant(lending));
        files_.Set("fstate", Variant(kFileLent));
        files_.Set("ftimes", Variant(lentTimes + 1));
        files_.UpdateByPK();
    }

    const Variant& global_;
    CallScope call_;
    TOvParameters request_;
    std::int32_t rid_;
    Tdpo_do_interior_catalog files_;
    Tdpo_do_interior_his lendings_;
    Thwo_sm_datadic_desc recorder_;
    std::shared_ptr<Recordset> file_;
};

}  // namespace

int blo_do_interior_catalog_outreg(const Variant& GlobalParamstr, const Variant& Paramstr, std::int32_t& rstno,
                                   std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    return LendingCall(GlobalParamstr, Paramstr).run(Lending::Out, rstno, rststr, rstrs);
}

int blo_do_interior_catalog_inreg(const Variant& GlobalParamstr, const Variant& Paramstr, std::int32_t& rstno,
                                  std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    return LendingCall(GlobalParamstr, Paramstr).run(Lending::Back, rstno, rststr, rstrs);
}

int blo_do_interior_catalog_move(const Variant& GlobalParamstr, const Variant& Paramstr, std::int32_t& rstno,
                                 std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    return LendingCall(GlobalParamstr, Paramstr).run(Lending::Move, rstno, rststr, rstrs);
}
