#pragma once

// The database every server benchmark calls: a new one with the system's tables, registered as
// the server's own under a product key, holding the numbering rule "BX" and the super user
// "admin" signed in, so that calls pass the session check.
#include <cstdint>
#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/registry.h"
#include "platform/variant.h"
#include "schema/database_schema.h"
#include "server/frame/sessions.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"

struct BenchDatabase {
    std::string connectionString;
    orvex::Variant global;  // the global bag of the signed-in client, in variant form
    std::int32_t seqnoRid = 0;  // the rid of the rule "BX"
};

// versionType: the product's VersionType; adminPasswordHash: what admin's passwd holds.
inline BenchDatabase prepareBenchDatabase(const std::string& product, const std::string& connectionString,
                                          const char* versionType, const std::string& adminPasswordHash = {}) {
    using namespace orvex;
    schema::createDatabase(connectionString);
    TOvRegister settings;
    settings.SetProductKey(product);
    Registry registry(RegistryRoot::CurrentUser);
    registry.openKey(settings.ProductPath(), true);
    registry.writeString("VersionType", versionType);
    settings.Console().SetDBconnStr(connectionString);

    ado::Connection connection(connectionString);
    connection.open();
    connection.executeRaw("insert into sm_seqno(orderno,name,prefixstr,seqno) values(1,'BX','BX',41)");
    connection.execute("insert into sm_opr(code,name,passwd,oprtype) values('admin','admin',:H_passwd,'超户')",
                       {{"H_passwd", Variant(adminPasswordHash)}});
    BenchDatabase db;
    db.connectionString = connectionString;
    db.seqnoRid = connection.queryRaw("select rid from sm_seqno")->value(std::size_t{0}).toInt32();
    // Clients send the connection string without its password, as GetInfo gives it.
    ado::ConnectionString withoutPassword = ado::ConnectionString::parse(connectionString);
    withoutPassword.remove("Password");
    TOvParameters bag;
    bag.SetParam("DBconnStr", Variant(withoutPassword.toString()));
    bag.SetParam("Product", Variant(product));
    bag.SetParam("Session", Variant(server::createSession(connection, 1, 12 * 3600)));
    db.global = bag.GetData();
    return db;
}
