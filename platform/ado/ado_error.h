#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/export.h"

namespace orvex::ado {

// The start of the text of a failure to connect to the database (the driver's reason follows
// on the next line, after "详细信息: ").
inline constexpr const char* kDatabaseUnreachable = "连接数据库失败,请检查数据库服务是否正在运行";

// The start of the text of a call whose session the database server ended or lost under it (a
// stop or restart of the server, the network gone); the driver's reason follows as above.
inline constexpr const char* kDatabaseConnectionLost = "与数据库服务器的连接已中断,请检查数据库服务是否正在运行";

// The start of the text of a write whose session with the database server was lost while it was
// committed: it may have been kept or not; the driver's reason follows as above.
inline constexpr const char* kCommitOutcomeUnknown =
    "与数据库服务器的连接在提交修改时中断：修改可能已经保存，也可能没有。";

// The start of the text of a statement that waited for its turn at an SQLite file another
// session was writing, until its wait ran out; what waited and the file follow, then SQLite's
// own words after "详细信息: ".
inline constexpr const char* kDatabaseBusy = "数据库正忙：另一个连接正在写入数据库文件，";

// The start of the text of a write the database refused because its disk is full; the disk and
// what to do follow.
inline constexpr const char* kDiskFull = "磁盘已满：";

// The start of the text of a client's statement that waited for its turn to read while the SQLite
// file's write-ahead log, past its bound, waited for the reads begun before to end; the wait and
// the file follow.
inline constexpr const char* kDatabaseLogWaiting = "数据库正忙：数据库文件的日志已超过 16 MB，须等此前开始的查询结束后整理，";

// The start of the text of a PostgreSQL statement of the server's own that waited for data another
// session keeps locked until its wait ran out (see kLockTimeoutKey); the wait follows, then the
// database's own words after "详细信息: ".
inline constexpr const char* kDatabaseLocked = "数据库正忙：所需的数据正被另一个连接锁定，";

// The start of the text of a write the database refused for a value longer than its column is
// declared to hold; the database's own words follow after "详细信息: ".
inline constexpr const char* kValueTooLongForColumn = "值太长：要保存的一个值超过了数据库中这一列允许的长度，没有保存";

// The SQLSTATE of a login the database server did not finish within the time a login may take
// (it was too busy to answer, or the network held it up): not refused, only not answered.
inline constexpr const char* kLoginUnansweredState = "08001";

// Why an amount was not written: SQLite keeps a number with a fraction as a real, which holds
// fifteen significant digits, and the amount has more. The amount, as the caller gave it, first.
inline std::string amountNotKeptText(const std::string& amount) {
    return "金额 " + amount + " 不能精确保存：SQLite 数据库以实数保存带小数的金额，至多15位有效数字；没有保存";
}

// A failure of the database layer: the database's own message when the database reported it,
// otherwise the layer's message (no provider, no result set, a broken connection), or a message of
// the system's own that says in Chinese what happened (see told()).
class ORVEX_EXPORT AdoError : public std::runtime_error {
public:
    // What kind of failure, where a caller must tell them apart.
    enum class Kind { Other, UniqueViolation };
    // Where the text comes from: the database's or a library's own words, which a user is told
    // what happened before, or the system's own message, which says it already.
    enum class Origin { Database, System };

    explicit AdoError(const std::string& message, Kind kind = Kind::Other, std::string state = {},
                      Origin origin = Origin::Database)
        : std::runtime_error(message), kind_(kind), origin_(origin), state_(std::move(state)) {}
    // A failure whose text is the system's own message.
    static AdoError told(const std::string& message, std::string state = {}) {
        return AdoError(message, Kind::Other, std::move(state), Origin::System);
    }
    Kind kind() const { return kind_; }
    Origin origin() const { return origin_; }
    // The database's SQLSTATE of the failure, where it gave one.
    const std::string& state() const { return state_; }

private:
    Kind kind_;
    Origin origin_;
    std::string state_;
};

}  // namespace orvex::ado
