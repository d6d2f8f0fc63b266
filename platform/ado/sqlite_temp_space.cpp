/*
 * Caps the bytes SQLite's temporary files may take on disk while a TempSpaceScope lives on the
 * calling thread. A VFS registered under its own name wraps the default one. Files opened as
 * temporary databases, temporary or statement journals, or transient databases get a TempFile
 * header ahead of the default VFS's file in the same buffer; every other file and call goes
 * straight through. Each write that extends a temporary file charges its growth to the thread's
 * innermost scope, and is refused with SQLITE_FULL past that scope's bound. Truncating and closing
 * give the charged bytes back.
 */
#include "platform/ado/sqlite_temp_space.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace orvex::ado {

namespace {

// The innermost live scope of this thread; growth is charged to the thread that writes, whichever
// thread opened the file.
thread_local TempSpaceScope* current = nullptr;
// Ids start at 1 because of the pre-increment, so a countedBy of 0 matches no scope.
std::atomic<std::uint64_t> lastScope{0};

// Open flags of the files that are counted; a file opened with none of them goes straight to the
// default VFS.
constexpr int kTemporaryFiles =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TRANSIENT_DB;

// pAppData holds the default VFS, set in registeredVfs.
sqlite3_vfs* realVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

}  // namespace

// A temporary file: the default VFS's own file after this header, and the bytes it holds.
struct TempFile {
    sqlite3_file base;
    sqlite3_int64 extent = 0;       // the largest end written, less what was cut off since
    std::uint64_t countedBy = 0;    // the scope its growth counted against
    sqlite3_int64 counted = 0;      // the bytes counted there
    // The default VFS's file starts right after this header, inside the szOsFile bytes that
    // registeredVfs sized to hold both.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }

    // base is the first member, so the sqlite3_file SQLite passes in is the start of the TempFile.
    static TempFile& of(sqlite3_file* file) { return *reinterpret_cast<TempFile*>(file); }

    // Counts the file's growth to `end` against the thread's scope; SQLITE_FULL past its bound.
    int grow(sqlite3_int64 end) {
        // Rewrites within the extent cost nothing; only bytes past it are counted.
        if (end <= extent) return SQLITE_OK;
        if (TempSpaceScope* scope = current) {
            // A file that first grew under another scope starts a fresh count here, so what the
            // older scope counted is no longer given back to it from this file.
            if (countedBy != scope->id_) {
                countedBy = scope->id_;
                counted = 0;
            }
            const auto growth = static_cast<std::size_t>(end - extent);
            // Example: with a bound of 1000 and 600 used, a 500-byte write past the extent makes
            // 1100, which is over 1000. The write is refused, neither used_ nor extent moves, and
            // refused_ records that the scope turned a write away.
            if (scope->used_ + growth > scope->bound_) {
                scope->refused_ = true;
                return SQLITE_FULL;
            }
            // With no scope in place, extent still moves while nothing is charged.
            scope->used_ += growth;
            counted += static_cast<sqlite3_int64>(growth);
        }
        extent = end;
        return SQLITE_OK;
    }
    // Gives back what the file no longer holds past `end` to the scope that counted it, if it still lives.
    void shrink(sqlite3_int64 end) {
        if (end >= extent) return;
        // Only what this file counted can be given back, so bytes written with no scope in place
        // never lower used_.
        const sqlite3_int64 freed = std::min(extent - end, counted);
        // When the counting scope is not current (it ended, or an inner scope hides it), extent
        // still drops but the scope's count stays.
        if (TempSpaceScope* scope = current; scope != nullptr && scope->id_ == countedBy) {
            scope->used_ -= static_cast<std::size_t>(freed);
            counted -= freed;
        }
        extent = end;
    }
};

