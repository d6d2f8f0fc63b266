#pragma once

#include <string>

#include "platform/variant.h"

// The grid's server routines: its layout file fetched and stored, and its SQL text run on the
// server. Each creates a client object of its own on the host the global bag names ("Server"),
// makes one call and frees it; a failure the server reports has been shown once, and the routine
// answers false. A failure of the call itself (host unreachable) raises orvex::com::ComError.
// Main thread only.

// Data: emptied, then the file's bytes (a byte array). The name goes to the server as given.
bool OpenServerFile(const orvex::Variant& GlobalParamstr, const std::string& FileName, orvex::Variant& Data);
// Writes the byte array Data over the server's existing file.
bool SaveServerFile(const orvex::Variant& GlobalParamstr, const std::string& FileName, const orvex::Variant& Data);
// Records: emptied, then the rows of the query (also none).
bool RunServerQuery(const orvex::Variant& GlobalParamstr, const std::string& SqlText, orvex::Variant& Records);
// The same, a failure not shown: false with the server's text in failure, for a caller that
// tells the user itself. A refusal that ends the user's action is raised as by the client objects.
bool TryServerQuery(const orvex::Variant& GlobalParamstr, const std::string& SqlText, orvex::Variant& Records,
                    std::string& failure);
