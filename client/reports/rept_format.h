#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

#include "client/reports/report_document.h"

// The template file (.rept): the container with its section table and report information, and our
// page block inside it. rept_format.md beside this file describes every byte. Reading is bounds
// checked: any overrun or bad value throws, nothing is allocated beyond what the input can hold.
// Thread-safe (no shared state).

inline constexpr std::uint8_t kReptVersion = 25;
inline constexpr std::uint8_t kPageBlockVersion = 1;
inline constexpr char kReptBrokenMessage[] = "REPT文件格式不受支持或者报表已经损坏!";
inline constexpr char kReptErrorCaption[] = "错误";

// A template that cannot be read: truncated, a value out of range, or a newer version.
class ReptFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest template read. An object takes 100 to 200 bytes with its texts, so 4 MB holds some
// 20,000 of them, ten times what the largest report laid out by hand holds; a larger file is
// refused before a byte of it is read, instead of tying the desktop up for many seconds.
inline constexpr std::size_t kMaxReptBytes = 4u << 20;

// A template over kMaxReptBytes; the message names the bound.
class ReptTooLarge : public ReptFormatError {
public:
    ReptTooLarge();
};

// A template naming object classes this program does not have; the message lists them.
class ReptMissingComponents : public ReptFormatError {
public:
    explicit ReptMissingComponents(const QStringList& names);
    QStringList names;
};

struct ReptContent {
    ReportDocument document;
    bool hasSectionTable = false;  // false: the stream ended right after the page block
    QStringList sectionNames;
    bool hasInfo = false;  // false: the report information is to be reset
    int version = kReptVersion;
};

// Reads a whole template; throws ReptFormatError (or ReptMissingComponents, or ReptTooLarge).
ReptContent readRept(std::string_view bytes);

// Writes a template of the current version: the document, the section names and the report
// information, with the last change date set to `now`. Throws ReptFormatError when a text is
// longer than its length field can say.
std::string writeRept(const ReportDocument& document, const QStringList& sectionNames, orvex::DateTime now);
