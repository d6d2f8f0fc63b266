#pragma once

#include <filesystem>
#include <string>

// A lock file beside what a backup or a restore works on, held for the whole run: a second run
// on the same thing is refused while the first goes on, and the lock is let go by the system
// however the run ends (killed too). While it is held, no other run uses the temporary files of
// its kind there: whatever of them is found was left by a run that died, and is removed.
namespace orvex::client {

class RunLock {
public:
    // Takes the lock of the hidden file `lockName` in `folder` (made when missing). held() is
    // false when another run holds it; throws FolderError when the file cannot be made.
    RunLock(const std::filesystem::path& folder, const std::string& lockName);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Removes the files of the folder named "." + stem + "." + tag + "-" + a run of digits (the
    // process that made it) + ".tmp", and SQLite's "-journal", "-wal" and "-shm" of them; of any
    // stem when `stem` is empty. Nothing else is touched. Only while held.
    void removeLeftovers(const std::string& tag, const std::string& stem = {}) const;

private:
    std::filesystem::path folder_;
    int fd_ = -1;
};

}  // namespace orvex::client
