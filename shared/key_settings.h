#pragma once

#include <array>
#include <stdexcept>
#include <string>

#include "platform/export.h"

// The key material of the two text scramblers: the password scrambler's permutation table and
// count, and the settings tree's own table and database-password count. Every program that
// reads or writes scrambled texts must use the same values, so they are machine settings
// (HKEY_LOCAL_MACHINE\software\Orvex Information Technology\Keys) with built-in defaults:
//   "ScramblerTable"  text, 64 permutations separated by ","    "PasswordCount"   DWORD
//   "SettingsTable"   text, 2 permutations separated by ","     "DBPasswordCount" DWORD
// A permutation is 8 characters holding each digit 0 to 7 once.
namespace orvex {

// Raised when a key setting is present but malformed; the message names the value.
class ORVEX_EXPORT KeySettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct KeySettings {
    std::array<std::string, 64> scramblerTable;
    unsigned passwordCount = 0;
    std::array<std::string, 2> settingsTable;
    unsigned dbPasswordCount = 0;
};

// The settings in force: the machine's values where set, the built-in ones elsewhere.
// Reads the registry at every call (cheap: the registry layer caches the parsed hive).
ORVEX_EXPORT KeySettings loadKeySettings();

// True when the text is a permutation of the digits 0 to 7.
ORVEX_EXPORT bool isPermutation(const std::string& text);

}  // namespace orvex
