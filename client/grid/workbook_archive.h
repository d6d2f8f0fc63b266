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

// The zip container of an .xlsx workbook, read from bytes in memory. A part is unpacked while its
// XML is read, never held whole, so a reader that stops at a bound has unpacked only what came
// before it. One part at a time; not synchronised.
class WorkbookArchive {
public:
    // Throws WorkbookError when the bytes are no zip archive. The bytes must outlive the archive.
    // A part is refused beyond maxPartBytes, at a run of more than maxBlankRun blanks, or at a text
    // without markup longer than a cell of that many characters can be written in.
    WorkbookArchive(std::string_view bytes, std::size_t maxPartBytes, std::size_t maxBlankRun, std::size_t maxCellChars);
    ~WorkbookArchive();
    WorkbookArchive(const WorkbookArchive&) = delete;
    WorkbookArchive& operator=(const WorkbookArchive&) = delete;

    // The first bytes of a part, unpacked as far as `bytes` (fewer when the part is shorter or
    // damaged); nothing when there is no such part.
    std::optional<QByteArray> head(const QString& name, std::size_t bytes);

    unzFile handle() const { return zip_; }
    std::size_t maxPartBytes() const { return maxPartBytes_; }
    std::size_t maxBlankRun() const { return maxBlankRun_; }
    std::size_t maxCellChars() const { return maxCellChars_; }

    // The bytes as minizip's file functions read them.
    struct MemoryFile {
        std::string_view bytes;
        std::size_t position = 0;
    };

private:
    MemoryFile file_;
    std::size_t maxPartBytes_;
    std::size_t maxBlankRun_;
    std::size_t maxCellChars_;
    unzFile zip_ = nullptr;
};

// One part of a workbook read as XML: the reader pulls the unpacked bytes as it goes. A damaged or
// oversized part, a run of blanks over the bound, a document type definition (no workbook part has one; it is how entity bombs
// come) and malformed XML end the reading with a WorkbookError naming the part.
class WorkbookPart {
public:
    // Nothing when the archive has no such part; throws WorkbookError when it cannot be opened.
    static std::unique_ptr<WorkbookPart> open(WorkbookArchive& archive, const QString& name);
    ~WorkbookPart();
    WorkbookPart(const WorkbookPart&) = delete;
    WorkbookPart& operator=(const WorkbookPart&) = delete;

    const QString& name() const { return name_; }
    QXmlStreamReader& xml() { return xml_; }
    // The next token, refusing a document type definition.
    QXmlStreamReader::TokenType next();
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
};

// The refusal of a cell of a part longer than a cell holds, naming the bound.
std::string CellTooLongText(const QString& part, std::size_t maxCellChars);

// The XML of a small part in memory (the head of a sheet) read with the same refusals.
void refuseDocumentType(const QString& part, const QXmlStreamReader& xml);
