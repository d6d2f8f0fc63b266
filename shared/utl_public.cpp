/*
 * Holds stateless helpers for trimming, for editing connection strings and separator-cut texts,
 * and for copying between memory streams and byte arrays. It also has thin wrappers that pass
 * messages to the installed UI service.
 */
#include "shared/utl_public.h"

#include "platform/codepage.h"
#include "platform/net.h"

namespace utl_public {

std::string GetLocalHostName() { return orvex::net::localHostName(); }

std::string VarToTrimmedText(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return std::string(text.substr(begin, end - begin));
}

int ShowInfoBox(const std::string& text, unsigned flags) {
    return orvex::ui::uiService()->messageBox("信息", text, flags);
}

int ShowMessageDlg(const std::string& text, unsigned buttons, orvex::ui::DialogKind kind) {
    return orvex::ui::uiService()->messageDialog(text, kind, buttons);
}

std::string RemoveInitialCatalog(std::string_view connectionString) {
    // The search runs on a lower-cased copy, and the position it finds is used to cut the original
    // text.
    const std::size_t at = orvex::codepage::asciiLower(connectionString).find("initial catalog");
    if (at == std::string::npos) return std::string(connectionString);
    const std::size_t separator = connectionString.find(';', at);
    const std::string_view suffix =
        separator == std::string_view::npos ? std::string_view() : connectionString.substr(separator + 1);
    // "A=1;Initial Catalog=db;B=2" gives "A=1;" + ";" + "B=2" = "A=1;;B=2". When the field comes
    // last, "A=1;Initial Catalog=db" gives "A=1;;".
    return std::string(connectionString.substr(0, at)) + ";" + std::string(suffix);
}

void VarArrayToStream(const orvex::Variant& bytes, orvex::MemoryStream& stream) {
    if (!bytes.isByteArray()) throw orvex::VariantError("Variant is not an array");
    const orvex::ByteArray& data = bytes.bytes();
    stream.write(data.data(), data.size());
    // Rewinds after writing, so a reader that follows starts at the stream's first byte, including
    // any bytes that were there before.
    stream.setPosition(0);
}

void StreamToVarArray(orvex::MemoryStream& stream, orvex::Variant& value) {
    orvex::ByteArray data(stream.size());
    // Reads from the start whatever the current position is, so the array always holds the whole
    // stream.
    stream.setPosition(0);
    stream.read(data.data(), data.size());
    value = orvex::Variant(std::move(data));
}

std::string SuffixAfterUnderscore(std::string_view text) {
    const std::size_t at = text.rfind('_');
    return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

std::string GetSeparatedField(std::string_view text, char separator, int n) {
    if (n < 0) return "";
    std::size_t start = 0;
    // Skips n separators. In GetSeparatedField("a,b,c", ',', 1) start moves to 2, end is found at
    // 3, and the answer is "b".
    for (int field = 0; field < n; ++field) {
        const std::size_t next = text.find(separator, start);
        if (next == std::string_view::npos) return "";
        start = next + 1;
    }
    const std::size_t end = text.find(separator, start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string RemoveSeparatedField(std::string_view text, char separator, int n) {
    std::string out;
    out.reserve(text.size());
    int separators = 0;
    bool firstSeparatorDropped = false;
    for (char c : text) {
        if (c == separator) ++separators;
        // separators is raised before this test, so for n ≥ 1 the nth separator and the characters
        // of field n are dropped, and the next separator is kept. "a,b,c" with n = 1 gives "a,c".
        // When n exceeds the separator count, nothing is dropped.
        if (separators == n) continue;
        // For n = 0, the test above already drops field 0's characters; this drops the first
        // separator too, so "a,b,c" gives "b,c".
        if (n == 0 && c == separator && !firstSeparatorDropped) {
            firstSeparatorDropped = true;
            continue;
        }
        out += c;
    }
    return out;
}

int CountSeparatedFields(std::string_view text, char separator) {
    // "a" counts 1 and "," counts 2, but the empty text counts 0, not 1.
    if (text.empty()) return 0;
    int count = 1;
    for (char c : text) count += c == separator;
    return count;
}

std::string ReplaceFirst(std::string_view text, std::string_view oldText, std::string_view newText) {
    // An empty oldText never matches, so the text comes back unchanged rather than with newText
    // put in front.
    const std::size_t at = oldText.empty() ? std::string_view::npos : text.find(oldText);
    if (at == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, at));
    out += newText;
    out += text.substr(at + oldText.size());
    return out;
}

}  // namespace utl_public
