#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace orvex::ado {

// The seats through which clients' own queries log in on PostgreSQL: the login roles
// "<reader>_1" to "<reader>_<kReaderSeats>", each a member of the reader role "<user>_reader"
// (which logs in no more) and so holding its rights, and each taking one session at a time
// (connection limit 1).
//
// Why: PostgreSQL lets a statement cancel or end a session, and see the statement it runs, when
// the statement's role has the rights of the role that session logged in as. Were every
// client's query to log in as one role, any one of them could stop or watch the others. A seat
// has the reader's rights but no other seat's, and whatever role a statement switches to (the
// reader's, or back to its own seat's) it reaches no session but its own: its seat has only
// this one. So the separation needs nothing of a super user, only roles the installer makes.
//
// A connection string carrying the key kReaderSeatsKey logs in through a seat that is free:
// this process keeps the seats its own sessions hold, and a seat another process holds refuses
// the login, so the next one is tried.
inline constexpr const char* kReaderSeatsKey = "Reader Seats";
// Enough for the sessions a database server allows at once by default (100), several times.
inline constexpr unsigned kReaderSeats = 256;

// "<reader>_<seat>".
ORVEX_EXPORT std::string readerSeatName(std::string_view reader, unsigned seat);

// The seats of one server and reader role that this process's sessions hold. Thread-safe.
class ORVEX_EXPORT ReaderSeats {
public:
    // A seat out of 1..count that no session of this process holds, picked at random so that
    // processes sharing the seats seldom meet; 0 when this process holds them all. The caller
    // holds it until give().
    static unsigned take(const std::string& server, unsigned count);
    static void give(const std::string& server, unsigned seat);
};

}  // namespace orvex::ado
