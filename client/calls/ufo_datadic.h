#pragma once

#include <string>

#include "platform/variant.h"

// The client's data-dictionary routines, for the dictionary-backed edits. Each creates its
// client objects on the host the global bag names ("Server") and frees them before it returns;
// a failure the server reports has been shown once. A failure of the call itself raises
// orvex::com::ComError. Main thread only.

// Items: the values of the list, most used first; kept as they were when the call fails.
bool GetDataDicItems(const orvex::Variant& GlobalParamstr, const std::string& DataDicName, orvex::Variant& Items);
// Value: the list's most used value (its "Name"), or Unassigned when it has none or the call fails.
void GetLastDataDicValue(const orvex::Variant& GlobalParamstr, const std::string& DataDicType, orvex::Variant& Value);
// Whether the list takes values typed by the user (its canNew is "是"). A list the server does
// not know is created, open for new values ("是"), and the answer is true.
bool DataDicCanNew(const orvex::Variant& GlobalParamstr, const std::string& DataDicName);
