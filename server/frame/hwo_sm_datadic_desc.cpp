#include "server/frame/hwo_sm_datadic_desc.h"

#include "platform/codepage.h"
#include "server/frame/engine_messages.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"
#include "shared/closed_list.h"

using orvex::Variant;

namespace {
// The dictionary type of the dossier types, whose values are compared by SameValue's rule.
const char* const kDossierTypes = "案卷分类";
}  // namespace

int Thwo_sm_datadic_desc::RecordValue(const Variant&, const Variant& RecordParamstr, std::int32_t&,
                                      std::string& rststr, Variant& rstrs) {
    rststr.clear();
    rstrs = Variant();
    TOvParameters bag = orvex::server::loadBag(RecordParamstr);
    Variant name = bag.GetParam("name");
    if (name.isEmpty() || name.toText().empty()) return 1;

    orvex::server::TEntityDataObject& dpo = DataObject();
    dpo.Clear();
    dpo.Set("datadictype", bag.GetParam("datadictype"));
    dpo.Set("name", StoredSpelling(connection_, dpo.Get("datadictype"), name));
    dpo.QueryByAK();
    auto before = dpo.GetRecordset();

    CountUse(connection_, dpo.Get("datadictype"), name);
    rstrs = Variant(before);
    return 1;
}

bool Thwo_sm_datadic_desc::SameValue(const std::string& type, const std::string& one, const std::string& other) {
    if (type == kDossierTypes) return orvex::codepage::equalsIgnoreCase(one, other);
    return one == other;
}

Variant Thwo_sm_datadic_desc::StoredSpelling(orvex::ado::Connection& connection, const Variant& type,
                                             const Variant& name) {
    // Only a text names a type: any other value (a byte array SQLite keeps, a number) is its own.
    if (!type.isText() || type.text() != kDossierTypes || !name.isText()) return name;
    const std::string& text = name.text();
    // lower() narrows the rows to read (on PostgreSQL it may fold more than A to Z); the rule
    // itself decides.
    const auto rows = connection.query(
        "select name from sm_datadic_desc where datadictype=:H_datadictype "
        "and lower(name)=lower(cast(:H_name as varchar)) order by rid",
        {{"H_datadictype", type}, {"H_name", Variant(text)}});
    for (std::size_t row = 0; row < rows->recordCount(); ++row) {
        const Variant& stored = rows->cell(row, 0);
        if (stored.isText() && SameValue(kDossierTypes, stored.text(), text)) return stored;
    }
    return name;
}

Variant Thwo_sm_datadic_desc::CountUse(orvex::ado::Connection& connection, const Variant& type, const Variant& given) {
    const Variant name = StoredSpelling(connection, type, given);
    // Insert-or-count in one statement: reading the count and writing count + 1 in two statements
    // would lose one of two concurrent recordings. The insert offers its row when the value is
    // known (the conflict then counts it) or the list is open; for a new value of a closed list it
    // offers none, and nothing is written. The casts give the values their column's kind, which
    // PostgreSQL cannot tell from a select list.
    connection.execute(
        "insert into sm_datadic_desc(orderno,datadictype,name) "
        "select 0,cast(:H_datadictype as varchar),cast(:H_name as varchar) "
        "where exists (select 1 from sm_datadic_desc where datadictype=:H_datadictype and name=:H_name) "
        "or not exists (select 1 from sm_datadic where name=:H_datadictype and canNew<>'是') "
        "on conflict(datadictype,name) do update set orderno=sm_datadic_desc.orderno+1",
        {{"H_datadictype", type}, {"H_name", name}});
    return name;
}

Variant Thwo_sm_datadic_desc::ListedSpelling(orvex::ado::Connection& connection, const Variant& type,
                                             const Variant& name) {
    if (!name.isText() || name.text().empty()) return name;
    // A list is closed by the same test CountUse makes.
    const auto listed = connection.query(
        "select name from sm_datadic_desc where datadictype=:H_datadictype "
        "and exists (select 1 from sm_datadic where name=:H_datadictype and canNew<>'是') order by orderno desc, rid",
        {{"H_datadictype", type}});
    std::vector<std::string> values;
    for (listed->first(); !listed->eof(); listed->next())
        if (const Variant value = listed->value(std::size_t{0}); value.isText()) values.push_back(value.text());
    const auto spelling = closed_list::ListedSpelling(values, name.text());
    return spelling ? Variant(*spelling) : name;
}

bool Thwo_sm_datadic_desc::OutsideClosedList(orvex::ado::Connection& connection, const Variant& type,
                                             const Variant& name) {
    if (!name.isText() || name.text().empty()) return false;
    const auto closed = connection.query("select count(*) from sm_datadic where name=:H_datadictype and canNew<>'是'",
                                         {{"H_datadictype", type}});
    if (closed->cell(0, 0).toInt64() == 0) return false;
    // A list emptied of every value judges nothing: refusing all would leave the column unwritable
    // by any route, the values the program itself fixes included.
    const auto values = connection.query("select count(*) from sm_datadic_desc where datadictype=:H_datadictype",
                                         {{"H_datadictype", type}});
    if (values->cell(0, 0).toInt64() == 0) return false;
    const Variant listed = ListedSpelling(connection, type, name);
    const auto held = connection.query(
        "select count(*) from sm_datadic_desc where datadictype=:H_datadictype and name=:H_name",
        {{"H_datadictype", type}, {"H_name", listed}});
    return held->cell(0, 0).toInt64() == 0;
}

Variant Thwo_sm_datadic_desc::JudgedValue(orvex::ado::Connection& connection, const Variant& type, const Variant& name,
                                          bool kept, const std::string& table, const std::string& column,
                                          const std::string& what) {
    if (!kept && OutsideClosedList(connection, type, name))
        throw orvex::server::BusinessError(
            orvex::server::engineMessage(orvex::server::EngineMessage::NotInClosedList, table, what, column));
    return ListedSpelling(connection, type, name);
}
