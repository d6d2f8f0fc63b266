#pragma once

#include <functional>
#include <stdexcept>

// What the database dialogs' steps share: the failure they report and how they tell progress.
namespace orvex::client {

// A backup, restore or upgrade step that failed; the message is shown to the administrator as
// it is (the database's or the tool's own text where there is one).
class DatabaseAdminError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Called between the steps of a long copy with what is done of the total (pages, records); the
// dialogs move their progress bars and let the message loop run in it.
using CopyProgress = std::function<void(long long done, long long total)>;

}  // namespace orvex::client
