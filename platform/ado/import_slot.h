#pragma once

#include <string>

namespace orvex::ado {

// One loaded library's own import of a C function: the slot the dynamic linker filled with the
// function's address for that library alone. Redirecting it changes what that library calls and
// nothing else in the process: other libraries, the program, and libraries loaded later keep
// their own slots.
class ImportSlot {
public:
    // The import of `function` by the loaded library that holds `addressInLibrary`. Empty (found()
    // false, why() saying why) when the address is in no loaded library or the library does not
    // import the function through a slot.
    ImportSlot(const void* addressInLibrary, const char* function);

    bool found() const { return slot_ != nullptr; }
    const std::string& why() const { return why_; }
    // What the library calls now.
    void* target() const;
    // Makes the library call `replacement` from now on; false (why() saying why) when the slot
    // cannot be written. Safe while other threads call through the slot: the address is written
    // in one store.
    bool redirect(void* replacement);

private:
    void** slot_ = nullptr;
    const void* readOnlyStart_ = nullptr;  // the library's relocations made read-only, if any
    const void* readOnlyEnd_ = nullptr;
    std::string why_;
};

}  // namespace orvex::ado
