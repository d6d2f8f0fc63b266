#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/ovparameters.h"

class Thwo_sm_datadic_desc;
namespace orvex::server {
struct TableSettings;
enum class BagWrite;
}

// How the dossier server's own operations read their request bags: a key the bag lacks reads as
// 0 or the empty text, as the client's bags are read everywhere.
namespace orvex::dossier {

// The value as an integer: 0 when absent or blank; a text that is no number fails the call with
// the conversion's message.
std::int32_t requestInteger(const TOvParameters& bag, const std::string& key);
// The value as text: the empty text when absent.
std::string requestText(const TOvParameters& bag, const std::string& key);
// Whether the bag holds the key, whatever its value.
bool requestHolds(const TOvParameters& bag, const std::string& key);

// The text without the blanks at its ends: characters of code 32 or less (a blank, a tab, a line
// break), the ideographic space U+3000 an input method types, and U+00A0. They are no part of a
// value: " 王五 " is the borrower 王五.
std::string withoutEndBlanks(const std::string& text);

// The bag's text under the key, as an entry that must hold a value: without its blanks at its ends
// (withoutEndBlanks), in the bag too. A text of blanks alone, or none, is refused with
// "<label>：不允许为空！", the words of the entry that refuses an empty one (BusinessError).
std::string requiredEntry(TOvParameters& bag, const std::string& key, const std::string& label);

// The operation bags of the dossiers and of the files (TableSettings::prepareBag) of every write:
// a number ("fnumber") the bag carries as a text is taken as a required entry (requiredEntry,
// labelled 案卷号 and 文件号): blanks alone are refused, end blanks dropped; an absent or empty
// number stays the column's default. A copy of the bag; the caller's is left as it was.
Variant withDossierNumberEntered(const Variant& operationBag, orvex::server::BagWrite write);
Variant withFileNumberEntered(const Variant& operationBag, orvex::server::BagWrite write);

// One bag per file a lending request covers, in its order: the request itself for a request of
// one "rid"; for a request with the list of files (shared/lending_files.h), the request with each
// row's fields in place of its own ("rid", "finter", "fbperson", "name"). Throws
// orvex::RecordsetError for a list that is no record set of files.
std::vector<TOvParameters> lendingRequests(const TOvParameters& request);

// Records the bag's value of the key as a value of the dictionary type, when the bag holds the
// key (an empty value is ignored by the recorder), inside the caller's transaction, for a new row
// of the table (whose column key is). A value outside the type's closed list is refused as every
// write of a dictionary column refuses it (Thwo_sm_datadic_desc::JudgedValue); a listed value or
// one the dictionary holds in another spelling (a dossier type in another letter case) takes that
// spelling in the bag.
void recordRequestValue(Thwo_sm_datadic_desc& recorder, const Variant& GlobalParamstr, TOvParameters& bag,
                        const std::string& key, const std::string& dictionaryType, std::int32_t& rstno,
                        const orvex::server::TableSettings& table);

}  // namespace orvex::dossier