namespace {

int tempClose(sqlite3_file* file) {
    TempFile& temp = TempFile::of(file);
    // Gives back every counted byte before the real file closes.
    temp.shrink(0);
    const int rc = temp.real()->pMethods->xClose(temp.real());
    temp.~TempFile();
    return rc;
}
int tempRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = TempFile::of(file).real();
    return real->pMethods->xRead(real, buffer, amount, offset);
}
int tempWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    TempFile& temp = TempFile::of(file);
    if (const int rc = temp.grow(offset + amount); rc != SQLITE_OK) return rc;
    return temp.real()->pMethods->xWrite(temp.real(), buffer, amount, offset);
}
int tempTruncate(sqlite3_file* file, sqlite3_int64 size) {
    TempFile& temp = TempFile::of(file);
    const int rc = temp.real()->pMethods->xTruncate(temp.real(), size);
    // The count drops only once the real file has actually been cut.
    if (rc == SQLITE_OK) temp.shrink(size);
    return rc;
}
int tempSync(sqlite3_file* file, int flags) {
    sqlite3_file* real = TempFile::of(file).real();
    return real->pMethods->xSync(real, flags);
}
int tempFileSize(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* real = TempFile::of(file).real();
    return real->pMethods->xFileSize(real, size);
}
int tempLock(sqlite3_file* file, int level) {
    sqlite3_file* real = TempFile::of(file).real();
    return real->pMethods->xLock(real, level);
}
int tempUnlock(sqlite3_file* file, int level) {
    sqlite3_file* real = TempFile::of(file).real();
    return real->pMethods->xUnlock(real, level);
}
int tempCheckReservedLock(sqlite3_file* file, int* out) {
    sqlite3_file* real = TempFile::of(file).real();
    return real->pMethods->xCheckReservedLock(real, out);
}
// A size hint would have the file's space taken at once, past the count: it is not passed on.
int tempFileControl(sqlite3_file* file, int op, void* arg) {
    if (op == SQLITE_FCNTL_SIZE_HINT) return SQLITE_OK;
    sqlite3_file* real = TempFile::of(file).real();
    return real->pMethods->xFileControl(real, op, arg);
}
int tempSectorSize(sqlite3_file* file) {
    sqlite3_file* real = TempFile::of(file).real();
    return real->pMethods->xSectorSize(real);
}
int tempDeviceCharacteristics(sqlite3_file* file) {
    sqlite3_file* real = TempFile::of(file).real();
    return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1: a temporary file has no shared memory and is not mapped.
const sqlite3_io_methods kTempMethods = {
    1,         tempClose,    tempRead,        tempWrite,         tempTruncate,          tempSync,
    tempFileSize, tempLock,  tempUnlock,      tempCheckReservedLock, tempFileControl,   tempSectorSize,
    tempDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* real = realVfs(vfs);
    if ((flags & kTemporaryFiles) == 0) return real->xOpen(real, name, file, flags, outFlags);
    auto* temp = new (file) TempFile{};
    // pMethods stays null until the real open succeeds and is cleared again on failure, so SQLite
    // calls no xClose on a file that never opened.
    temp->base.pMethods = nullptr;
    const int rc = real->xOpen(real, name, temp->real(), flags, outFlags);
    if (rc != SQLITE_OK) {
        // The default VFS may leave its file's methods set after a failed open; that file is
        // closed here, since SQLite sees only the wrapper's cleared pointer.
        if (temp->real()->pMethods != nullptr) temp->real()->pMethods->xClose(temp->real());
        temp->~TempFile();
        file->pMethods = nullptr;
        return rc;
    }
    temp->base.pMethods = &kTempMethods;
    return SQLITE_OK;
}

// Everything else is the default VFS's own.
int vfsDelete(sqlite3_vfs* v, const char* name, int sync) { return realVfs(v)->xDelete(realVfs(v), name, sync); }
int vfsAccess(sqlite3_vfs* v, const char* name, int flags, int* out) {
    return realVfs(v)->xAccess(realVfs(v), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* v, const char* name, int size, char* out) {
    return realVfs(v)->xFullPathname(realVfs(v), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs* v, const char* name) { return realVfs(v)->xDlOpen(realVfs(v), name); }
void vfsDlError(sqlite3_vfs* v, int size, char* out) { realVfs(v)->xDlError(realVfs(v), size, out); }
void (*vfsDlSym(sqlite3_vfs* v, void* handle, const char* symbol))(void) {
    return realVfs(v)->xDlSym(realVfs(v), handle, symbol);
}
void vfsDlClose(sqlite3_vfs* v, void* handle) { realVfs(v)->xDlClose(realVfs(v), handle); }
int vfsRandomness(sqlite3_vfs* v, int size, char* out) { return realVfs(v)->xRandomness(realVfs(v), size, out); }
int vfsSleep(sqlite3_vfs* v, int microseconds) { return realVfs(v)->xSleep(realVfs(v), microseconds); }
int vfsCurrentTime(sqlite3_vfs* v, double* out) { return realVfs(v)->xCurrentTime(realVfs(v), out); }
int vfsGetLastError(sqlite3_vfs* v, int size, char* out) { return realVfs(v)->xGetLastError(realVfs(v), size, out); }
int vfsCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
    return realVfs(v)->xCurrentTimeInt64(realVfs(v), out);
}
int vfsSetSystemCall(sqlite3_vfs* v, const char* name, sqlite3_syscall_ptr call) {
    return realVfs(v)->xSetSystemCall(realVfs(v), name, call);
}
sqlite3_syscall_ptr vfsGetSystemCall(sqlite3_vfs* v, const char* name) {
    return realVfs(v)->xGetSystemCall(realVfs(v), name);
}
const char* vfsNextSystemCall(sqlite3_vfs* v, const char* name) { return realVfs(v)->xNextSystemCall(realVfs(v), name); }

sqlite3_vfs* registeredVfs() {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    // The wrapper fills the version 3 slots from the default VFS, so an older one is not wrapped.
    if (real == nullptr || real->iVersion < 3) return nullptr;
    // Static, as SQLite keeps this pointer for as long as the VFS stays registered.
    static sqlite3_vfs vfs{};
    vfs.iVersion = 3;
    // The header and the default VFS's own file after it, which real() relies on.
    vfs.szOsFile = static_cast<int>(sizeof(TempFile)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "orvex-temp-space";
    vfs.pAppData = real;
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xDlOpen = vfsDlOpen;
    vfs.xDlError = vfsDlError;
    vfs.xDlSym = vfsDlSym;
    vfs.xDlClose = vfsDlClose;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = vfsGetLastError;
    vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    vfs.xSetSystemCall = vfsSetSystemCall;
    vfs.xGetSystemCall = vfsGetSystemCall;
    vfs.xNextSystemCall = vfsNextSystemCall;
    // Registered as a non-default VFS: only sessions that open with this name get the counting.
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}

}  // namespace

const char* sqliteTempSpaceVfs() {
    // Registered once, on the first call; nullptr when there is no default VFS of version 3 or
    // registration failed.
    static sqlite3_vfs* vfs = registeredVfs();
    return vfs != nullptr ? vfs->zName : nullptr;
}

// The new scope becomes the thread's current one and hides the scope it found until it ends; bytes
// charged to the inner scope are not charged to the outer one.
TempSpaceScope::TempSpaceScope(std::size_t bytes) : bound_(bytes), id_(++lastScope), outer_(current) {
    current = this;
}

// Restores the scope found at construction, so scopes on one thread need to end in the reverse
// order they began.
TempSpaceScope::~TempSpaceScope() { current = outer_; }

}  // namespace orvex::ado
