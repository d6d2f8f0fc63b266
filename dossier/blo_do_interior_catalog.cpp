#include "dossier/blo_do_interior_catalog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "dossier/dpo_do_interior_his.h"
#include "dossier/request_values.h"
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
    const char* fileMissing;
    const char* lendingMissing;
    const char* refused;
};

const LendingTexts& textsOf(Lending operation) {
    static const LendingTexts out{"文件不存在，可能被删除，不能借阅！", "", ""};
    static const LendingTexts back{"文件不存在，可能被删除，不能归还！", "借阅历史不存在，可能被删除，不能归还！",
                                   "，不能归还！"};
    static const LendingTexts move{"文件不存在，可能被删除，不能转移！", "借阅历史不存在，可能被删除，不能转移！",
                                   "，不能转移！"};
    return operation == Lending::Out ? out : operation == Lending::Back ? back : move;
}

DateTime readDate(const std::string& text) {
    DateTime value{};
    if (!orvex::formats::parseDateTime(text, value)) throw BusinessError("'" + text + "' is not a valid date");
    return orvex::formats::dateOnly(value);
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

// One call of a lending operation: the file read before the transaction, then the steps inside it.
class LendingCall {
public:
    LendingCall(const Variant& GlobalParamstr, const Variant& Paramstr)
        : global_(GlobalParamstr), call_(GlobalParamstr), request_(orvex::server::loadBag(Paramstr)),
          rid_(requestInteger(request_, "rid")), files_(call_.connection()), lendings_(call_.connection()),
          recorder_(call_.connection()) {
        files_.Clear();
        files_.SetRid(Variant(rid_));
        files_.QueryByPK();
        file_ = files_.GetRecordset();
    }

    int run(Lending operation, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
        const int result = orvex::server::runInTransaction(call_.connect(), rststr, [&] {
            holdFile();
            if (file_->recordCount() == 0) throw BusinessError(textsOf(operation).fileMissing);
            if (operation == Lending::Out) {
                if (file_->value("fstate").toText() == kFileLent) throw BusinessError("文件已经被借阅，不能借阅！");
                recordBorrower(rstno);
                lendOut(readDate(requestText(request_, "fjdate")));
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
                const DateTime handedOn = readDate(requestText(request_, "fjdate"));
                closeOpenLending(operation, orvex::formats::isoDate(handedOn), true);
                lendOut(handedOn);
            }
        });
        if (result == 1) rstrs = lendingState(call_.connection(), rid_, operation == Lending::Back);
        return result;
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

    // Closes the file's open lending on the return date; the returner is the request's, or, when
    // handing on, the lending's own borrower. A hand-on dated before that lending began is refused.
    void closeOpenLending(Lending operation, const std::string& returnedText, bool handedOn) {
        lendings_.Clear();
        lendings_.SetRid(Variant(file_->value("finter").toInt32()));
        lendings_.QueryByPK();
        const std::shared_ptr<Recordset> open = lendings_.GetRecordset();
        if (open->recordCount() == 0) throw BusinessError(textsOf(operation).lendingMissing);
        const DateTime returned = readDate(returnedText);
        const DateTime lent = readDate(open->value("fjdate").toText());
        if (handedOn && returned.days < lent.days)
            throw BusinessError("转移日期[" + orvex::formats::isoDate(returned) + "]早于借阅日期[" +
                                orvex::formats::isoDate(lent) + "]，不能转移！");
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
