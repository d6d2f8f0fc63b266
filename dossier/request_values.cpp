/*
 * Reads and normalizes values from request bags for the dossier module. It offers integer and text
 * readers that turn empty and null into 0 or empty text, and a trimmer that removes ASCII controls
 * and spaces, the no-break space and the ideographic space from UTF-8 text. The required-entry
 * check is built on that trimmer. The table settings use withDossierNumberEntered and
 * withFileNumberEntered as bag preparers. lendingRequests splits a request that lists several
 * files into one bag per file, and recordRequestValue judges a value against a dictionary type and
 * records it there.
 */
#include "dossier/request_values.h"

#include "server/frame/hwo_sm_datadic_desc.h"
#include "server/frame/parameter_bags.h"
#include "server/frame/server_error.h"
#include "server/frame/table_settings.h"
#include "shared/lending_files.h"

namespace orvex::dossier {

std::int32_t requestInteger(const TOvParameters& bag, const std::string& key) {
    const Variant value = bag.GetParam(key);
    // Empty and null read as 0, as does text made only of spaces and tabs, so a cleared field
    // never reaches toInt32.
    if (value.isEmpty() || value.isNull()) return 0;
    if (value.isText() && value.text().find_first_not_of(" \t") == std::string::npos) return 0;
    return value.toInt32();
}

std::string requestText(const TOvParameters& bag, const std::string& key) {
    const Variant value = bag.GetParam(key);
    if (value.isEmpty() || value.isNull()) return {};
    return value.toText();
}

// This tests presence, not content: a key holding null or empty text still counts as held.
bool requestHolds(const TOvParameters& bag, const std::string& key) { return !bag.GetParam(key).isEmpty(); }

namespace {

// The length in bytes of the blank the UTF-8 text holds at the position, 0 when none stands there.
std::size_t blankAt(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    // Bytes 1 to 32 are ASCII controls and space. The lambda's 0 also stands for a position past
    // the end, so the end of the text is never a blank.
    if (byte(at) != 0 && byte(at) <= 32) return 1;
    if (byte(at) == 0xE3 && byte(at + 1) == 0x80 && byte(at + 2) == 0x80) return 3;  // U+3000
    if (byte(at) == 0xC2 && byte(at + 1) == 0xA0) return 2;                           // U+00A0
    return 0;
}

// The length of the blank that ends at the position (exclusive), 0 when none does.
std::size_t blankBefore(const std::string& text, std::size_t end) {
    // Tries 1, 2 and 3 bytes back, in that order. For "a\xC2\xA0" with end 3, one byte back is
    // 0xA0, which starts no blank; two bytes back finds C2 A0, so the result is 2.
    for (std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}})
        if (end >= length && blankAt(text, end - length) == length) return length;
    return 0;
}

Variant withNumberEntered(const Variant& operationBag, const char* label) {
    const TOvParameters source = orvex::server::loadBag(operationBag);
    TOvParameters copy;
    // The bag's recordset is copy-constructed into a new Recordset, and the copy is what gets
    // trimmed and returned. A payload that is not a recordset leaves the copy empty.
    if (source.GetData().isRecordset()) copy.SetData(Variant(std::make_shared<Recordset>(*source.GetData().recordset())));
    // An absent or empty number is the table's default, as every text column's; a number typed is
    // taken without its end blanks, and blanks alone are refused.
    if (!requestText(copy, "fnumber").empty()) requiredEntry(copy, "fnumber", label);
    return copy.GetData();
}

}  // namespace

std::string withoutEndBlanks(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    // Leading blanks are skipped a whole blank at a time, so a multi-byte blank is never split.
    while (begin < end) {
        const std::size_t length = blankAt(text, begin);
        if (length == 0) break;
        begin += length;
    }
    // The backward scan stops at begin, so text made only of blanks trims to the empty string.
    while (end > begin) {
        const std::size_t length = blankBefore(text, end);
        if (length == 0) break;
        end -= length;
    }
    return text.substr(begin, end - begin);
}

std::string requiredEntry(TOvParameters& bag, const std::string& key, const std::string& label) {
    const std::string value = withoutEndBlanks(requestText(bag, key));
    // For example, " 12\xE3\x80\x80" is stored back as "12". Blanks alone trim to empty and throw,
    // e.g. "文件号：不允许为空！".
    if (value.empty()) throw orvex::server::BusinessError(label + "：不允许为空！");
    bag.SetParam(key, Variant(value));
    return value;
}

Variant withDossierNumberEntered(const Variant& operationBag, orvex::server::BagWrite) {
    return withNumberEntered(operationBag, "案卷号");
}

Variant withFileNumberEntered(const Variant& operationBag, orvex::server::BagWrite) {
    return withNumberEntered(operationBag, "文件号");
}

std::vector<TOvParameters> lendingRequests(const TOvParameters& request) {
    const std::shared_ptr<Recordset> files = lending_files::LendingFiles(request);
    // A request with no file list is handled as the single bag it is.
    if (!files) return {request};
    std::vector<TOvParameters> each;
    for (std::size_t row = 0; row < files->recordCount(); ++row) {
        // Each file's bag starts as the whole request, and its row's fields overwrite keys of the
        // same name; keys the row lacks keep the request's values.
        TOvParameters file = request;
        for (std::size_t field = 0; field < files->fieldCount(); ++field)
            file.SetParam(files->fields()[field].name, files->cell(row, field));
        each.push_back(std::move(file));
    }
    return each;
}

void recordRequestValue(Thwo_sm_datadic_desc& recorder, const Variant& GlobalParamstr, TOvParameters& bag,
                        const std::string& key, const std::string& dictionaryType, std::int32_t& rstno,
                        const orvex::server::TableSettings& table) {
    // An absent key is left alone: nothing is judged and nothing is recorded.
    if (!requestHolds(bag, key)) return;
    const int column = table.columnIndex(key);
    const std::string caption = column < 0 ? key : table.columns[static_cast<std::size_t>(column)].caption;
    // The bag's value is replaced by the judged value before recording. The caption falls back to
    // the key when the column is unknown or has no caption.
    bag.SetParam(key, Thwo_sm_datadic_desc::JudgedValue(recorder.Connection(), Variant(dictionaryType),
                                                        bag.GetParam(key), false, table.messageName(),
                                                        caption.empty() ? key : caption, "新增"));
    TOvParameters value;
    value.SetParam("datadictype", Variant(dictionaryType));
    value.SetParam("name", bag.GetParam(key));
    std::string ignoredText;
    Variant before;
    // The message text is discarded; rstno is the caller's own and is passed through.
    recorder.RecordValue(GlobalParamstr, value.GetData(), rstno, ignoredText, before);
    // A value the dictionary holds in another spelling is written as it is held.
    if (before.isRecordset() && before.recordset()->recordCount() > 0) {
        const orvex::Recordset& row = *before.recordset();
        const Variant stored = row.cell(0, static_cast<std::size_t>(row.fieldIndex("name")));
        // The held spelling is written back only when its text differs from the bag's.
        if (stored.toText() != bag.GetParam(key).toText()) bag.SetParam(key, stored);
    }
}

}  // namespace orvex::dossier
