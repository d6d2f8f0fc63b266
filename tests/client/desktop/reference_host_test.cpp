// The reference data through a real orvex-host on loopback with PostgreSQL: a grid layout saved
// and read back, a dictionary read, and an address book that each operator keeps to himself.
#include <fstream>

#include "client/calls/ufo_datadic.h"
#include "client/calls/ufo_ovdbgrid.h"
#include "platform/ado/connection_string.h"
#include "client/calls/tessaly_factory.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "tests/client/desktop/desktop_fixture.h"
#include "tlb/tessaly_tlb.h"

using orvex::Variant;

namespace {

// One test does all the work, so the host, the database and the logins are shared by its steps.
class ReferenceThroughHost : public DesktopTest {};

TEST_F(ReferenceThroughHost, LayoutDictionaryAndAddressBookThroughTheHost) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    // Without a PostgreSQL server in ORVEX_TEST_PG the whole test is skipped.
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    auto database = orvex::ado::ConnectionString::parse(server);
    // The process id keeps parallel runs apart: process 4321 uses orvex_ref4321. The database is
    // dropped at the end.
    const std::string catalog = "orvex_ref" + std::to_string(::getpid());
    database.setValue("Initial Catalog", catalog);
    createDatabase(database.toString());
    {
        orvex::ado::Connection connection(database.toString());
        connection.open();
        // The operator is inserted directly, with the password scrambled and then hashed, so that
        // logging in as zhang with "pw1" below succeeds.
        connection.execute(
            "insert into sm_opr(orderno,code,name,passwd,oprtype) values(2,'zhang','张三',:H_passwd,'操作员')",
            {{"H_passwd", Variant(orvex::hashPassword(TMystery().ScramblePassword("pw1")))}});
        // Two items of one type with orderno 2 and 5; the read below shows that order.
        connection.executeRaw(
            "insert into sm_datadic_desc(orderno,datadictype,name) values(2,'称谓','先生'),(5,'称谓','女士')");
    }
    std::unique_ptr<HostProcess> host = startHost(database.toString());
    const std::filesystem::path grid = folder() / "server" / "Console" / "RunTimeData" / "grid";
    ASSERT_TRUE(std::filesystem::is_directory(grid)) << "the server installation has no grid folder";
    // An old file is put in the grid folder first, so the save below must replace it.
    std::ofstream(grid / "grd_sm_partaker_mtn.txt", std::ios::binary) << "old layout";

    becomeClientOf(host->address());
    const Variant admin = loggedIn().GlobalParams().GetData();
    const Variant zhang = loggedIn("zhang", "pw1").GlobalParams().GetData();
    // Only the global parameter blocks are kept; each call below takes one as its first argument
    // to name the operator.
    dropSessionSignedIn();

    // A layout saved and read back.
    const std::string layout = "Console\\RunTimeData\\grid\\grd_sm_partaker_mtn.txt";
    const std::string text = "[grid] 通讯录";
    // The path is relative to the server installation and uses backslashes.
    ASSERT_TRUE(SaveServerFile(zhang, layout, Variant(orvex::ByteArray(text.begin(), text.end()))));
    Variant back;
    ASSERT_TRUE(OpenServerFile(zhang, layout, back));
    EXPECT_EQ(std::string(back.bytes().begin(), back.bytes().end()), text);

    // A dictionary read.
    Variant items;
    // The type is asked for with blanks around it and still finds both items. The first row is 女士
    // (orderno 5) ahead of 先生 (orderno 2).
    ASSERT_TRUE(GetDataDicItems(zhang, " 称谓 ", items));
    ASSERT_TRUE(items.isRecordset());
    ASSERT_EQ(items.recordset()->recordCount(), 2u);
    EXPECT_EQ(items.recordset()->cell(0, items.recordset()->fieldIndex("name")).toText(), "女士");
    Variant most;
    // Gives the same item as the first row of the list above.
    GetLastDataDicValue(zhang, "称谓", most);
    EXPECT_EQ(most.toText(), "女士");

    // An address-book entry the other operator cannot see.
    orvex::com::ComPtr<Ism_partaker> book;
    ASSERT_EQ(CoCoTessaly::CreateOnServer(host->address()).query(book), orvex::com::S_OK);
    std::int32_t rstno = 0, result = 0;
    std::string rststr;
    Variant rstrs;
    TOvParameters contact;
    contact.SetParam("name", Variant("王五"));
    contact.SetParam("mobile", Variant("13800000000"));
    ASSERT_EQ(book->Insert(zhang, contact.GetData(), rstno, rststr, rstrs, result), orvex::com::S_OK);
    // A result of 1 means the insert succeeded; otherwise rststr carries the host's message.
    ASSERT_EQ(result, 1) << rststr;
    // The new row's key is kept, so another operator can try to locate it directly.
    const std::int32_t rid = rstrs.recordset()->value("rid").toInt32();
    ASSERT_EQ(book->QueryMatchBy(zhang, TOvParameters().GetData(), rstno, rststr, rstrs, result), orvex::com::S_OK);
    EXPECT_EQ(rstrs.recordset()->recordCount(), 1u);

    // Another operator (here the super user's view is the whole table, so a third one is made).
    {
        orvex::ado::Connection connection(database.toString());
        connection.open();
        connection.execute(
            "insert into sm_opr(orderno,code,name,passwd,oprtype) values(3,'li','李四',:H_passwd,'操作员')",
            {{"H_passwd", Variant(orvex::hashPassword(TMystery().ScramblePassword("pw2")))}});
    }
    const Variant li = loggedIn("li", "pw2").GlobalParams().GetData();
    dropSessionSignedIn();
    ASSERT_EQ(book->QueryMatchBy(li, TOvParameters().GetData(), rstno, rststr, rstrs, result), orvex::com::S_OK);
    EXPECT_EQ(result, 1) << rststr;
    // For li the query itself succeeds (result 1) but returns no rows.
    EXPECT_EQ(rstrs.recordset()->recordCount(), 0u);
    ASSERT_EQ(book->Locate(li, rid, rstno, rststr, rstrs, result), orvex::com::S_OK);
    // Locating zhang's row by its key fails for li with result 0 and the host's message.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rststr, "按照主键进行[通讯录(sm_partaker)]的记录定位时，未定位到记录，可能记录已被别人删除!");
    ASSERT_EQ(book->QueryMatchBy(admin, TOvParameters().GetData(), rstno, rststr, rstrs, result), orvex::com::S_OK);
    // The admin sees zhang's entry in the whole table.
    EXPECT_EQ(rstrs.recordset()->recordCount(), 1u);
    // The object is released before the host stops.
    book.reset();

    EXPECT_EQ(host->stop(), 0) << host->output();
    // Pooled connections are dropped so none still holds the test catalog; the drop then runs from
    // the postgres database, forcing off any remaining sessions.
    orvex::ado::ConnectionPool::instance().clear();
    database.setValue("Initial Catalog", "postgres");
    orvex::ado::Connection postgres(database.toString());
    postgres.open();
    postgres.executeRaw("drop database if exists " + catalog + " with (force)");
}

}  // namespace
