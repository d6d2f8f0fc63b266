// The address book as the operator delete meets it, on both databases.
#include <gtest/gtest.h>

#include "server/frame/server_error.h"
#include "server/reference/dpo_sm_partaker.h"
#include "tests/server/server_fixture.h"

using orvex::server::BusinessError;

namespace {

class AddressBookForOperators : public ServerDatabaseTest {};

TEST_P(AddressBookForOperators, CheckRefCreatorRefusesOnlyTheOperatorWhoKeepsAContact) {
    orvex::ado::Connection connection(connectionString());
    {
        // Through the engine, so the settings and the table must agree on every column.
        Tdpo_sm_partaker contact(connection);
        contact.Set("name", "张三");
        contact.Set("birthday", "1980-02-29");
        contact.Set("creator", std::int32_t{7});
        contact.SetDefaults();
        contact.Insert();
    }
    Tdpo_sm_partaker dpo(connection);
    dpo.Set("creator", std::int32_t{8});
    EXPECT_NO_THROW(dpo.CheckRefCreator());
    dpo.Set("creator", std::int32_t{7});
    try {
        dpo.CheckRef("creator");
        ADD_FAILURE() << "operator 7 was not refused";
    } catch (const BusinessError& e) {
        EXPECT_STREQ(e.what(),
                     "[通讯录(sm_partaker)]的[creator]字段已经使用了您要删除的记录的值,删除[通讯录(sm_partaker)]"
                     "的相关记录后再删除!");
    }
}

INSTANTIATE_ON_BOTH_DATABASES(AddressBookForOperators);

}  // namespace
