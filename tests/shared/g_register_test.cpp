/*
 * Tests TOvRegister, which reads and writes product settings in a per-test registry: product
 * values under the current user's product key, plus the Desktop, Desktop Common and Console
 * sub-keys. The tests cover the order in which values are loaded and which wrong-typed values
 * raise ERegisterError or the platform's RegistryError. They also cover how a connection string's
 * password is split off and stored scrambled, and how sections are copied to another product. Two
 * helpers write and read raw registry values, so each test can prepare a key and see exactly what
 * the class stored.
 */
#include "shared/g_register.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/registry.h"
#include "registry_fixture.h"
#include "shared/g_mystery.h"
#include "shared/key_settings.h"

using orvex::Registry;
using orvex::RegistryRoot;

namespace {

const std::string kProduct = "software\\Orvex Information Technology\\ERP";

// Writes text values (or, for a value starting with "#", a DWORD) under a key of the product.
void put(const std::string& subKey, std::initializer_list<std::pair<const char*, const char*>> values) {
    Registry registry(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.openKey(kProduct + subKey, true));
    for (const auto& [name, value] : values) {
        // "#600" writes the integer 600. Any value without the leading # is stored as text.
        if (value[0] == '#')
            registry.writeInteger(name, static_cast<std::uint32_t>(std::stoul(value + 1)));
        else
            registry.writeString(name, value);
    }
}

std::string stored(const std::string& subKey, const char* name) {
    Registry registry(RegistryRoot::CurrentUser);
    // A missing key and a missing value give different markers, so a test can tell which one a
    // setter skipped.
    if (!registry.openKey(kProduct + subKey, false)) return "<no key>";
    return registry.valueExists(name) ? registry.readString(name) : "<absent>";
}

}  // namespace

using RegisterTest = TempRegistry;

TEST_F(RegisterTest, AbsentProductKey) {
    TOvRegister reg;
    EXPECT_FALSE(reg.ProductKeyExists());  // no product code yet
    reg.SetProductKey("ERP");
    EXPECT_FALSE(reg.ProductKeyExists());
    // LoadServerSettings reports false while the product key does not exist.
    EXPECT_FALSE(reg.LoadServerSettings("ERP"));
    reg.LoadProductValues();
    EXPECT_EQ(reg.GetProductName(), "");
    EXPECT_EQ(reg.GetVersionType(), "");
    EXPECT_TRUE(reg.ProductKeyExists());  // GetVersionType created the key
}

TEST_F(RegisterTest, LoadsProductValuesInOrder) {
    put("", {{"ProductDesc", "Description"}, {"VersionType", "Single"}, {"CurVersion", "6.1"},
             {"ReleaseDate", "2026-01-01"}, {"SmtpServer", "mail.example"}, {"UserID", "support"}});
    TOvRegister reg;
    reg.SetProductKey("ERP");
    reg.LoadProductValues();
    EXPECT_EQ(reg.GetProductName(), "");  // ProductName absent wins over ProductDesc
    EXPECT_EQ(reg.GetCurVersion(), "6.1");
    EXPECT_EQ(reg.GetReleaseDate(), "2026-01-01");
    EXPECT_EQ(reg.SmtpServer(), "mail.example");
    EXPECT_EQ(reg.UserID(), "support");
    EXPECT_EQ(reg.GetVersionType(), "Single");

    // Loading again on the same object replaces the earlier values, now with ProductName present.
    put("", {{"ProductName", "澄岳ERP"}, {"VersionType", "net"}});
    reg.LoadProductValues();
    EXPECT_EQ(reg.GetProductName(), "澄岳ERP");
    EXPECT_EQ(reg.GetVersionType(), "net");
}

