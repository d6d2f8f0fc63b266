/*
 * Runs each standard operation of a table as one call on its business object inside a frame. Reads
 * run in ReadFrame. Delete and ExchgOrdno run in WriteFrame, with the write right the settings ask
 * for. Insert, Update and LoadExcel run in WriteFrameWithBag, each with its BagWrite kind. Every
 * frame gets a factory that builds the business object from the table's settings over the
 * connection it is handed. Each operation lambda captures the caller's out-parameters by
 * reference, so the business object fills rstno, rststr and rstrs itself. Whatever the frame
 * returns passes through answered before the caller sees it; GetSelected alone skips that step.
 */
#include "server/frame/entity_family.h"

#include "server/frame/call_frame.h"

namespace orvex::server::family {
namespace {

// The lambda holds table by reference, so the settings must outlive every call of the factory;
// each call builds a new business object over the connection it is given.
MakeBusinessObject<TEntityBusinessObject> engine(const TableSettings& table) {
    return [&table](ado::Connection& connection) { return makeBusinessObject(table, connection); };
}

// The rows a client gets never carry the table's secret columns.
int answered(const TableSettings& table, Variant& rstrs, int result) {
    // Only reached when the frame returns, result 0 included; a frame that throws never gets here,
    // so this step filters nothing in that case.
    hideSecretColumns(table, rstrs);
    return result;
}

WriteRight rightOf(const TableSettings& table) {
    // Used only by write; the bag frame is handed the whole settings instead. A table with
    // superUserWrites set gets WriteRight::SuperUser for Delete and ExchgOrdno, and any other
    // table gets WriteRight::AnyOperator.
    return table.superUserWrites ? WriteRight::SuperUser : WriteRight::AnyOperator;
}

// A read operation of the business object in the read frame.
template <typename Operation>
int read(const TableSettings& table, const Variant& G, Variant& rstrs, Operation&& operation) {
    return answered(table, rstrs, ReadFrame<TEntityBusinessObject>(G, engine(table), operation));
}

// A write operation without an operation bag in the write frame.
template <typename Operation>
int write(const TableSettings& table, const Variant& G, std::string& rststr, Variant& rstrs, Operation&& operation) {
    return answered(table, rstrs, WriteFrame<TEntityBusinessObject>(G, rststr, engine(table), operation, rightOf(table)));
}

// A write operation with an operation bag in its frame.
int writeWithBag(const TableSettings& table, const Variant& G, const Variant& bag, BagWrite write, std::int32_t& rstno,
                 std::string& rststr, Variant& rstrs,
                 const std::function<void(TEntityBusinessObject&, const Variant&)>& operation) {
    // Here write is the bag's BagWrite kind, not the function above. The operation is handed the
    // bag the frame passes, and the callers use that bag in place of their raw parameter.
    return answered(table, rstrs, WriteFrameWithBag(table, G, bag, write, rstno, rststr, rstrs, operation));
}

}  // namespace

int Insert(const TableSettings& table, const Variant& G, const Variant& InsertParamstr, std::int32_t& rstno,
           std::string& rststr, Variant& rstrs) {
    return writeWithBag(table, G, InsertParamstr, BagWrite::Insert, rstno, rststr, rstrs,
                        [&](TEntityBusinessObject& bfo, const Variant& bag) { bfo.Insert(G, bag, rstno, rststr, rstrs); });
}

int Update(const TableSettings& table, const Variant& G, std::int32_t rid, const Variant& UpdateParamstr,
           std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return writeWithBag(
        table, G, UpdateParamstr, BagWrite::Update, rstno, rststr, rstrs,
        [&](TEntityBusinessObject& bfo, const Variant& bag) { bfo.Update(G, rid, bag, rstno, rststr, rstrs); });
}

int LoadExcel(const TableSettings& table, const Variant& G, const Variant& LoadParamstr, std::int32_t& rstno,
              std::string& rststr, Variant& rstrs) {
    return writeWithBag(
        table, G, LoadParamstr, BagWrite::LoadExcel, rstno, rststr, rstrs,
        [&](TEntityBusinessObject& bfo, const Variant& bag) { bfo.LoadExcel(G, bag, rstno, rststr, rstrs); });
}

int Delete(const TableSettings& table, const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
           Variant& rstrs) {
    return write(table, G, rststr, rstrs,
                 [&](TEntityBusinessObject& bfo) { bfo.Delete(G, rid, rstno, rststr, rstrs); });
}

int ExchgOrdno(const TableSettings& table, const Variant& G, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
               std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return write(table, G, rststr, rstrs, [&](TEntityBusinessObject& bfo) {
        // ord0 and ord1 reach the business object by reference, so the order numbers it sets come
        // back to the caller.
        bfo.ExchgOrdno(G, rid0, rid1, ord0, ord1, rstno, rststr, rstrs);
    });
}

int IsEqual(const TableSettings& table, const Variant& G, const Variant& isequalParamstr, std::int32_t& rstno,
            std::string& rststr, Variant& rstrs) {
    return read(table, G, rstrs,
                [&](TEntityBusinessObject& bfo) { bfo.IsEqual(G, isequalParamstr, rstno, rststr, rstrs); });
}

int Query(const TableSettings& table, const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
          Variant& rstrs) {
    return read(table, G, rstrs, [&](TEntityBusinessObject& bfo) { bfo.Query(G, rid, rstno, rststr, rstrs); });
}

int QueryBlurBy(const TableSettings& table, const Variant& G, const Variant& QueryBlurByParamstr, std::int32_t& rstno,
                std::string& rststr, Variant& rstrs) {
    return read(table, G, rstrs,
                [&](TEntityBusinessObject& bfo) { bfo.QueryBlurBy(G, QueryBlurByParamstr, rstno, rststr, rstrs); });
}

int QueryMatchBy(const TableSettings& table, const Variant& G, const Variant& QueryMatchByParamstr,
                 std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return read(table, G, rstrs,
                [&](TEntityBusinessObject& bfo) { bfo.QueryMatchBy(G, QueryMatchByParamstr, rstno, rststr, rstrs); });
}

int Search(const TableSettings& table, const Variant& G, const std::string& SearchValue, const Variant& searchParamstr,
           std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    // With searchSettings set, the settings it picks for this SearchValue replace table in two
    // places: the business object built and the secret columns hidden from the answer. Without it,
    // the table's own settings apply to both.
    const TableSettings& used = table.searchSettings ? table.searchSettings(SearchValue) : table;
    return read(used, G, rstrs, [&](TEntityBusinessObject& bfo) {
        bfo.Search(G, SearchValue, searchParamstr, rstno, rststr, rstrs);
    });
}

int Locate(const TableSettings& table, const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
           Variant& rstrs) {
    return read(table, G, rstrs, [&](TEntityBusinessObject& bfo) { bfo.Locate(G, rid, rstno, rststr, rstrs); });
}

int LocateByAK(const TableSettings& table, const Variant& G, const Variant& LocateByAKParamstr, std::int32_t& rstno,
               std::string& rststr, Variant& rstrs) {
    return read(table, G, rstrs,
                [&](TEntityBusinessObject& bfo) { bfo.LocateByAK(G, LocateByAKParamstr, rstno, rststr, rstrs); });
}

int GetPropertyStr(const TableSettings& table, const Variant& G, std::int32_t rid, std::string& propstr,
                   std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return read(table, G, rstrs,
                [&](TEntityBusinessObject& bfo) { bfo.GetPropertyStr(G, rid, propstr, rstno, rststr, rstrs); });
}

// Only the settings and G are used. The stub frame is given no operation, so the out-parameters
// stay as the caller passed them and no columns are hidden.
int GetSelected(const TableSettings& table, const Variant& G, const Variant&, std::int32_t&, std::string&, Variant&) {
    return StubFrame<TEntityBusinessObject>(G, engine(table));
}

int GetDefault(const TableSettings& table, const Variant& G, const Variant& defaultParamstr, std::int32_t& rstno,
               std::string& rststr, Variant& rstrs) {
    return read(table, G, rstrs,
                [&](TEntityBusinessObject& bfo) { bfo.GetDefault(G, defaultParamstr, rstno, rststr, rstrs); });
}

}  // namespace orvex::server::family
