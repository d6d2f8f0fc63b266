/*
 * Reads and writes the binary template: a version byte, the page block (printer name, pages with
 * their bands and objects, variables), then an optional section table and optional report
 * information. ByteReader and ByteWriter carry the little-endian numbers and GBK texts.
 * PageBlockReader walks the page block depth first, page then band then object, and collects the
 * names of the add-in objects it skips so that readRept can refuse the template once the block is
 * read. Writing follows the reading order field for field through writeCommon, writeView and
 * writeBand, always at kReptVersion and without add-ins, so a template read from an older version
 * is saved in the current layout.
 */
#include "client/reports/rept_format.h"

#include <cmath>
#include <cstring>

#include "platform/codepage.h"

namespace {

// These are the marks that open each page and close the page list and the block, the byte before
// the information's flag and dates, and the object type that stands for an add-in in place of a
// view kind.
enum : std::uint8_t { kPageMark = 255, kDictionaryMark = 254, kPageBlockEnd = 252, kInfoMark = 88, kAddInType = 10 };

// Every reading failure goes through here, so each message starts with kReptBrokenMessage and ends
// with the failing part in parentheses, e.g. "(truncated)".
[[noreturn]] void broken(const char* what) { throw ReptFormatError(std::string(kReptBrokenMessage) + " (" + what + ")"); }

// Little-endian reads from a byte span; every read checks the bytes left first.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    bool atEnd() const { return pos_ >= bytes_.size(); }
    std::size_t left() const { return bytes_.size() - pos_; }
    // Only readRept calls this, for a stream without a version byte, so that its first byte is
    // read again as the page block version.
    void restart() { pos_ = 0; }

