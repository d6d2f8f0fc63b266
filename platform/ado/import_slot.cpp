/*
 * Finds and rewrites the one relocation slot through which a loaded library calls or reads a named
 * symbol. The constructor maps an address to its link_map with dladdr1, walks the library's
 * dynamic section for its symbol and string tables and its two Rela relocation tables, and scans
 * both for slot entries naming the function. It then asks dl_iterate_phdr for the library's
 * PT_GNU_RELRO range to learn whether the slot's page was made read-only. redirect() later stores
 * into the slot, lifting that page's protection for the store when needed.
 */
#include "platform/ado/import_slot.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace orvex::ado {

namespace {

#if defined(__x86_64__)
// Relocation types whose slot holds a symbol's address: a call through the PLT, or a data
// reference such as taking the function's address.
constexpr unsigned kCallSlot = R_X86_64_JUMP_SLOT;
constexpr unsigned kDataSlot = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr unsigned kCallSlot = R_AARCH64_JUMP_SLOT;
constexpr unsigned kDataSlot = R_AARCH64_GLOB_DAT;
#endif

// The part of a loaded library the dynamic linker makes read-only once it has filled the slots.
struct ReadOnlyAfterRelocation {
    const link_map* library;
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

// dl_iterate_phdr callback: matches the library by load address and by name pointer, not by the
// name's text, records its RELRO range, and returns 1 to stop the walk; a library without
// PT_GNU_RELRO leaves start and end at zero.
int findReadOnlyPart(dl_phdr_info* info, std::size_t, void* data) {
    auto* part = static_cast<ReadOnlyAfterRelocation*>(data);
    if (info->dlpi_addr != part->library->l_addr || info->dlpi_name != part->library->l_name) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_GNU_RELRO) continue;
        part->start = info->dlpi_addr + header.p_vaddr;
        part->end = part->start + header.p_memsz;
    }
    return 1;
}

}  // namespace

ImportSlot::ImportSlot(const void* addressInLibrary, const char* function) {
#if defined(__x86_64__) || defined(__aarch64__)
    Dl_info info{};
    link_map* library = nullptr;
    // RTLD_DL_LINKMAP makes dladdr1 fill library with the link_map of the object that holds the
    // address.
    if (dladdr1(addressInLibrary, &info, reinterpret_cast<void**>(&library), RTLD_DL_LINKMAP) == 0 ||
        library == nullptr) {
        why_ = "the address is in no loaded library";
        return;
    }
    // The dynamic section's addresses, made absolute where the linker has not done so already.
    const auto absolute = [&](ElfW(Addr) address) {
        // An address below the load base is taken as still relative and gets the base added.
        return address < library->l_addr ? address + library->l_addr : address;
    };
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW(Rela)* callRelocations = nullptr;
    const ElfW(Rela)* dataRelocations = nullptr;
    std::size_t callBytes = 0, dataBytes = 0;
    bool rela = true;
    for (const ElfW(Dyn)* entry = library->l_ld; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(absolute(entry->d_un.d_ptr)); break;
        case DT_STRTAB: names = reinterpret_cast<const char*>(absolute(entry->d_un.d_ptr)); break;
        case DT_JMPREL: callRelocations = reinterpret_cast<const ElfW(Rela)*>(absolute(entry->d_un.d_ptr)); break;
        case DT_PLTRELSZ: callBytes = entry->d_un.d_val; break;
        case DT_RELA: dataRelocations = reinterpret_cast<const ElfW(Rela)*>(absolute(entry->d_un.d_ptr)); break;
        case DT_RELASZ: dataBytes = entry->d_un.d_val; break;
        // Only Rela entries are read; a PLT table of Rel entries makes the search fail below.
        case DT_PLTREL: rela = entry->d_un.d_val == DT_RELA; break;
        default: break;
        }
    }
    if (symbols == nullptr || names == nullptr || !rela) {
        why_ = std::string(info.dli_fname ? info.dli_fname : "the library") + " has no symbol table of the known form";
        return;
    }
    const auto look = [&](const ElfW(Rela)* relocations, std::size_t bytes) {
        if (relocations == nullptr) return;
        // The byte sizes from DT_PLTRELSZ and DT_RELASZ divided by the entry size give the entry
        // counts.
        for (std::size_t i = 0; i < bytes / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& relocation = relocations[i];
            // The ELF64 macros fit because both processors handled here are 64-bit.
            const auto type = ELF64_R_TYPE(relocation.r_info);
            if (type != kCallSlot && type != kDataSlot) continue;
            // The symbol index selects a dynamic symbol, whose st_name is an offset into the
            // string table.
            if (std::strcmp(names + symbols[ELF64_R_SYM(relocation.r_info)].st_name, function) != 0) continue;
            // r_offset is relative to the load base, so the slot's address is base plus offset.
            void** slot = reinterpret_cast<void**>(library->l_addr + relocation.r_offset);
            // Both tables may name the symbol: entries at the same slot are accepted, but a second
            // distinct slot empties the result, since one redirect could not cover both.
            if (slot_ != nullptr && slot != slot_) {
                why_ = std::string(info.dli_fname ? info.dli_fname : "the library") + " imports " + function + " twice";
                slot_ = nullptr;
                return;
            }
            slot_ = slot;
        }
    };
    look(callRelocations, callBytes);
    // The data table is scanned only when the PLT scan met no duplicate; a slot found in the PLT
    // scan stays set unless a different one turns up.
    if (why_.empty()) look(dataRelocations, dataBytes);
    if (slot_ == nullptr) {
        if (why_.empty()) why_ = std::string(info.dli_fname ? info.dli_fname : "the library") + " does not import " + function;
        return;
    }
    // The linker makes whole pages read-only: those from the part's start to its end rounded down.
    ReadOnlyAfterRelocation part{library};
    // When no RELRO part is found, start and end stay zero, the range check below fails, and the
    // slot is written without changing protection.
    dl_iterate_phdr(findReadOnlyPart, &part);
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, a RELRO of 0x1f0e10 to 0x1f1ff0 becomes 0x1f0000 to 0x1f1000, so a
    // slot at 0x1f1008 counts as writable.
    part.start &= ~(pageSize - 1);
    part.end &= ~(pageSize - 1);
    const auto at = reinterpret_cast<std::uintptr_t>(slot_);
    if (at >= part.start && at < part.end) {
        readOnlyStart_ = reinterpret_cast<const void*>(part.start);
        readOnlyEnd_ = reinterpret_cast<const void*>(part.end);
    }
#else
    (void)addressInLibrary;
    (void)function;
    why_ = "a library's imports cannot be found on this processor";
#endif
}

// The acquire load pairs with redirect's release store; an empty slot gives nullptr.
void* ImportSlot::target() const { return slot_ ? __atomic_load_n(slot_, __ATOMIC_ACQUIRE) : nullptr; }

bool ImportSlot::redirect(void* replacement) {
    // Nothing found: false, with why() still holding the constructor's reason.
    if (slot_ == nullptr) return false;
    if (readOnlyStart_ == nullptr) {
        __atomic_store_n(slot_, replacement, __ATOMIC_RELEASE);
        return true;
    }
    // Writable for the one store, then read-only again as the linker left it.
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto* page = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(slot_) & ~(pageSize - 1));
    if (::mprotect(page, pageSize, PROT_READ | PROT_WRITE) != 0) {
        why_ = std::string("the slot cannot be written: ") + std::strerror(errno);
        return false;
    }
    __atomic_store_n(slot_, replacement, __ATOMIC_RELEASE);
    ::mprotect(page, pageSize, PROT_READ);
    return true;
}

}  // namespace orvex::ado
