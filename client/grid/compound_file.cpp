#include "client/grid/compound_file.h"

#include <stdexcept>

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

const char* const kTruncatedStream = "工作簿的数据流不完整(文件被截断或已损坏)";

}  // namespace

CompoundFile::CompoundFile(std::string_view bytes) : bytes_(bytes) {
    if (bytes.size() < 512 || bytes.substr(0, 8) != std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return;
    // Version 3 has 512-byte sectors and version 4 4,096-byte ones; the mini sectors are 64 bytes.
    const unsigned version = u16(bytes, 0x1A), shift = u16(bytes, 0x1E), miniShift = u16(bytes, 0x20);
    if (!((version == 3 && shift == 9) || (version == 4 && shift == 12)) || miniShift != 6) return;
    sector_ = std::size_t{1} << shift;
    miniSector_ = std::size_t{1} << miniShift;
    if (bytes.size() < sector_) return;
    sectors_ = (bytes.size() - sector_ + sector_ - 1) / sector_;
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
    valid_ = true;
}

namespace {

// A name's character as the container compares names: its letters without their case. The names
// looked up here are Latin letters, whose capitals are their only other case.
char16_t folded(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

}  // namespace

std::optional<std::size_t> CompoundFile::rootChild(std::u16string_view name) const {
    const std::size_t entries = directory_.size() / 128;
    if (entries == 0 || directory_[0x42] != 5) return std::nullopt;
    // The root's children are a tree joined by their left and right siblings, from the root's
    // child; an embedded storage's own entries hang below it, never among them. Each entry is
    // visited once, so a damaged tree that loops ends.
    std::vector<bool> seen(entries, false);
    std::vector<std::uint32_t> pending{u32(directory_, 0x4C)};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id >= entries || seen[id]) continue;
        seen[id] = true;
        const std::size_t at = std::size_t{id} * 128;
        pending.push_back(u32(directory_, at + 0x44));
        pending.push_back(u32(directory_, at + 0x48));
        const std::size_t length = u16(directory_, at + 0x40);
        if (directory_[at + 0x42] != 2 || length != 2 * (name.size() + 1)) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) same = folded(u16(directory_, at + 2 * i)) == folded(name[i]);
        if (same) return at;
    }
    return std::nullopt;
}

std::optional<std::string> CompoundFile::stream(std::u16string_view name) const {
    const std::optional<std::size_t> at = rootChild(name);
    if (!at) return std::nullopt;
    const std::uint32_t first = u32(directory_, *at + 0x74), size = u32(directory_, *at + 0x78);
    // A version 4 size has eight bytes: one past four bytes is past any file read here.
    if (sector_ == 4096 && u32(directory_, *at + 0x7C) != 0) throw std::runtime_error(kTruncatedStream);
    std::string stream = size < miniCutoff_ ? miniChain(first, size) : chain(first, fat_, size);
    if (stream.size() < size) throw std::runtime_error(kTruncatedStream);
    return stream;
}

std::string CompoundFile::chain(std::uint32_t sector, const std::vector<std::uint32_t>& table, std::size_t size) const {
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

std::string CompoundFile::miniChain(std::uint32_t sector, std::size_t size) const {
    std::string out;
    const std::size_t most = miniStream_.size() / miniSector_;
    for (std::size_t steps = 0; sector < most && sector < miniFat_.size() && steps < most && out.size() < size; ++steps) {
        out.append(std::string_view(miniStream_).substr(sector * miniSector_, miniSector_));
        sector = miniFat_[sector];
    }
    if (out.size() > size) out.resize(size);
    return out;
}
