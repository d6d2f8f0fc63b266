/*
 * Builds the key material of the two scramblers. Each value starts from its built-in table or
 * count and is replaced by the machine's value under the Keys key when that value exists. Both
 * tables are then checked, whichever source they came from. An absent key or value quietly keeps
 * the built-in value, while a malformed one throws KeySettingsError naming it.
 */
#include "shared/key_settings.h"

#include <vector>

#include "platform/registry.h"
#include "shared/utl_public.h"

namespace orvex {
namespace {

const char* const kKeyPath = "software\\Orvex Information Technology\\Keys";

const char* const kDefaultScramblerTable =
    "01537624,46357201,24315670,23510764,46357021,27350416,37015264,51427360,24065731,02614537,01736245,"
    "51340267,74601352,43025671,74206351,12734056,30741652,74120356,47513206,23164075,54016723,10237645,"
    "04321765,32560174,65342701,64537012,25714360,40576321,24756310,34076521,16350472,40637251,12360475,"
    "50237614,45307216,45261307,20473561,27364105,14672035,02731564,65321047,50734261,31425706,05167432,"
    "26714530,73612540,57263410,57261340,60541723,32567410,62471305,10257346,76054132,67214530,04751326,"
    "24615307,21546073,23174560,63254710,04315726,47025361,70364251,71640235,14750263";
const char* const kDefaultSettingsTable = "43765021,74136025";
constexpr unsigned kDefaultPasswordCount = 37;
constexpr unsigned kDefaultDbPasswordCount = 23;

template <std::size_t N>
std::array<std::string, N> parseTable(const std::string& text, const char* valueName) {
    std::array<std::string, N> table;
    // The field count is checked first, so every index from 0 to N-1 read below names an existing
    // field.
    if (static_cast<std::size_t>(utl_public::CountSeparatedFields(text, ',')) != N)
        throw KeySettingsError(std::string("HKEY_LOCAL_MACHINE\\") + kKeyPath + "\\" + valueName + ": " +
                               std::to_string(N) + " permutations separated by \",\" expected");
    for (std::size_t i = 0; i < N; ++i) {
        table[i] = utl_public::GetSeparatedField(text, ',', static_cast<int>(i));
        if (!isPermutation(table[i]))
            throw KeySettingsError(std::string("HKEY_LOCAL_MACHINE\\") + kKeyPath + "\\" + valueName + ": entry " +
                                   std::to_string(i) + " is not a permutation of the digits 0 to 7");
    }
    return table;
}

}  // namespace

bool isPermutation(const std::string& text) {
    // For example "01234567" passes, "0123456" fails on length, "01234566" fails on the repeated
    // 6, and "01234568" fails because 8 is out of range.
    if (text.size() != 8) return false;
    bool seen[8] = {};
    for (char c : text) {
        // The range test comes before seen[c - '0'], so the array is indexed only with 0 to 7.
        if (c < '0' || c > '7' || seen[c - '0']) return false;
        seen[c - '0'] = true;
    }
    return true;
}

KeySettings loadKeySettings() {
    std::string scramblerTable = kDefaultScramblerTable, settingsTable = kDefaultSettingsTable;
    unsigned passwordCount = kDefaultPasswordCount, dbPasswordCount = kDefaultDbPasswordCount;

    orvex::Registry registry(orvex::RegistryRoot::LocalMachine);
    // When the key cannot be opened, every built-in value stands.
    if (registry.openKey(kKeyPath, false)) {
        // An absent count keeps its built-in value. A present value that is not an integer is
        // rethrown as KeySettingsError, so callers see only the one error type.
        const auto readInteger = [&](const char* name, unsigned& value) {
            if (!registry.valueExists(name)) return;
            try {
                value = registry.readInteger(name);
            } catch (const orvex::RegistryError&) {
                throw KeySettingsError(std::string("HKEY_LOCAL_MACHINE\\") + kKeyPath + "\\" + name +
                                       ": a DWORD value expected");
            }
        };
        // Text values are taken as they are. Their shape is checked only by parseTable below.
        if (registry.valueExists("ScramblerTable")) scramblerTable = registry.readString("ScramblerTable");
        if (registry.valueExists("SettingsTable")) settingsTable = registry.readString("SettingsTable");
        readInteger("PasswordCount", passwordCount);
        readInteger("DBPasswordCount", dbPasswordCount);
    }
    KeySettings settings;
    // The built-in tables go through the same checks as the machine's.
    settings.scramblerTable = parseTable<64>(scramblerTable, "ScramblerTable");
    settings.settingsTable = parseTable<2>(settingsTable, "SettingsTable");
    settings.passwordCount = passwordCount;
    settings.dbPasswordCount = dbPasswordCount;
    return settings;
}

}  // namespace orvex
