#include "server/frame/server_database.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/registry.h"
#include "shared/g_register.h"

namespace orvex::server {
namespace {

struct ProductDatabase {
    std::chrono::steady_clock::time_point checked;
    struct timespec modified {};
    ino_t inode = 0;
    off_t size = 0;
    bool exists = false;
    std::string stored;  // without the password: what the clients send
    // Shared with the calls under way, which keep it when the settings are read anew.
    std::shared_ptr<const ServerDatabase> database = std::make_shared<const ServerDatabase>();
};

std::mutex cacheMutex;
std::map<std::string, ProductDatabase> cache;

// How long cached settings are used before the settings file is looked at again: a change of
// the server's database takes effect within this time, and a call costs no file system access.
constexpr std::chrono::milliseconds kRecheckInterval{1000};

// The settings file's identity: the cached settings hold while it is unchanged.
bool sameFile(const ProductDatabase& entry, const struct stat& info) {
    return entry.inode == info.st_ino && entry.size == info.st_size &&
           entry.modified.tv_sec == info.st_mtim.tv_sec && entry.modified.tv_nsec == info.st_mtim.tv_nsec;
}

ProductDatabase readSettings(const std::string& product, const struct stat& info) {
    ProductDatabase entry;
    entry.inode = info.st_ino;
    entry.size = info.st_size;
    entry.modified = info.st_mtim;
    TOvRegister settings;
    entry.exists = !product.empty() && settings.LoadServerSettings(product);
    if (entry.exists) {
        TConsole& console = settings.Console();
        auto made = std::make_shared<ServerDatabase>();
        entry.database = made;
        ServerDatabase& database = *made;
        database.connectionString = console.GetDBconnStr();
        entry.stored = console.GetDBconnStrWithoutPassword();
        database.adminConnectionString = ado::clientAdminConnectionString(database.connectionString);
        Registry registry(RegistryRoot::CurrentUser);
        const bool hasConsole = registry.openKey(settings.ProductPath() + "\\Console", false);
        // A DWORD of Console\, or the default when it is absent, of another type or 0.
        const auto setting = [&](const char* name, std::uint32_t fallback) -> std::uint32_t {
            if (!hasConsole || registry.valueType(name) != RegistryValueType::DWord) return fallback;
            const std::uint32_t value = registry.readInteger(name);
            return value > 0 ? value : fallback;
        };
        database.sessionIdleSeconds = setting("SessionIdleSeconds", kDefaultSessionIdleSeconds);
        ado::ClientQueryBounds& bounds = database.clientQueryBounds;
        bounds.timeout = std::chrono::seconds(setting("QueryTimeoutSeconds", 30));
        bounds.maxRows = setting("QueryMaxRows", static_cast<std::uint32_t>(bounds.maxRows));
        bounds.maxBytes = std::size_t{setting("QueryMaxMegabytes", static_cast<std::uint32_t>(bounds.maxBytes >> 20))} << 20;
        bounds.maxTempBytes =
            std::size_t{setting("QueryTempMegabytes", static_cast<std::uint32_t>(bounds.maxTempBytes >> 20))} << 20;
        // The server holds clients' queries to their time itself: they end even when this process dies.
        database.readerConnectionString = ado::clientReaderConnectionString(database.connectionString, bounds.timeout);
        LoginThrottleSettings& throttle = database.loginThrottle;
        throttle.freeFailures = setting("LoginFreeFailures", throttle.freeFailures);
        throttle.firstDelay = std::chrono::milliseconds(
            setting("LoginDelayMilliseconds", static_cast<std::uint32_t>(throttle.firstDelay.count())));
        throttle.maxDelay = std::chrono::seconds(
            setting("LoginMaxDelaySeconds", static_cast<std::uint32_t>(throttle.maxDelay.count() / 1000)));
        throttle.forgetAfter =
            std::chrono::seconds(setting("LoginForgetSeconds", static_cast<std::uint32_t>(throttle.forgetAfter.count())));
        const std::size_t sessions = setting("DatabaseSessions", kDefaultDatabaseSessions);
        const std::chrono::milliseconds wait = std::chrono::seconds(setting("DatabaseWaitSeconds", kDefaultDatabaseWaitSeconds));
        database.wait = wait;
        // The server's own statements (logins, session checks, writes) wait for a lock as long as
        // for a session, no longer: data held locked by someone else makes the call say the
        // database is busy. The clients' own logins keep their own bounds.
        database.connectionString = ado::withLockWait(database.connectionString, wait);
        // Per role: a client's query holds the reader's session only, after the call's own session
        // has checked its token, so neither role waits for the other.
        ado::ConnectionPool::instance().setBound(database.connectionString, sessions, wait);
        // Clients' queries take a few places per operator; where they share the sessions of every
        // call, a quarter of those stays for the other calls and the logins.
        ClientQueryShareBounds& share = database.clientQueryShare;
        share.perOperator = setting("QueriesPerOperator", kDefaultQueriesPerOperator);
        const bool ownReader = database.readerConnectionString != database.connectionString;
        share.total = ownReader ? sessions : std::max<std::size_t>(1, sessions - std::max<std::size_t>(1, sessions / 4));
        share.wait = wait;
        if (ownReader) ado::ConnectionPool::instance().setBound(database.readerConnectionString, sessions, wait);
        if (database.adminConnectionString != database.connectionString)
            ado::ConnectionPool::instance().setBound(database.adminConnectionString, sessions, wait);
    }
    return entry;
}

// The settings file of this account, worked out again only when the registry folder changes.
const std::string& hivePath() {
    thread_local std::string folderSetting = "\n";
    thread_local std::string path;
    const char* setting = std::getenv("ORVEX_REGISTRY");
    const std::string_view current = setting ? setting : "";
    if (current != folderSetting || path.empty()) {
        folderSetting = current;
        path = (registryDirectory() / (std::string(registryRootName(RegistryRoot::CurrentUser)) + ".reg")).string();
    }
    return path;
}

}  // namespace

std::string serverConnectionString(const TOvParameters& global) { return sharedServerDatabase(global)->connectionString; }

ServerDatabase serverDatabase(const TOvParameters& global) { return *sharedServerDatabase(global); }

std::shared_ptr<const ServerDatabase> sharedServerDatabase(const TOvParameters& global) {
    // Read at every call: the bag's texts are compared where they lie, not copied.
    const Variant requested = global.GetParam("DBconnStr");
    const std::string requestedText = requested.isEmpty() || requested.isText() ? "" : requested.toText();
    const std::string& wanted = requested.isText() ? requested.text() : requestedText;
    if (wanted.empty()) throw ado::AdoError("The connection string is empty: no database is named.");
    const Variant named = global.GetParam("Product");
    const std::string namedText = named.isEmpty() || named.isText() ? "" : named.toText();
    const std::string& product = named.isText() ? named.text() : namedText;

    const std::string& hive = hivePath();
    thread_local std::string key;
    key.assign(hive).append(1, '\n').append(product);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(cacheMutex);
    auto found = cache.find(key);
    // A bag that names another database than the cached settings may follow a change of the
    // settings made a moment ago (a database upgrade or restore on this machine, then the
    // login): the settings file is looked at again before the call is refused.
    const bool cachedMatches = found != cache.end() && found->second.exists && found->second.stored == wanted;
    const ProductDatabase* entry = nullptr;
    if (found != cache.end() && now - found->second.checked < kRecheckInterval && cachedMatches) {
        entry = &found->second;
    } else {
        struct stat info {};
        if (::stat(hive.c_str(), &info) != 0) info = {};
        if (found != cache.end() && sameFile(found->second, info)) {
            found->second.checked = now;
            entry = &found->second;
        } else {
            ProductDatabase& stored = cache[key];
            stored = readSettings(product, info);
            stored.checked = now;
            entry = &stored;
        }
    }
    if (!entry->exists || entry->stored != wanted)
        throw ado::AdoError("The connection string does not name this server's database.");
    return entry->database;
}

}  // namespace orvex::server
