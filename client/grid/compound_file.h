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

    // Whether the bytes begin with a compound document's header this reader follows.
    bool valid() const { return valid_; }
    // The whole stream of the name, or nothing when there is no such stream. Throws
    // std::runtime_error with the reason when its chain ends before its declared size.
    std::optional<std::string> stream(std::u16string_view name) const;

private:
    std::size_t offset(std::uint32_t sector) const { return 512 + static_cast<std::size_t>(sector) * sector_; }
    std::string chain(std::uint32_t sector, const std::vector<std::uint32_t>& table, std::size_t size) const;
    std::string miniChain(std::uint32_t sector, std::size_t size) const;

    std::string_view bytes_;
    bool valid_ = false;
    std::size_t sector_ = 512, miniSector_ = 64, sectors_ = 0, miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_, miniFat_;
    std::string directory_, miniStream_;
};