TEST_F(RegisterTest, ValuesOfTheWrongTypeRaiseThePlatformOrTheEnglishError) {
    TOvRegister reg;
    reg.SetProductKey("ERP");
    // VersionType is stored as a DWORD. LoadProductValues raises ERegisterError with its fixed
    // English message, while GetVersionType raises the platform's RegistryError.
    put("", {{"VersionType", "#1"}});
    try {
        reg.LoadProductValues();
        FAIL();
    } catch (const ERegisterError& e) {
        EXPECT_STREQ(e.what(), "Key \"VersionType\" not Exist or not a Validata");
    }
    EXPECT_THROW(reg.GetVersionType(), orvex::RegistryError);

    // A wrong-typed CurVersion surfaces as the platform's RegistryError instead, so which error
    // appears depends on the value being read.
    put("", {{"VersionType", "single"}, {"CurVersion", "#6"}});
    try {
        reg.LoadProductValues();
        FAIL();
    } catch (const orvex::RegistryError& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'CurVersion'");
    }
}

TEST_F(RegisterTest, SyncModeRules) {
    TOvRegister reg;
    reg.SetProductKey("ERP");
    reg.Desktop().LoadSettings();  // no Desktop key: nothing read, nothing raised

    put("\\Desktop", {{"RemoteHost", "server1"}, {"LoginName", "admin"}});
    // Once the Desktop key exists, SyncMode is required, and its absence fails LoadSettings.
    try {
        reg.Desktop().LoadSettings();
        FAIL();
    } catch (const ERegisterError& e) {
        EXPECT_STREQ(e.what(), "Key \"SyncMode\" not Exist or not a Validata");
    }
    EXPECT_EQ(reg.Desktop().GetRemoteHost(), "server1");  // read before the failure

    // In each case SyncMode is set, optionally after a load that left it true. Value 1 gives true
    // and 0 gives false. Value 2 keeps whatever was loaded before: false on a fresh object, true
    // after an earlier 1. A non-numeric text or a DWORD raises.
    const struct {
        const char* value;
        bool before;
        bool after;
        bool raises;
    } cases[] = {{"1", false, true, false}, {"0", true, false, false}, {"2", false, false, false},
                 {"2", true, true, false},  {"x", false, false, true}, {"#1", false, false, true}};
    for (const auto& c : cases) {
        // A fresh register for each case keeps one case's loaded SyncMode from leaking into the
        // next case where before is false.
        TOvRegister r;
        r.SetProductKey("ERP");
        if (c.before) {
            put("\\Desktop", {{"SyncMode", "1"}});
            r.Desktop().LoadSettings();
        }
        put("\\Desktop", {{"SyncMode", c.value}});
        if (c.raises) {
            EXPECT_THROW(r.Desktop().LoadSettings(), ERegisterError) << c.value;
        } else {
            r.Desktop().LoadSettings();
            EXPECT_EQ(r.Desktop().GetSyncMode(), c.after) << c.value;
        }
    }
}

TEST_F(RegisterTest, HeightOfAnotherTypeIsIgnored) {
    // Height stored as a DWORD is skipped without error and reads empty, while BackGround, a text,
    // still loads.
    put("\\Desktop\\Common", {{"BackGround", "blue"}, {"Height", "#600"}});
    TOvRegister reg;
    reg.SetProductKey("ERP");
    EXPECT_NO_THROW(reg.Desktop().Common().LoadSettings());
    EXPECT_EQ(reg.Desktop().Common().GetBackGround(), "blue");
    EXPECT_EQ(reg.Desktop().Common().GetHeight(), "");
}

