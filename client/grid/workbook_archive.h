#pragma once

#include <minizip/unzip.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

#include "client/grid/sheet_data.h"

// The zip container of an .xlsx workbook, read from bytes in memory. A part is unpacked while its
// XML is read, never held whole, so a reader that stops at a bound has unpacked only what came
// before it. One part at a time; not synchronised.
class WorkbookArchive {
public:
    // Throws WorkbookError when the bytes are no zip archive. The bytes must outlive the archive.
    // Its parts are read under the limits' part, blank-run, cell and nesting bounds.
    WorkbookArchive(std::string_view bytes, const WorkbookLimits& limits);
    ~WorkbookArchive();
    WorkbookArchive(const WorkbookArchive&) = delete;
    WorkbookArchive& operator=(const WorkbookArchive&) = delete;

    // The first bytes of a part, unpacked as far as `bytes` (fewer when the part is shorter or
    // damaged); nothing when there is no such part.
    std::optional<QByteArray> head(const QString& name, std::size_t bytes);

    unzFile handle() const { return zip_; }
    const WorkbookLimits& limits() const { return limits_; }

    // The bytes as minizip's file functions read them.
    struct MemoryFile {
        std::string_view bytes;
        std::size_t position = 0;
    };

private:
    MemoryFile file_;
    WorkbookLimits limits_;
    unzFile zip_ = nullptr;
};

// One part of a workbook read as XML: the reader pulls the unpacked bytes as it goes. A damaged or
// oversized part, a run of blanks or a token (a text, a tag, a comment) longer than a cell's text
// can be written in, elements nested deeper than the bound, a document type definition (no
// workbook part has one; it is how entity bombs come) and malformed XML end the reading with a
// WorkbookError naming the part, each met while the bytes are read.
class WorkbookPart {
public:
    // Nothing when the archive has no such part; throws WorkbookError when it cannot be opened.
    static std::unique_ptr<WorkbookPart> open(WorkbookArchive& archive, const QString& name);
    ~WorkbookPart();
    WorkbookPart(const WorkbookPart&) = delete;
    WorkbookPart& operator=(const WorkbookPart&) = delete;

    const QString& name() const { return name_; }
    QXmlStreamReader& xml() { return xml_; }
    // The next token, counting the elements open; every token of the part is read through here.
    QXmlStreamReader::TokenType next();
    // At a start element: its text, its children's texts included, as
    // QXmlStreamReader::readElementText gives it; the reader is left at its end element. The text
    // is counted as it is gathered, and refused past what a cell's text can be written in.
    QString readText();
    // A cell, row or string item starts here: from the first one on, the elements read until the
    // next are counted and refused past the limits' bound, so that what a file nests inside one
    // cell ends the reading as soon as it is more than a cell holds, whatever its depth.
    void startItem() {
        counting_ = true;
        itemElements_ = 0;
    }
    // Throws the part's WorkbookError when the unpacking or the XML failed.
    void check() const;
    // After the document: throws when the part's checksum does not match its bytes.
    void finish();

private:
    class Device;
    WorkbookPart(WorkbookArchive& archive, const QString& name);
    QString name_;
    std::unique_ptr<Device> device_;
    QXmlStreamReader xml_;
    std::size_t depth_ = 0;  // the elements open
    bool counting_ = false;
    std::size_t itemElements_ = 0;  // since the last item started
};

// The refusal of a cell of a part longer than a cell holds, naming the bound.
std::string CellTooLongText(const QString& part, std::size_t maxCellChars);

// The XML of a small part in memory (the head of a sheet) read with the same refusals.
void refuseDocumentType(const QString& part, const QXmlStreamReader& xml);
