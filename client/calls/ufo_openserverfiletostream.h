#pragma once

#include <string>

#include "platform/memory_stream.h"
#include "platform/variant.h"

// Fetches a server file (a report template) into the caller's stream: on success its bytes are
// written at the stream's position and the stream is rewound; on failure (shown once) the stream
// is untouched and the answer is false. A failure of the call itself raises
// orvex::com::ComError. Main thread only.
bool OpenServerFileToStream(const orvex::Variant& GlobalParamstr, const std::string& FileName,
                            orvex::MemoryStream& Stream);