TEST_F(RegisterTest, PasswordFieldIsKeptApartAndScrambled) {
    // Each case gives the input, what DBconnStr keeps, and what GetDBconnStr joins back. A field
    // named Password, and the Jet OLEDB:Database Password field, are split off and appended at the
    // end on joining. A lower-case password field stays where it was.
    const struct {
        const char* connection;
        const char* storedString;
        const char* joined;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Password=s3cret;Data Source=srv", "Provider=SQLOLEDB.1;Data Source=srv",
         "Provider=SQLOLEDB.1;Data Source=srv;Password=s3cret"},
        {"Password=pw;Provider=SQLite", "Provider=SQLite", "Provider=SQLite;Password=pw"},
        {"Provider=SQLite;Data Source=a.db", "Provider=SQLite;Data Source=a.db", "Provider=SQLite;Data Source=a.db"},
        {"Provider=X;password=lower;Jet OLEDB:Database Password=pw", "Provider=X;password=lower",
         "Provider=X;password=lower;Jet OLEDB:Database Password=pw"},
    };
    for (const auto& c : cases) {
        TOvRegister reg;
        reg.SetProductKey("ERP");
        reg.Console().SetDBconnStr(c.connection);
        EXPECT_EQ(stored("\\Console", "DBconnStr"), c.storedString);
        const std::string scrambled = stored("\\Console", "DBconnPw");
        // DBconnPw is empty exactly when the input has no case-sensitive "Password" in it, and the
        // scrambled text never spells the word.
        EXPECT_EQ(std::string(c.connection).find("Password") == std::string::npos, scrambled.empty());
        EXPECT_EQ(scrambled.find("Password"), std::string::npos);
        EXPECT_EQ(reg.Console().GetDBconnStr(), c.joined);

        // A second register loading from the registry must join the same string, which shows that
        // the split survives storage.
        TOvRegister reloaded;
        reloaded.SetProductKey("ERP");
        reloaded.Console().LoadSettings();
        EXPECT_EQ(reloaded.Console().GetDBconnStr(), c.joined);
    }
}

TEST_F(RegisterTest, SettersCreateTheConsoleKeyAndAssignCopies) {
    TOvRegister reg;
    reg.SetProductKey("ERP");
    // The Console key does not exist until the first setter writes it.
    EXPECT_FALSE(reg.Console().ConsoleKeyExists());
    reg.Console().SetInstallPath("D:\\Orvex\\");
    EXPECT_TRUE(reg.Console().ConsoleKeyExists());
    reg.Console().SetCaption("澄岳ERP");
    reg.Console().SetCopyRight("(c) Orvex");
    reg.Console().SetDBType("SQL");
    reg.Console().SetDBconnStr("Provider=PostgreSQL;Password=pw");
    reg.Desktop().SetRemoteHost("host:5135");
    reg.Desktop().SetLoginName("张三");
    reg.Desktop().Common().SetBackGround("red");

    TOvRegister other;
    other.SetProductKey("OTHER");
    other.Console().Assign(reg.Console());
    other.Desktop().Common().Assign(reg.Desktop().Common());
    // A third object reads OTHER from the registry, so the values checked are the ones Assign
    // wrote there, not copies held in memory.
    TOvRegister check;
    check.LoadServerSettings("OTHER");
    EXPECT_EQ(check.Console().GetInstallPath(), "D:\\Orvex\\");
    EXPECT_EQ(check.Console().GetCaption(), "澄岳ERP");
    EXPECT_EQ(check.Console().GetDBconnStr(), "Provider=PostgreSQL;Password=pw");
    EXPECT_EQ(check.Console().GetDBType(), "");  // not copied

    // Desktop now holds RemoteHost and LoginName, and a Desktop key without SyncMode fails to
    // load, so SyncMode is written before LoadAll.
    put("\\Desktop", {{"SyncMode", "0"}});
    TOvRegister all;
    all.SetProductKey("ERP");
    all.LoadAll();
    EXPECT_EQ(all.Console().GetDBType(), "SQL");
    EXPECT_EQ(all.Desktop().GetLoginName(), "张三");
    EXPECT_EQ(all.Desktop().Common().GetBackGround(), "red");

    struct stat info {};
    // The fixture keeps HKEY_CURRENT_USER in a file in its folder, and that file must be readable
    // and writable by its owner only.
    ASSERT_EQ(stat((folder() / "HKEY_CURRENT_USER.reg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RegisterTest, MailPasswordIsUnscrambledFromLoginKey) {
    // LoginKey holds the mail password scrambled the way ScramblePassword does it, and
    // GetMailPassword gives the plain text back after LoadProductValues.
    const std::string scrambled = TMystery().ScramblePassword("mail-pw");
    put("", {{"LoginKey", scrambled.c_str()}});
    TOvRegister reg;
    reg.SetProductKey("ERP");
    reg.LoadProductValues();
    EXPECT_EQ(reg.GetMailPassword(), "mail-pw");
}
