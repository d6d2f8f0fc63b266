#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/variant.h"

// A report template in memory: pages of bands (sections), each band with its views, the data
// dictionary of report variables and the report information. Plain values, copied freely; the
// reader (rept_format.h) fills them and the engine (report_engine.h) prepares pages from them.
// Positions and sizes of views are in pixels at 96 dots per inch, relative to their band; page
// sizes and margins are in tenths of a millimetre.

// Band types, one byte in a template.
enum TSecType : std::uint8_t {
    stReportTitle = 0, stReportSummary = 1, stPageHeader = 2, stPageFooter = 3, stMasterHeader = 4,
    stMasterData = 5, stMasterFooter = 6, stDetailHeader = 7, stDetailData = 8, stDetailFooter = 9,
    stSubDetailHeader = 10, stSubDetailData = 11, stSubDetailFooter = 12, stOverlay = 13, stColumnHeader = 14,
    stColumnFooter = 15, stGroupHeader = 16, stGroupFooter = 17, stCrossHeader = 18, stCrossData = 19,
    stCrossFooter = 20, stChild = 21, stNone = 22,
};

// A band type as the operator reads it ("主项数据" for stMasterData); the template keeps the
// engine's names (rept_source.h).
QString bandTypeCaption(TSecType type);

// Field type codes a memo names for the report grid's data sets, and their names in list order.
enum TFieldType : std::int32_t {
    ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftWord = 4, ftBoolean = 5, ftFloat = 6,
    ftCurrency = 7, ftBCD = 8, ftDate = 9, ftTime = 10, ftDateTime = 11, ftBytes = 12, ftVarBytes = 13,
    ftBlob = 15, ftMemo = 16, ftGraphic = 17, ftFmtMemo = 18, ftFixedChar = 23, ftWideString = 24,
    ftLargeint = 25, ftVariant = 32,
};
inline constexpr const char* kFieldTypeList =
    "ftString;ftSmallint;ftInteger;ftWord;ftBoolean;ftFloat;ftCurrency;ftBCD;ftDate;ftTime;ftDateTime;ftBytes;"
    "ftVarBytes;ftBlob;ftMemo;ftGraphic;ftFmtMemo;ftFixedChar;ftWideString;ftLargeint;ftVariant";
// True when the code is one of the list above.
bool isListedFieldType(std::int32_t code);

// Memo alignment: the low two bits horizontal, the next two vertical.
enum : std::int32_t {
    frtaLeft = 0, frtaRight = 1, frtaCenter = 2, frtaJustify = 3,
    frtaTop = 0, frtaMiddle = 4, frtaBottom = 8,
};
// Font style bits.
enum : std::uint16_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// Frame sides.
enum : std::uint32_t { frameLeft = 1, frameTop = 2, frameRight = 4, frameBottom = 8, frameAll = 15 };

// What kind of view an object record holds; also its type byte in a template.
enum class ViewKind : std::uint8_t { Memo = 0, Band = 2, Line = 4 };

// A memo view (text with "[expression]" parts) or a line; the memo fields are unused on lines.
struct TOvMemoView {
    ViewKind kind = ViewKind::Memo;
    QString Name;
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    std::uint32_t FrameTyp = 0;
    std::int32_t FrameWidth = 1;
    std::uint32_t FrameColor = 0x000000;  // $00BBGGRR
    std::int32_t FillColor = -1;          // -1: transparent
    QString Memo;                         // lines joined by "\n"
    QString DisplayFormat;                // "#,##0.00" and the like; empty: values as they are
    // Added fields of the report grid.
    QString TreeText;
    QString FieldName;
    std::int32_t FieldType = ftString;
    std::int16_t FieldSize = 25;
    // Font and layout.
    QString FontName = QStringLiteral("Arial");
    std::int32_t FontSize = 10;
    std::uint16_t FontStyle = 0;
    std::uint32_t FontColor = 0x000000;
    std::int32_t Alignment = frtaLeft | frtaTop;
    std::uint16_t FontCharset = 1;  // the default character set
    QString HighlightCondition;
    std::int16_t LineSpacing = 2;
    std::int16_t CharSpacing = 0;
    bool WordWrap = true;
};

// A band (section) with its views.
struct TOvSecView {
    QString Name;
    TSecType Type = stMasterData;
    std::int32_t Top = 0, Height = 0;
    QString DataSet;        // the section (or "N" for N virtual records) a data band runs over
    QString Condition;      // group headers: the expression whose change starts a group
    QString Filter;         // data bands: rows for which this expression is false are skipped
    std::int32_t Columns = 1;
    QString ChildBand;
    bool StartNewPage = false;
    bool ReprintOnNewPage = false;  // headers: shown again at the top of each new page
    bool UseMultiTitle = false;
    std::vector<TOvMemoView> Views;
};

struct ReportPage {
    std::int32_t Width = 2100, Height = 2970;  // tenths of a millimetre
    std::int32_t MarginLeft = 100, MarginTop = 100, MarginRight = 100, MarginBottom = 100;
    bool Landscape = false;
    std::vector<TOvSecView> Bands;

    // The first band of a type, or none.
    const TOvSecView* findBand(TSecType type) const;
};

// The report information of a template.
struct ReportInfo {
    QString Comment, Name, Author, VMajor, VMinor, VRelease, VBuild;
    QString Password;
    bool PasswordFlag = false;
    orvex::DateTime Created, LastChange;
};

// A report variable of the data dictionary: its name and the expression that gives its value.
struct ReportVariable {
    QString Name;
    QString Expression;
};

struct ReportDocument {
    QString PrinterName;
    std::vector<ReportPage> Pages;
    std::vector<ReportVariable> Variables;
    ReportInfo Info;

    bool empty() const { return Pages.empty(); }
};

// Pixels at 96 dots per inch for tenths of a millimetre, and back.
inline double pixelsOfTenthMm(double tenths) { return tenths * 96.0 / 254.0; }

// The memo view's added properties by their upper-case names ("TREETEXT", "FIELDNAME", "FIELDTYPE",
// "FIELDSIZE"), as scripts and the designer read and write them; FIELDSIZE keeps 16 bits. Setting
// returns false for another name or a value of the wrong kind; reading gives Unassigned then.
bool setMemoProperty(TOvMemoView& view, const QString& name, const orvex::Variant& value);
orvex::Variant memoProperty(const TOvMemoView& view, const QString& name);
