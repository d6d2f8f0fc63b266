#pragma once

#include <functional>
#include <optional>

#include "client/grid/sheet_data.h"

// A file read on a thread of its own while the main thread turns the event loop, so that the
// windows repaint and answer (a 取消 among them) however long the file takes to read.
//
// `read` runs on the new thread (the readers are safe there on their own inputs); `going` runs on
// the calling thread at each turn of its event loop, a few times a second at least, and answers
// false to stop the read. A stopped read ends at its next step that asks ReadStopAsked() (each
// chunk of a workbook's unpacked part, each line of a text file) and its result, or what it
// threw, is dropped: the answer is nothing. Otherwise the read's sheet comes back, or what it
// threw is thrown again here. Returns only once the thread has ended. Main thread only.
std::optional<SheetData> ReadOnOwnThread(const std::function<SheetData()>& read, const std::function<bool()>& going);

// Whether the read running on this thread was asked to stop; false on any thread that is not
// running a read of ReadOnOwnThread.
bool ReadStopAsked();
