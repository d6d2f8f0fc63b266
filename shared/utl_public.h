#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/memory_stream.h"
#include "platform/ui_service.h"
#include "platform/variant.h"

// The common routines of the client and the servers. None keeps state; texts are UTF-8.
// The message routines go through the installed UI service and belong on the main thread;
// the others are safe from any thread.
namespace utl_public {

// Names of the report sections, entries 0 to 3.
inline constexpr std::array<const char*, 4> ReportSectionNames = {"MacSec", "MastSec", "DtlSec", "SubDtlSec"};

// The computer's network host name (at most 64 bytes); the empty text when it cannot be had.
ORVEX_EXPORT std::string GetLocalHostName();

// The text without leading and trailing characters whose code is 32 or less.
ORVEX_EXPORT std::string VarToTrimmedText(std::string_view text);

// A message box captioned "信息" with the text and the flags (icon and buttons, MB_*);
// returns the pressed button (IDOK ...).
ORVEX_EXPORT int ShowInfoBox(const std::string& text, unsigned flags);

// The standard message dialog with the text, the buttons (a set of mb* flags) and the kind;
// returns the modal result (mrOk ...).
ORVEX_EXPORT int ShowMessageDlg(const std::string& text, unsigned buttons, orvex::ui::DialogKind kind);

// The connection string without its "Initial Catalog" field: the text before the field, ";",
// and the text after the field's own ";" (so a middle field leaves ";;"). Unchanged when the
// field does not occur (searched without regard to case).
ORVEX_EXPORT std::string RemoveInitialCatalog(std::string_view connectionString);

// Writes the byte array's bytes at the stream's position, then rewinds the stream.
// Throws orvex::VariantError when the value is no byte array; nothing is written then.
ORVEX_EXPORT void VarArrayToStream(const orvex::Variant& bytes, orvex::MemoryStream& stream);

// The whole stream, from its start, as a new byte array in value.
ORVEX_EXPORT void StreamToVarArray(orvex::MemoryStream& stream, orvex::Variant& value);

// The characters after the last "_"; the whole text without one; "" when it ends with "_".
ORVEX_EXPORT std::string SuffixAfterUnderscore(std::string_view text);

// Field n (from 0) of a text cut at the separator; "" when there is no such field.
ORVEX_EXPORT std::string GetSeparatedField(std::string_view text, char separator, int n);

// The text without field n and one adjacent separator: the following one for field 0, the
// preceding one otherwise. Unchanged when there is no field n.
ORVEX_EXPORT std::string RemoveSeparatedField(std::string_view text, char separator, int n);

// 0 for the empty text, otherwise the number of separators plus 1.
ORVEX_EXPORT int CountSeparatedFields(std::string_view text, char separator);

// The text with the first occurrence of oldText (case-sensitive) replaced by newText.
ORVEX_EXPORT std::string ReplaceFirst(std::string_view text, std::string_view oldText, std::string_view newText);

}  // namespace utl_public
