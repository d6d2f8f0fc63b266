#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A compound document (the container of an .xls workbook) read from its bytes: its sectors,
// allocation tables and directory. Every chain is followed at most as many steps as the file has
// sectors and every read is checked against the bytes, so a damaged file cannot loop nor make
// the reader look outside them. Not synchronised; the bytes must outlive it.
class CompoundFile {
public:
    explicit CompoundFile(std::string_view bytes);

    // Whether the bytes begin with a compound document's header this reader follows (version 3
    // with 512-byte sectors, version 4 with 4,096-byte sectors).
    bool valid() const { return valid_; }
    // The whole stream of the name among the root storage's own entries (never one inside an
    // embedded storage), the name compared as the container compares names: without regard to the
    // case of its letters. Nothing when the root holds no such stream. Throws std::runtime_error
    // with the reason when its chain ends before its declared size.
    std::optional<std::string> stream(std::u16string_view name) const;

private:
    // The sectors are numbered from the one after the header, which takes a whole sector.
    std::size_t offset(std::uint32_t sector) const { return (static_cast<std::size_t>(sector) + 1) * sector_; }
    // The directory entry of the name among the root's children, or nothing.
    std::optional<std::size_t> rootChild(std::u16string_view name) const;
    std::string chain(std::uint32_t sector, const std::vector<std::uint32_t>& table, std::size_t size) const;
    std::string miniChain(std::uint32_t sector, std::size_t size) const;

    std::string_view bytes_;
    bool valid_ = false;
    std::size_t sector_ = 512, miniSector_ = 64, sectors_ = 0, miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_, miniFat_;
    std::string directory_, miniStream_;
};
