/*
 * Packs a lending action's file rows into a parameter bag and unpacks them. The rows are stored as
 * the record set's encoded bytes and decoded back into a new shared record set. Every way the
 * stored value can be unusable ends in the same RecordsetError message.
 */
#include "shared/lending_files.h"

namespace lending_files {
namespace {

const char* const kNoFiles = "借阅的文件清单不是有效的记录集，无法借阅、归还或转移";

}  // namespace

void SetLendingFiles(TOvParameters& bag, const orvex::Recordset& files) {
    const std::string encoded = files.encode();
    bag.SetParam(kLendingFilesKey, orvex::Variant(orvex::ByteArray(encoded.begin(), encoded.end())));
}

std::shared_ptr<orvex::Recordset> LendingFiles(const TOvParameters& bag) {
    const orvex::Variant value = bag.GetParam(kLendingFilesKey);
    // A bag without the key names its one file by its own "rid", which callers read from a null
    // result.
    if (value.isEmpty()) return nullptr;
    if (!value.isByteArray()) throw orvex::RecordsetError(kNoFiles);
    const orvex::ByteArray& bytes = value.bytes();
    std::shared_ptr<orvex::Recordset> files;
    try {
        files = std::make_shared<orvex::Recordset>(
            orvex::Recordset::decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    } catch (const orvex::RecordsetError&) {
        // Decoding errors are replaced, so callers see one message.
        throw orvex::RecordsetError(kNoFiles);
    }
    // A decoded set that is closed, empty or without "rid" is refused as well.
    if (!files->isOpen() || files->recordCount() == 0 || files->findField("rid") < 0) throw orvex::RecordsetError(kNoFiles);
    return files;
}

}  // namespace lending_files
