#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

// The temporary files SQLite writes for a statement (a sort or a grouping larger than its memory,
// a temporary table, a statement journal) bounded in bytes. SQLite has no bound of its own on them:
// one sort of a client's query can write gigabytes, and a few fill the disk. Sessions open their file
// through the VFS named here, which is the process's default VFS with its temporary files counted:
// while a TempSpaceScope lives on a thread, the temporary files that thread's statements make hold at
// most the scope's bytes together, and a write past them fails as a full disk does (SQLITE_FULL).
// Internal to platform/ado.
namespace orvex::ado {

// The name of the counting VFS, registered (not as the default) the first time it is asked for;
// nullptr when it could not be.
const char* sqliteTempSpaceVfs();

// The bound of the temporary files made on this thread while it lives. Scopes do not nest: an inner
// one takes the place of the outer until it ends. Not copyable.
class TempSpaceScope {
public:
    explicit TempSpaceScope(std::size_t bytes);
    ~TempSpaceScope();
    TempSpaceScope(const TempSpaceScope&) = delete;
    TempSpaceScope& operator=(const TempSpaceScope&) = delete;

    // Whether a write was refused because the files would have grown past the bound.
    bool refused() const { return refused_; }
    std::size_t bound() const { return bound_; }

private:
    friend struct TempFile;
    std::size_t bound_;
    std::size_t used_ = 0;
    bool refused_ = false;
    std::uint64_t id_;
    TempSpaceScope* outer_;
};

}  // namespace orvex::ado