    // take(1) has already checked that a byte is left, so [0] is in range.
    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)[0]); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
    std::int16_t i16() { return static_cast<std::int16_t>(le(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
    std::int32_t i32() { return static_cast<std::int32_t>(le(4)); }
    // The two information dates are the only doubles in the format. A NaN or infinity is refused
    // as a broken date and never carried into the document.
    double f64() {
        const std::uint64_t bits = le(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) broken("date");
        return value;
    }
    // Any byte other than 0 or 1 means the stream is out of step with the layout.
    bool flag() {
        const std::uint8_t b = u8();
        if (b > 1) broken("flag");
        return b == 1;
    }
    // The section table's and the report information's texts: a length and GBK bytes.
    QString text() { return gbk(take(u16())); }
    // The engine's string form: a length, GBK bytes, one zero byte.
    QString string() {
        QString s = text();
        if (u8() != 0) broken("string end");
        return s;
    }
    // This is the one bounds check behind every read. A length taken from the stream can name at
    // most what is left, so a lying length throws before anything is read past the span or
    // allocated for it.
    std::string_view take(std::size_t n) {
        if (n > left()) broken("truncated");
        std::string_view part = bytes_.substr(pos_, n);
        pos_ += n;
        return part;
    }

private:
    // Bytes arrive lowest first and are folded in from the last one, so 34 12 read as two bytes
    // gives 0x1234.
    std::uint64_t le(int n) {
        const std::string_view b = take(static_cast<std::size_t>(n));
        std::uint64_t value = 0;
        for (int i = n - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
        return value;
    }
    // The code page's error becomes the template's own error, so callers only ever see
    // ReptFormatError.
    static QString gbk(std::string_view raw) {
        try {
            return QString::fromStdString(orvex::codepage::gbkToUtf8(raw));
        } catch (const orvex::codepage::CodePageError&) {
            broken("text");
        }
    }
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Writes the same encodings ByteReader reads, appended to one growing string. text() checks
// lengths against the 16-bit length field; the callers check the other counts.
class ByteWriter {
public:
    void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v) { le(v, 2); }
    void i16(std::int16_t v) { le(static_cast<std::uint16_t>(v), 2); }
    void u32(std::uint32_t v) { le(v, 4); }
    void i32(std::int32_t v) { le(static_cast<std::uint32_t>(v), 4); }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        le(bits, 8);
    }
    // The limit applies to the GBK bytes rather than the QString's length, since a Chinese
    // character takes two GBK bytes.
    void text(const QString& s) {
        const std::string raw = orvex::codepage::utf8ToGbk(s.toStdString());
        if (raw.size() > 0xFFFF) throw ReptFormatError("报表中的文本过长: " + s.left(20).toStdString());
        u16(static_cast<std::uint16_t>(raw.size()));
        out_ += raw;
    }
    void string(const QString& s) {
        text(s);
        u8(0);
    }
    std::string& bytes() { return out_; }

private:
    void le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    std::string out_;
};

// ---- Reading ----

struct PageBlockReader {
    ByteReader& in;
    // The version as readRept settled it, 21 for a stream without a version byte. It decides the
    // layout of the memo fields.
    int version;
    QStringList missing;

    // Every view has these fields, and bands read them too but keep only the name, top and height.
    // Negative sizes and frame bits beyond frameAll are refused.
    void commonView(TOvMemoView& view) {
        view.Name = in.string();
        view.Left = in.i32();
        view.Top = in.i32();
        view.Width = in.i32();
        view.Height = in.i32();
        if (view.Width < 0 || view.Height < 0) broken("size");
        view.Visible = in.flag();
        view.FrameTyp = in.u32();
        if (view.FrameTyp > frameAll) broken("frame");
        view.FrameWidth = in.i32();
        view.FrameColor = in.u32();
        view.FillColor = in.i32();
        view.Memo = in.string();
        view.DisplayFormat = in.string();
    }

    // Example: a version 22 template reads TreeText and FieldName without their zero byte, and its
    // charset field is read but replaced by 1. From version 23 on, the stored charset is kept.
    void memo(TOvMemoView& view) {
        // Templates before version 23 hold the two grid texts without the closing zero byte.
        view.TreeText = version < 23 ? in.text() : in.string();
        view.FieldName = version < 23 ? in.text() : in.string();
        view.FontName = in.string();
        view.FontSize = in.i32();
        if (view.FontSize < 0 || view.FontSize > 1000) broken("font size");
        view.FontStyle = in.u16();
        view.FontColor = in.u32();
        view.Alignment = in.i32();
        if (view.Alignment < 0 || view.Alignment > 15) broken("alignment");
        view.FieldType = in.i32();
        view.FieldSize = in.i16();
        const std::uint16_t charset = in.u16();
        view.FontCharset = version < 23 ? 1 : charset;
        view.HighlightCondition = in.string();
        view.LineSpacing = in.i16();
        view.CharSpacing = in.i16();
        view.WordWrap = in.flag();
    }

    // The add-in's class name is recorded. Its body, a 32-bit length and that many bytes, is
    // skipped unread, and take() refuses a length beyond the stream.
    void addIn() {
        missing << in.string();
        in.take(in.u32());
    }

    // One object inside a band: a memo, a line or an add-in; false for an add-in.
    bool child(TOvMemoView& view) {
        const std::uint8_t type = in.u8();
        if (type == kAddInType) {
            addIn();
            return false;
        }
        if (type != static_cast<std::uint8_t>(ViewKind::Memo) && type != static_cast<std::uint8_t>(ViewKind::Line))
            broken("object type");
        view.kind = static_cast<ViewKind>(type);
        commonView(view);
        if (view.kind == ViewKind::Memo) memo(view);
        return true;
    }

    // A band is stored as a view of kind Band, whose type byte page() has already read, followed
    // by the band fields. The flags byte packs StartNewPage in bit 0 and ReprintOnNewPage in bit
    // 1, so values above 3 are refused. The child count includes add-ins, but those are skipped
    // and never reach band.Views.
    void band(TOvSecView& band) {
        TOvMemoView common;
        commonView(common);
        band.Name = common.Name;
        band.Top = common.Top;
        band.Height = common.Height;
        const std::uint8_t type = in.u8();
        if (type > stNone) broken("band type");
        band.Type = static_cast<TSecType>(type);
        band.DataSet = in.string();
        band.Condition = in.string();
        band.Filter = in.string();
        band.Columns = in.i32();
        if (band.Columns < 1 || band.Columns > 64) broken("columns");
        band.ChildBand = in.string();
        const std::uint8_t flags = in.u8();
        if (flags > 3) broken("band flags");
        band.StartNewPage = flags & 1;
        band.ReprintOnNewPage = flags & 2;
        band.UseMultiTitle = in.flag();
        for (std::uint16_t n = in.u16(); n > 0; --n) {
            TOvMemoView view;
            if (child(view)) band.Views.push_back(std::move(view));
        }
    }

    // Besides positive sizes, each margin and each pair of opposite margins must leave paper. For
    // example, a width of 2100 with a left margin of 1000 and a right margin of 1100 is refused,
    // since 2100 is not more than 2100.
    void page(ReportPage& page) {
        page.Width = in.i32();
        page.Height = in.i32();
        page.MarginLeft = in.i32();
        page.MarginTop = in.i32();
        page.MarginRight = in.i32();
        page.MarginBottom = in.i32();
        // Pages up to 10 m on a side; the margins leave some paper between them.
        constexpr std::int32_t kLargest = 100000;
        if (page.Width <= 0 || page.Height <= 0 || page.Width > kLargest || page.Height > kLargest ||
            page.MarginLeft < 0 || page.MarginTop < 0 || page.MarginRight < 0 || page.MarginBottom < 0 ||
            page.MarginLeft >= page.Width || page.MarginRight >= page.Width || page.MarginTop >= page.Height ||
            page.MarginBottom >= page.Height || page.MarginLeft + page.MarginRight >= page.Width ||
            page.MarginTop + page.MarginBottom >= page.Height)
            broken("page size");
        page.Landscape = in.flag();
        for (std::uint16_t n = in.u16(); n > 0; --n) {
            const std::uint8_t type = in.u8();
            if (type == kAddInType) {
                addIn();
                continue;
            }
            if (type != static_cast<std::uint8_t>(ViewKind::Band)) broken("page object type");
            TOvSecView band;
            this->band(band);
            page.Bands.push_back(std::move(band));
        }
    }

    // The block opens with its own version byte and the printer name. Then comes kPageMark plus a
    // page, repeated until kDictionaryMark, and after that the variables and kPageBlockEnd. Pages
    // are marked one by one rather than counted, and any other byte where a mark is expected
    // throws.
    void read(ReportDocument& document) {
        if (in.u8() != kPageBlockVersion) broken("page block version");
        document.PrinterName = in.string();
        for (;;) {
            const std::uint8_t mark = in.u8();
            if (mark == kPageMark) {
                ReportPage page;
                this->page(page);
                document.Pages.push_back(std::move(page));
            } else if (mark == kDictionaryMark) {
                break;
            } else {
                broken("page mark");
            }
        }
        for (std::uint16_t n = in.u16(); n > 0; --n) {
            ReportVariable variable;
            variable.Name = in.string();
            variable.Expression = in.string();
            document.Variables.push_back(std::move(variable));
        }
        if (in.u8() != kPageBlockEnd) broken("page block end");
    }
};

// ---- Writing ----

void writeCommon(ByteWriter& out, const TOvMemoView& view) {
    out.string(view.Name);
    out.i32(view.Left);
    out.i32(view.Top);
    out.i32(view.Width);
    out.i32(view.Height);
    out.u8(view.Visible ? 1 : 0);
    out.u32(view.FrameTyp);
    out.i32(view.FrameWidth);
    out.u32(view.FrameColor);
    out.i32(view.FillColor);
    out.string(view.Memo);
    out.string(view.DisplayFormat);
}

// The kind byte comes first so that child() can tell a memo, a line and an add-in apart. Lines
// stop after the common fields. TreeText and FieldName are always written with their zero byte,
// the layout read from version 23 on.
void writeView(ByteWriter& out, const TOvMemoView& view) {
    out.u8(static_cast<std::uint8_t>(view.kind));
    writeCommon(out, view);
    if (view.kind != ViewKind::Memo) return;
    out.string(view.TreeText);
    out.string(view.FieldName);
    out.string(view.FontName);
    out.i32(view.FontSize);
    out.u16(view.FontStyle);
    out.u32(view.FontColor);
    out.i32(view.Alignment);
    out.i32(view.FieldType);
    out.i16(view.FieldSize);
    out.u16(view.FontCharset);
    out.string(view.HighlightCondition);
    out.i16(view.LineSpacing);
    out.i16(view.CharSpacing);
    out.u8(view.WordWrap ? 1 : 0);
}

// Only Name, Top and Height among the common fields come from the band. The rest are those of a
// default TOvMemoView, which band() reads and drops. The flags byte is packed exactly as band()
// unpacks it.
void writeBand(ByteWriter& out, const TOvSecView& band) {
    out.u8(static_cast<std::uint8_t>(ViewKind::Band));
    TOvMemoView common;
    common.Name = band.Name;
    common.Top = band.Top;
    common.Height = band.Height;
    writeCommon(out, common);
    out.u8(band.Type);
    out.string(band.DataSet);
    out.string(band.Condition);
    out.string(band.Filter);
    out.i32(band.Columns);
    out.string(band.ChildBand);
    out.u8(static_cast<std::uint8_t>((band.StartNewPage ? 1 : 0) | (band.ReprintOnNewPage ? 2 : 0)));
    out.u8(band.UseMultiTitle ? 1 : 0);
    if (band.Views.size() > 0xFFFF) throw ReptFormatError("报表区中的对象过多: " + band.Name.toStdString());
    out.u16(static_cast<std::uint16_t>(band.Views.size()));
    for (const TOvMemoView& view : band.Views) writeView(out, view);
}

}  // namespace

// The names are kept in `names` and are also joined with carriage returns into the message.
ReptMissingComponents::ReptMissingComponents(const QStringList& missing)
    : ReptFormatError(("Report contains the following non-plugged components:\r" + missing.join("\r") +
                       "\rYou must include these components into your project.")
                          .toStdString()),
      names(missing) {}

// kMaxReptBytes >> 20 gives the bound in megabytes: 4 << 20 shifted back gives 4.
ReptTooLarge::ReptTooLarge()
    : ReptFormatError(QStringLiteral("报表模板的大小超过%1MB(一个报表模板最多%1MB), 没有打开.").arg(kMaxReptBytes >> 20).toStdString()) {}

// The size is checked before any read. The page block is required. After it the stream may end (no
// section table), or end after the section table (no information), or carry the whole information
// and end exactly there; any bytes beyond that throw.
ReptContent readRept(std::string_view bytes) {
    if (bytes.size() > kMaxReptBytes) throw ReptTooLarge();
    ReptContent content;
    ByteReader in(bytes);
    const std::uint8_t version = in.u8();
    if (version > kReptVersion) broken("version");
    // A first byte of 20 or less is taken as the start of a stream without a version byte. Reading
    // starts again at byte 0 as version 21, so the grid texts are read without their zero byte.
    if (version <= 20) {
        content.version = 21;  // a stream without its version byte
        in.restart();
    } else {
        content.version = version;
    }
    PageBlockReader pages{in, content.version, {}};
    pages.read(content.document);
    // Add-ins cannot be kept, so a template with any is refused as a whole once the page block has
    // been read through. Each occurrence's name is listed, duplicates included.
    if (!pages.missing.isEmpty()) throw ReptMissingComponents(pages.missing);
    if (in.atEnd()) return content;
    content.hasSectionTable = true;
    // The section count is a single byte, so there are at most 255 names; writeRept refuses more.
    for (std::uint8_t n = in.u8(); n > 0; --n) content.sectionNames << in.text();
    if (in.atEnd()) return content;
    ReportInfo& info = content.document.Info;
    for (QString* field : {&info.Comment, &info.Name, &info.Author, &info.VMajor, &info.VMinor, &info.VRelease, &info.VBuild})
        *field = in.text();
    // The password is stored as UTF-16 code units, low byte first, so an odd byte count cannot
    // hold whole units. Example: the bytes 61 00 62 00 give "ab".
    const std::uint16_t passwordBytes = in.u16();
    if (passwordBytes % 2 != 0) broken("password");
    const std::string_view units = in.take(passwordBytes);
    for (std::size_t i = 0; i < units.size(); i += 2)
        info.Password += QChar(static_cast<char16_t>(static_cast<std::uint8_t>(units[i]) |
                                                     (static_cast<std::uint8_t>(units[i + 1]) << 8)));
    if (in.u8() != kInfoMark) broken("information mark");
    info.PasswordFlag = in.flag();
    info.Created.days = in.f64();
    info.LastChange.days = in.f64();
    if (!in.atEnd()) broken("trailing bytes");
    content.hasInfo = true;
    return content;
}

// Fields go out in readRept's order. Created is kept from the document, while the last change date
// becomes `now`. Each count is checked against its field width before it is written, so too many
// bands, objects, variables or sections throws ReptFormatError.
std::string writeRept(const ReportDocument& document, const QStringList& sectionNames, orvex::DateTime now) {
    ByteWriter out;
    out.u8(kReptVersion);
    out.u8(kPageBlockVersion);
    out.string(document.PrinterName);
    for (const ReportPage& page : document.Pages) {
        out.u8(kPageMark);
        for (std::int32_t v : {page.Width, page.Height, page.MarginLeft, page.MarginTop, page.MarginRight, page.MarginBottom})
            out.i32(v);
        out.u8(page.Landscape ? 1 : 0);
        if (page.Bands.size() > 0xFFFF) throw ReptFormatError("报表页中的区过多");
        out.u16(static_cast<std::uint16_t>(page.Bands.size()));
        for (const TOvSecView& band : page.Bands) writeBand(out, band);
    }
    out.u8(kDictionaryMark);
    if (document.Variables.size() > 0xFFFF) throw ReptFormatError("报表变量过多");
    out.u16(static_cast<std::uint16_t>(document.Variables.size()));
    for (const ReportVariable& variable : document.Variables) {
        out.string(variable.Name);
        out.string(variable.Expression);
    }
    out.u8(kPageBlockEnd);
    if (sectionNames.size() > 255) throw ReptFormatError("报表的数据段过多");
    out.u8(static_cast<std::uint8_t>(sectionNames.size()));
    for (const QString& name : sectionNames) out.text(name);
    const ReportInfo& info = document.Info;
    for (const QString* field : {&info.Comment, &info.Name, &info.Author, &info.VMajor, &info.VMinor, &info.VRelease, &info.VBuild})
        out.text(*field);
    // 0x7FFF is the most units whose byte count, twice the size, still fits the 16-bit field.
    if (info.Password.size() > 0x7FFF) throw ReptFormatError("报表密码过长");
    out.u16(static_cast<std::uint16_t>(info.Password.size() * 2));
    for (QChar c : info.Password) out.u16(c.unicode());
    out.u8(kInfoMark);
    out.u8(info.PasswordFlag ? 1 : 0);
    out.f64(info.Created.days);
    out.f64(now.days);
    return std::move(out.bytes());
}
