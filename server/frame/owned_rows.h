#pragma once

#include <cstdint>
#include <string>

#include "server/frame/engine_messages.h"
#include "server/frame/entity_business_object.h"

namespace orvex::server {

// The business object of a table whose rows belong to the operators its owner columns name
// (TableSettings::ownerColumns): the standard family, with every row an operator reads or writes
// restricted to the rows one of those columns names him in, unless he is the super user. Another
// operator's row is answered as if it did not exist: reads leave it out, writes and locates fail
// with the operation's not-found message. One call, one thread.
class TOwnedRowsBusinessObject : public TEntityBusinessObject {
public:
    using TEntityBusinessObject::TEntityBusinessObject;

    int Delete(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               Variant& rstrs) override;
    int IsEqual(const Variant& GlobalParamstr, const Variant& isequalParamstr, std::int32_t& rstno,
                std::string& rststr, Variant& rstrs) override;
    int ExchgOrdno(const Variant& GlobalParamstr, std::int32_t rid0, std::int32_t rid1, std::int32_t& ord0,
                   std::int32_t& ord1, std::int32_t& rstno, std::string& rststr, Variant& rstrs) override;
    int Locate(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               Variant& rstrs) override;
    int LocateByAK(const Variant& GlobalParamstr, const Variant& LocateByAKParamstr, std::int32_t& rstno,
                   std::string& rststr, Variant& rstrs) override;
    int Query(const Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
              Variant& rstrs) override;
    int Update(const Variant& GlobalParamstr, std::int32_t rid, const Variant& UpdateParamstr, std::int32_t& rstno,
               std::string& rststr, Variant& rstrs) override;
    int QueryBlurBy(const Variant& GlobalParamstr, const Variant& QueryBlurByParamstr, std::int32_t& rstno,
                    std::string& rststr, Variant& rstrs) override;
    int QueryMatchBy(const Variant& GlobalParamstr, const Variant& QueryMatchByParamstr, std::int32_t& rstno,
                     std::string& rststr, Variant& rstrs) override;
    int Search(const Variant& GlobalParamstr, const std::string& SearchValue, const Variant& searchParamstr,
               std::int32_t& rstno, std::string& rststr, Variant& rstrs) override;
    int GetPropertyStr(const Variant& GlobalParamstr, std::int32_t rid, std::string& propstr, std::int32_t& rstno,
                       std::string& rststr, Variant& rstrs) override;
    int GetDefault(const Variant& GlobalParamstr, const Variant& defaultParamstr, std::int32_t& rstno,
                   std::string& rststr, Variant& rstrs) override;

protected:
    void keepCallersRows(Variant& rows) const override { keepOwnRows(rows); }

private:
    // Whether the call's operator may see the row rid (true too when no row has it, so that the
    // operation's own not-found message answers).
    bool ownRow(std::int32_t rid);
    // Throws the engine's message `notFound` when the row rid is another operator's.
    void requireOwnRow(std::int32_t rid, EngineMessage notFound);
    // Leaves out of the answered rows every row of other operators.
    void keepOwnRows(Variant& rows) const;
};

}  // namespace orvex::server
