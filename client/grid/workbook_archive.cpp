#include "client/grid/workbook_archive.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "client/controls/quoted_text.h"
#include "client/grid/sheet_data.h"

namespace {

// ---- minizip's file functions over bytes in memory ----

using MemoryFile = WorkbookArchive::MemoryFile;

voidpf memOpen(voidpf opaque, const char*, int) { return opaque; }

uLong memRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    const std::size_t n = std::min<std::size_t>(size, file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    return static_cast<uLong>(n);
}

uLong memWrite(voidpf, voidpf, const void*, uLong) { return 0; }

long memTell(voidpf, voidpf stream) { return static_cast<long>(static_cast<MemoryFile*>(stream)->position); }

long memSeek(voidpf, voidpf stream, uLong offset, int origin) {
    // The archive reader seeks forward from a base only (the end with offset 0, then absolute
    // positions); a seek outside the bytes fails as on a short file.
    auto* file = static_cast<MemoryFile*>(stream);
    const std::size_t size = file->bytes.size();
    const std::size_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? file->position
                             : origin == ZLIB_FILEFUNC_SEEK_END ? size
                                                                : 0;
    if (offset > size - base) return -1;
    file->position = base + offset;
    return 0;
}

int memClose(voidpf, voidpf) { return 0; }
int memError(voidpf, voidpf) { return 0; }

}  // namespace

WorkbookArchive::WorkbookArchive(std::string_view bytes, std::size_t maxPartBytes, std::size_t maxBlankRun,
                                 std::size_t maxCellChars)
    : file_{bytes, 0}, maxPartBytes_(maxPartBytes), maxBlankRun_(maxBlankRun), maxCellChars_(maxCellChars) {
    zlib_filefunc_def functions{};
    functions.zopen_file = memOpen;
    functions.zread_file = memRead;
    functions.zwrite_file = memWrite;
    functions.ztell_file = memTell;
    functions.zseek_file = memSeek;
    functions.zclose_file = memClose;
    functions.zerror_file = memError;
    functions.opaque = &file_;
    zip_ = unzOpen2("workbook", &functions);
    if (!zip_) throw WorkbookError("文件不是有效的Excel工作簿(zip结构损坏)");
}

WorkbookArchive::~WorkbookArchive() {
    if (zip_) unzClose(zip_);
}

std::optional<QByteArray> WorkbookArchive::head(const QString& name, std::size_t bytes) {
    const QByteArray utf8 = name.toUtf8();
    if (unzLocateFile(zip_, utf8.constData(), 2) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK) return std::nullopt;
    QByteArray out(static_cast<qsizetype>(bytes), Qt::Uninitialized);
    const int n = unzReadCurrentFile(zip_, out.data(), static_cast<unsigned>(bytes));
    unzCloseCurrentFile(zip_);
    out.truncate(std::max(n, 0));
    return out;
}

// ---- A part as a device the XML reader pulls from ----

// Unpacks the archive's current entry on demand. A failure is kept and shows to the reader as the
// end of the bytes; the part tells which it was.
class WorkbookPart::Device : public QIODevice {
public:
    enum class Fault { None, Damaged, TooLarge, TooManyBlanks, TextTooLong };

