#include "server/frame/entity_family.h"

#include "server/frame/call_frame.h"

namespace orvex::server::family {
namespace {

MakeBusinessObject<TEntityBusinessObject> engine(const TableSettings& table) {
    return [&table](ado::Connection& connection) { return std::make_unique<TEntityBusinessObject>(table, connection); };
}

// The rows a client gets never carry the table's secret columns.
int answered(const TableSettings& table, Variant& rstrs, int result) {
    hideSecretColumns(table, rstrs);
    return result;
}

WriteRight rightOf(const TableSettings& table) {
    return table.superUserWrites ? WriteRight::SuperUser : WriteRight::AnyOperator;
}

}  // namespace

int Insert(const TableSettings& table, const Variant& G, const Variant& InsertParamstr, std::int32_t& rstno,
           std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, WriteFrameWithBag(table, G, InsertParamstr, true, rstno, rststr, rstrs, [&](TEntityBusinessObject& bfo) {
        bfo.Insert(G, InsertParamstr, rstno, rststr, rstrs);
    }));
}

int Update(const TableSettings& table, const Variant& G, std::int32_t rid, const Variant& UpdateParamstr,
           std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, WriteFrameWithBag(table, G, UpdateParamstr, false, rstno, rststr, rstrs, [&](TEntityBusinessObject& bfo) {
        bfo.Update(G, rid, UpdateParamstr, rstno, rststr, rstrs);
    }));
}

int LoadExcel(const TableSettings& table, const Variant& G, const Variant& LoadParamstr, std::int32_t& rstno,
              std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, WriteFrameWithBag(table, G, LoadParamstr, true, rstno, rststr, rstrs, [&](TEntityBusinessObject& bfo) {
        bfo.LoadExcel(G, LoadParamstr, rstno, rststr, rstrs);
    }));
}

int Delete(const TableSettings& table, const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
           Variant& rstrs) {
    return answered(table, rstrs, WriteFrame<TEntityBusinessObject>(
        G, rststr, engine(table), [&](TEntityBusinessObject& bfo) { bfo.Delete(G, rid, rstno, rststr, rstrs); },
        rightOf(table)));
}

int ExchgOrdno(const TableSettings& table, const Variant& G, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
               std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, WriteFrame<TEntityBusinessObject>(
        G, rststr, engine(table),
        [&](TEntityBusinessObject& bfo) { bfo.ExchgOrdno(G, rid0, rid1, ord0, ord1, rstno, rststr, rstrs); },
        rightOf(table)));
}

int IsEqual(const TableSettings& table, const Variant& G, const Variant& isequalParamstr, std::int32_t& rstno,
            std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, ReadFrame<TEntityBusinessObject>(G, engine(table), [&](TEntityBusinessObject& bfo) {
        bfo.IsEqual(G, isequalParamstr, rstno, rststr, rstrs);
    }));
}

int Query(const TableSettings& table, const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
          Variant& rstrs) {
    return answered(table, rstrs, ReadFrame<TEntityBusinessObject>(G, engine(table), [&](TEntityBusinessObject& bfo) {
        bfo.Query(G, rid, rstno, rststr, rstrs);
    }));
}

int QueryBlurBy(const TableSettings& table, const Variant& G, const Variant& QueryBlurByParamstr, std::int32_t& rstno,
                std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, ReadFrame<TEntityBusinessObject>(G, engine(table), [&](TEntityBusinessObject& bfo) {
        bfo.QueryBlurBy(G, QueryBlurByParamstr, rstno, rststr, rstrs);
    }));
}

int QueryMatchBy(const TableSettings& table, const Variant& G, const Variant& QueryMatchByParamstr,
                 std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, ReadFrame<TEntityBusinessObject>(G, engine(table), [&](TEntityBusinessObject& bfo) {
        bfo.QueryMatchBy(G, QueryMatchByParamstr, rstno, rststr, rstrs);
    }));
}

int Search(const TableSettings& table, const Variant& G, const std::string& SearchValue, const Variant& searchParamstr,
           std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, ReadFrame<TEntityBusinessObject>(G, engine(table), [&](TEntityBusinessObject& bfo) {
        bfo.Search(G, SearchValue, searchParamstr, rstno, rststr, rstrs);
    }));
}

int Locate(const TableSettings& table, const Variant& G, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
           Variant& rstrs) {
    return answered(table, rstrs, ReadFrame<TEntityBusinessObject>(G, engine(table), [&](TEntityBusinessObject& bfo) {
        bfo.Locate(G, rid, rstno, rststr, rstrs);
    }));
}

int LocateByAK(const TableSettings& table, const Variant& G, const Variant& LocateByAKParamstr, std::int32_t& rstno,
               std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, ReadFrame<TEntityBusinessObject>(G, engine(table), [&](TEntityBusinessObject& bfo) {
        bfo.LocateByAK(G, LocateByAKParamstr, rstno, rststr, rstrs);
    }));
}

int GetPropertyStr(const TableSettings& table, const Variant& G, std::int32_t rid, std::string& propstr,
                   std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, ReadFrame<TEntityBusinessObject>(G, engine(table), [&](TEntityBusinessObject& bfo) {
        bfo.GetPropertyStr(G, rid, propstr, rstno, rststr, rstrs);
    }));
}

int GetSelected(const TableSettings& table, const Variant& G, const Variant&, std::int32_t&, std::string&, Variant&) {
    return StubFrame<TEntityBusinessObject>(G, engine(table));
}

int GetDefault(const TableSettings& table, const Variant& G, const Variant& defaultParamstr, std::int32_t& rstno,
               std::string& rststr, Variant& rstrs) {
    return answered(table, rstrs, ReadFrame<TEntityBusinessObject>(G, engine(table), [&](TEntityBusinessObject& bfo) {
        bfo.GetDefault(G, defaultParamstr, rstno, rststr, rstrs);
    }));
}

}  // namespace orvex::server::family
