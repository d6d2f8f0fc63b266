#include "client/grid/workbook_archive.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "client/controls/quoted_text.h"
#include "client/grid/reading_thread.h"
#include "client/grid/sheet_data.h"

namespace {

// ---- minizip's file functions over bytes in memory ----

using MemoryFile = WorkbookArchive::MemoryFile;

voidpf memOpen(voidpf opaque, const char*, int) { return opaque; }

uLong memRead(voidpf, voidpf stream, void* buffer, uLong size) {
    // A read stopped by its operator ends here, a chunk at a time, as a short file ends: the
    // unpacking fails and the reading with it (ReadOnOwnThread drops what it then throws).
    if (ReadStopAsked()) return 0;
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

WorkbookArchive::WorkbookArchive(std::string_view bytes, const WorkbookLimits& limits) : file_{bytes, 0}, limits_(limits) {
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

namespace {

// The most bytes a cell's text can be written in: each character in at most this many (a
// character reference "&#65535;" or an escape "_xFFFF_" takes up to eight; UTF-8 at most three
// for one UTF-16 unit).
constexpr std::size_t kBytesPerCharacter = 8;
// The tag a text follows, "<t xml:space=\"preserve\">" and the like, counted with the text.
constexpr std::size_t kTagBytes = 1024;

// Counts, as the bytes are unpacked, the bytes of the token the XML reader holds whole before it
// hands it on: from a '<' to the next, a tag and the text after it, whatever '>' the text holds
// (no '<' stands in a text or a quoted value); a comment, a CDATA section or a processing
// instruction whole, whatever '<' it holds.
class TokenCounter {
public:
    // Takes the next byte; false when it starts a document type definition. Among tags and texts,
    // nearly every byte of a part, only a '<' does more than lengthen the token.
    bool take(char b) {
        ++length_;
        if (place_ == Place::Markup) {
            if (b == '<') start(Place::Open);
            return true;
        }
        switch (place_) {
            case Place::Open:
                place_ = b == '!' ? Place::Bang : b == '?' ? Place::Instruction : Place::Markup;
                break;
            case Place::Bang:
                if (b != '-' && b != '[') return false;  // only "<!DOCTYPE" is left
                place_ = b == '-' ? Place::Comment : Place::CData;
                break;
            // A comment ends at "-->", a CDATA section at "]]>", an instruction at "?>".
            case Place::Comment:
                if (b == '>' && before_ == '-' && last_ == '-') start(Place::Markup);
                break;
            case Place::CData:
                if (b == '>' && before_ == ']' && last_ == ']') start(Place::Markup);
                break;
            case Place::Instruction:
                if (b == '>' && last_ == '?') start(Place::Markup);
                break;
            case Place::Markup: break;
        }
        before_ = last_;
        last_ = b;
        return true;
    }
    std::size_t length() const { return length_; }

private:
    enum class Place { Markup, Open, Bang, Comment, CData, Instruction };
    void start(Place place) {
        length_ = place == Place::Open ? 1 : 0;  // a '<' belongs to the token it opens
        place_ = place;
        before_ = last_ = 0;
    }
    Place place_ = Place::Markup;
    char before_ = 0, last_ = 0;  // the two bytes before, inside a comment, CDATA section or instruction
    std::size_t length_ = 0;
};

}  // namespace

// Unpacks the archive's current entry on demand. A failure is kept and shows to the reader as the
// end of the bytes; the part tells which it was.
class WorkbookPart::Device : public QIODevice {
public:
    enum class Fault { None, Damaged, TooLarge, TooManyBlanks, TextTooLong, DocumentType };

    Device(unzFile zip, const WorkbookLimits& limits) : zip_(zip), limits_(limits) { open(QIODevice::ReadOnly); }
    ~Device() override {
        if (!closed_) unzCloseCurrentFile(zip_);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return finished_ && QIODevice::bytesAvailable() == 0; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (finished_ ? 0 : 1); }
    Fault fault() const { return fault_; }
    const WorkbookLimits& limits() const { return limits_; }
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
        if (unpacked_ > limits_.maxPartBytes) return fail(Fault::TooLarge);
        if (const Fault fault = scan(data, n); fault != Fault::None) return fail(fault);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Follows the unpacked bytes across reads: the fault they meet, or None. The counters live in
    // locals while the bytes are read, not in members stored at every byte.
    Fault scan(const char* data, int n) {
        const std::size_t maxTokenBytes = kTagBytes + kBytesPerCharacter * limits_.maxCellChars;
        const std::size_t maxBlankRun = limits_.maxBlankRun;
        std::size_t blankRun = blankRun_;
        char previous = previous_;
        TokenCounter tokens = tokens_;
        for (int i = 0; i < n; ++i) {
            const char b = data[i];
            // A line break written as CR LF is one blank, as the XML reader makes it one.
            if (!(b == '\n' && previous == '\r'))
                blankRun = b == ' ' || b == '\n' || b == '\r' || b == '\t' ? blankRun + 1 : 0;
            previous = b;
            if (blankRun > maxBlankRun) return Fault::TooManyBlanks;
            // A token is met here, while it is unpacked: the XML reader would hold it whole before
            // a cell's bound could be counted in characters.
            if (!tokens.take(b)) return Fault::DocumentType;
            if (tokens.length() > maxTokenBytes) return Fault::TextTooLong;
        }
        blankRun_ = blankRun;
        previous_ = previous;
        tokens_ = tokens;
        return Fault::None;
    }
    qint64 fail(Fault fault) {
        finished_ = true;
        fault_ = fault;
        return -1;
    }
    unzFile zip_;
    const WorkbookLimits limits_;
    std::size_t unpacked_ = 0;
    std::size_t blankRun_ = 0;  // blanks in a row so far, across reads
    TokenCounter tokens_;
    char previous_ = 0;         // the byte before, across reads
    bool finished_ = false;
    bool closed_ = false;
    Fault fault_ = Fault::None;
};

WorkbookPart::WorkbookPart(WorkbookArchive& archive, const QString& name)
    : name_(name), device_(std::make_unique<Device>(archive.handle(), archive.limits())) {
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

WorkbookError documentTypeError(const QString& part) {
    return partError(QStringLiteral("工作簿的部件 %1 含有文档类型定义(DTD), Excel不会写出这样的工作簿, 为安全起见不予读取"), part);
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
    if (info.uncompressed_size > archive.limits().maxPartBytes)
        throw partError(kPartTooLarge, name);
    if (unzOpenCurrentFile(archive.handle()) != UNZ_OK)
        throw partError(kPartUnopenable, name);
    return std::unique_ptr<WorkbookPart>(new WorkbookPart(archive, name));
}

QXmlStreamReader::TokenType WorkbookPart::next() {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token == QXmlStreamReader::StartElement && ++depth_ > device_->limits().maxNesting)
        throw WorkbookError(QStringLiteral("工作簿的部件 %1 的元素嵌套过深(超过%2层)")
                                .arg(orvex::client::quotedPart(name_), QString::number(device_->limits().maxNesting))
                                .toStdString());
    if (token == QXmlStreamReader::StartElement && counting_ && ++itemElements_ > device_->limits().maxItemElements)
        throw WorkbookError(QStringLiteral("工作簿的部件 %1 的一个单元格含有超过%2个元素")
                                .arg(orvex::client::quotedPart(name_), QString::number(device_->limits().maxItemElements))
                                .toStdString());
    if (token == QXmlStreamReader::EndElement) --depth_;
    if (token == QXmlStreamReader::DTD) refuseDocumentType(name_, xml_);
    return token;
}

QString WorkbookPart::readText() {
    // The text as written: escapes still undone, so it is bounded by the bytes a cell's text can be
    // written in; the caller counts the characters it stands for.
    const qsizetype most = static_cast<qsizetype>(kBytesPerCharacter * device_->limits().maxCellChars);
    const std::size_t element = depth_;
    QString text;
    while (depth_ >= element && !xml_.atEnd()) {
        if (next() != QXmlStreamReader::Characters) continue;
        text += xml_.text();
        if (text.size() > most) throw WorkbookError(CellTooLongText(name_, device_->limits().maxCellChars));
    }
    check();
    return text;
}

void WorkbookPart::check() const {
    switch (device_->fault()) {
        case Device::Fault::Damaged:
            throw partError(QStringLiteral("工作簿的部件 %1 已损坏"), name_);
        case Device::Fault::TooLarge:
            throw partError(kPartTooLarge, name_);
        case Device::Fault::TooManyBlanks:
            throw WorkbookError(QStringLiteral("工作簿的部件 %1 有超过%2个连续的空白字符(一个单元格最多%2个字符)")
                                    .arg(orvex::client::quotedPart(name_), QString::number(device_->limits().maxBlankRun))
                                    .toStdString());
        case Device::Fault::TextTooLong:
            throw WorkbookError(CellTooLongText(name_, device_->limits().maxCellChars));
        case Device::Fault::DocumentType:
            throw documentTypeError(name_);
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
    if (xml.tokenType() == QXmlStreamReader::DTD) throw documentTypeError(part);
}