    Device(unzFile zip, std::size_t maxBytes, std::size_t maxBlankRun, std::size_t maxCellChars)
        : zip_(zip), maxBytes_(maxBytes), maxBlankRun_(maxBlankRun), maxCellChars_(maxCellChars) {
        open(QIODevice::ReadOnly);
    }
    ~Device() override {
        if (!closed_) unzCloseCurrentFile(zip_);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return finished_ && QIODevice::bytesAvailable() == 0; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (finished_ ? 0 : 1); }
    Fault fault() const { return fault_; }
    std::size_t maxBlankRun() const { return maxBlankRun_; }
    // The most bytes of text without markup a part may hold: a cell's characters, each written in
    // at most kBytesPerCharacter bytes (a character reference "&#65535;" or an escape "_xFFFF_"
    // takes up to eight; UTF-8 at most three for one UTF-16 unit).
    static constexpr std::size_t kBytesPerCharacter = 8;
    std::size_t maxTextBytes() const { return kBytesPerCharacter * maxCellChars_; }
    std::size_t maxCellChars() const { return maxCellChars_; }
    // Closes the entry; false when its checksum does not match (known only once it was read whole).
    bool closeEntry() {
        closed_ = true;
        return unzCloseCurrentFile(zip_) == UNZ_OK;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (finished_) return -1;
        if (maxSize <= 0) return 0;  // a read of nothing (QIODevice asks for one) is no end
        const int n = unzReadCurrentFile(zip_, data, static_cast<unsigned>(std::min<qint64>(maxSize, INT_MAX)));
        if (n <= 0) {
            finished_ = true;
            if (n < 0) fault_ = Fault::Damaged;
            return n < 0 ? -1 : 0;
        }
        unpacked_ += static_cast<std::size_t>(n);
        if (unpacked_ > maxBytes_) return fail(Fault::TooLarge);
        for (int i = 0; i < n; ++i) {
            const char b = data[i];
            // A line break written as CR LF is one blank, as the XML reader makes it one.
            if (!(b == '\n' && previous_ == '\r'))
                blankRun_ = b == ' ' || b == '\n' || b == '\r' || b == '\t' ? blankRun_ + 1 : 0;
            previous_ = b;
            if (blankRun_ > maxBlankRun_) return fail(Fault::TooManyBlanks);
            // A text between two marks of markup is met here, while it is unpacked: the XML reader
            // would hold it whole before a cell's bound could be counted in characters.
            textRun_ = b == '<' || b == '>' ? 0 : textRun_ + 1;
            if (textRun_ > maxTextBytes()) return fail(Fault::TextTooLong);
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 fail(Fault fault) {
        finished_ = true;
        fault_ = fault;
        return -1;
    }
    unzFile zip_;
    std::size_t maxBytes_;
    std::size_t maxBlankRun_;
    std::size_t maxCellChars_;
    std::size_t unpacked_ = 0;
    std::size_t blankRun_ = 0;  // blanks in a row so far, across reads
    std::size_t textRun_ = 0;   // bytes since the last '<' or '>', across reads
    char previous_ = 0;         // the byte before, across reads
    bool finished_ = false;
    bool closed_ = false;
    Fault fault_ = Fault::None;
};

WorkbookPart::WorkbookPart(WorkbookArchive& archive, const QString& name)
    : name_(name), device_(std::make_unique<Device>(archive.handle(), archive.maxPartBytes(), archive.maxBlankRun(), archive.maxCellChars())) {
    xml_.setDevice(device_.get());
}

WorkbookPart::~WorkbookPart() = default;

namespace {

// The refusals of a part both before and while it is unpacked.
const QString kPartUnopenable = QStringLiteral("工作簿的部件 %1 无法打开");
const QString kPartTooLarge = QStringLiteral("工作簿的部件 %1 过大");

WorkbookError partError(const QString& text, const QString& part) {
    return WorkbookError(text.arg(orvex::client::quotedPart(part)).toStdString());
}

}  // namespace

std::string CellTooLongText(const QString& part, std::size_t maxCellChars) {
    return QStringLiteral("工作簿的部件 %1 有一个单元格的文字超过%2个字符(一个单元格最多%2个字符)")
        .arg(orvex::client::quotedPart(part), QString::number(maxCellChars))
        .toStdString();
}

std::unique_ptr<WorkbookPart> WorkbookPart::open(WorkbookArchive& archive, const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    if (unzLocateFile(archive.handle(), utf8.constData(), 2) != UNZ_OK) return nullptr;
    // A part that says it unpacks to more than the bound is refused before a byte of it is
    // unpacked. The declaration is only a claim: the device still counts what it unpacks.
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive.handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw partError(kPartUnopenable, name);
    if (info.uncompressed_size > archive.maxPartBytes())
        throw partError(kPartTooLarge, name);
    if (unzOpenCurrentFile(archive.handle()) != UNZ_OK)
        throw partError(kPartUnopenable, name);
    return std::unique_ptr<WorkbookPart>(new WorkbookPart(archive, name));
}

QXmlStreamReader::TokenType WorkbookPart::next() {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token == QXmlStreamReader::DTD) refuseDocumentType(name_, xml_);
    return token;
}

void WorkbookPart::check() const {
    switch (device_->fault()) {
        case Device::Fault::Damaged:
            throw partError(QStringLiteral("工作簿的部件 %1 已损坏"), name_);
        case Device::Fault::TooLarge:
            throw partError(kPartTooLarge, name_);
        case Device::Fault::TooManyBlanks:
            throw WorkbookError(QStringLiteral("工作簿的部件 %1 有超过%2个连续的空白字符(一个单元格最多%2个字符)")
                                    .arg(orvex::client::quotedPart(name_), QString::number(device_->maxBlankRun()))
                                    .toStdString());
        case Device::Fault::TextTooLong:
            throw WorkbookError(CellTooLongText(name_, device_->maxCellChars()));
        case Device::Fault::None: break;
    }
    if (xml_.hasError())
        throw WorkbookError(QStringLiteral("工作簿的部件 %1 不是有效的XML(第%2行第%3列): %4")
                                .arg(orvex::client::quotedPart(name_))
                                .arg(xml_.lineNumber())
                                .arg(xml_.columnNumber())
                                .arg(xml_.errorString())
                                .toStdString());
}

void WorkbookPart::finish() {
    check();
    if (!device_->closeEntry()) throw partError(QStringLiteral("工作簿的部件 %1 校验错误"), name_);
}

void refuseDocumentType(const QString& part, const QXmlStreamReader& xml) {
    if (xml.tokenType() != QXmlStreamReader::DTD) return;
    throw partError(QStringLiteral("工作簿的部件 %1 含有文档类型定义(DTD), Excel不会写出这样的工作簿, 为安全起见不予读取"), part);
}
