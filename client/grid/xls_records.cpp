#include "client/grid/xls_records.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

std::uint32_t u32(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return 0xFFFFFFFFu;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint16_t u16(std::string_view bytes, std::size_t at) {
    if (at + 2 > bytes.size()) return 0xFFFF;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;

// The compound document: its sectors, allocation table and directory, each chain followed at most
// as many steps as there are sectors, so a damaged file cannot loop.
class CompoundFile {
public:
    explicit CompoundFile(std::string_view bytes) : bytes_(bytes) {
        if (bytes.size() < 512 || bytes.substr(0, 8) != std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return;
        const unsigned shift = u16(bytes, 0x1E), miniShift = u16(bytes, 0x20);
        if (shift < 7 || shift > 16 || miniShift > shift) return;
        sector_ = std::size_t{1} << shift;
        miniSector_ = std::size_t{1} << miniShift;
        sectors_ = (bytes.size() - 512 + sector_ - 1) / sector_;
        miniCutoff_ = u32(bytes, 0x38);
        // The allocation table's sectors: the header's first 109, then the chained ones.
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < 109; ++i) fatSectors.push_back(u32(bytes, 0x4C + 4 * i));
        std::uint32_t difat = u32(bytes, 0x44);
        for (std::size_t steps = 0; difat < sectors_ && steps < sectors_; ++steps) {
            const std::size_t at = offset(difat);
            for (std::size_t i = 0; i + 1 < sector_ / 4; ++i) fatSectors.push_back(u32(bytes, at + 4 * i));
            difat = u32(bytes, at + sector_ - 4);
        }
        for (const std::uint32_t s : fatSectors) {
            if (s >= sectors_) continue;
            for (std::size_t i = 0; i < sector_ / 4 && fat_.size() < sectors_; ++i) fat_.push_back(u32(bytes, offset(s) + 4 * i));
        }
        directory_ = chain(u32(bytes, 0x30), fat_, std::string::npos);
        const std::string miniFat = chain(u32(bytes, 0x3C), fat_, std::string::npos);
        for (std::size_t i = 0; i + 4 <= miniFat.size(); i += 4) miniFat_.push_back(u32(miniFat, i));
        if (directory_.size() >= 128) miniStream_ = chain(u32(directory_, 0x74), fat_, u32(directory_, 0x78));
    }

    // The stream of the name (as UTF-16 in the directory), or nothing.
    std::optional<std::string> stream(std::u16string_view name) const {
        for (std::size_t at = 0; at + 128 <= directory_.size(); at += 128) {
            const std::size_t length = u16(directory_, at + 0x40);
            if (directory_[at + 0x42] != 2 || length != 2 * (name.size() + 1)) continue;
            bool same = true;
            for (std::size_t i = 0; i < name.size() && same; ++i) same = u16(directory_, at + 2 * i) == name[i];
            if (!same) continue;
            const std::uint32_t first = u32(directory_, at + 0x74), size = u32(directory_, at + 0x78);
            if (size < miniCutoff_) return miniChain(first, size);
            return chain(first, fat_, size);
        }
        return std::nullopt;
    }

private:
    std::size_t offset(std::uint32_t sector) const { return 512 + static_cast<std::size_t>(sector) * sector_; }

    std::string chain(std::uint32_t sector, const std::vector<std::uint32_t>& table, std::size_t size) const {
        std::string out;
        for (std::size_t steps = 0; sector < sectors_ && sector < table.size() && steps < sectors_ && out.size() < size; ++steps) {
            const std::size_t at = offset(sector);
            if (at >= bytes_.size()) break;
            out.append(bytes_.substr(at, sector_));
            sector = table[sector];
        }
        if (out.size() > size) out.resize(size);
        return out;
    }

    std::string miniChain(std::uint32_t sector, std::size_t size) const {
        std::string out;
        const std::size_t most = miniStream_.size() / miniSector_;
        for (std::size_t steps = 0; sector < most && sector < miniFat_.size() && steps < most && out.size() < size; ++steps) {
            out.append(std::string_view(miniStream_).substr(sector * miniSector_, miniSector_));
            sector = miniFat_[sector];
        }
        if (out.size() > size) out.resize(size);
        return out;
    }

    std::string_view bytes_;
    std::size_t sector_ = 512, miniSector_ = 64, sectors_ = 0, miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_, miniFat_;
    std::string directory_, miniStream_;
};

constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kDateMode = 0x0022, kBoolErr = 0x0205,
                        kNumber = 0x0203, kRk = 0x027E, kMulRk = 0x00BD, kFormula = 0x0006;

double f64(std::string_view bytes, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An RK number: a 30-bit integer or a double's upper 30 bits, either perhaps a hundredth of it.
double rkValue(std::uint32_t rk) {
    double value = 0;
    if (rk & 2) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 1 ? value / 100 : value;
}

std::uint64_t cellKey(std::uint16_t row, std::uint16_t column) { return (static_cast<std::uint64_t>(row) << 16) | column; }

// One cell record of the sheet, into what it holds.
void readCellRecord(std::string_view record, std::uint16_t type, XlsSheetRecords& out) {
    const std::size_t length = record.size();
    if (length < 4) return;
    const std::uint16_t row = u16(record, 0), column = u16(record, 2);
    if (type == kBoolErr && length >= 8) {
        out.truth[cellKey(row, column)] = {record[7] == 0 ? XlsCellKind::Truth : XlsCellKind::Error, static_cast<std::uint8_t>(record[6])};
    } else if (type == kNumber && length >= 14) {
        out.numbers[cellKey(row, column)] = f64(record, 6);
    } else if (type == kRk && length >= 10) {
        out.numbers[cellKey(row, column)] = rkValue(u32(record, 6));
    } else if (type == kMulRk && length >= 6) {
        // Row, first column, then six bytes a cell (format, RK), then the last column.
        for (std::size_t at = 4, c = column; at + 6 + 2 <= length; at += 6, ++c)
            out.numbers[cellKey(row, static_cast<std::uint16_t>(c))] = rkValue(u32(record, at + 2));
    } else if (type == kFormula && length >= 14) {
        // A result whose last two bytes are FFFF is a text, truth, error or nothing, not a number.
        if (u16(record, 12) != 0xFFFF) out.numbers[cellKey(row, column)] = f64(record, 6);
    }
}

}  // namespace

XlsSheetRecords ReadXlsSheetRecords(std::string_view bytes) {
    XlsSheetRecords records;
    const CompoundFile file(bytes);
    std::optional<std::string> book = file.stream(u"Workbook");
    if (!book) book = file.stream(u"Book");
    if (!book) return records;
    const std::string_view stream(*book);
    // The globals name where each sheet's records start; the first sheet is the one imported.
    std::optional<std::size_t> sheet;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint16_t type = u16(stream, at), length = u16(stream, at + 2);
        if (type == kBoundSheet && !sheet) sheet = u32(stream, at + 4);
        if (type == kDateMode && length >= 2) records.date1904 = u16(stream, at + 4) != 0;
        if (type == kEof) break;
        at += 4 + length;
    }
    if (!sheet || *sheet + 4 > stream.size() || u16(stream, *sheet) != kBof) return records;
    for (std::size_t at = *sheet + 4 + u16(stream, *sheet + 2); at + 4 <= stream.size();) {
        const std::uint16_t type = u16(stream, at), length = u16(stream, at + 2);
        if (type == kEof || at + 4 + length > stream.size()) break;
        readCellRecord(stream.substr(at + 4, length), type, records);
        at += 4 + length;
    }
    return records;
}
