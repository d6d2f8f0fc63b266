/*
 * Starts the template author's program from its command line. openDesignerProgram parses the
 * template name and any SECTION=FILE.csv bindings and loads the template into a hidden TOvReport.
 * It binds each named section to a record set built by readCsvRecordset, then hands the report to
 * a new TfrDesignerForm. Saves arrive through the report's save events and go to
 * writeFileAtomically, so the template is replaced only by a complete write. Every failure
 * surfaces as DesignerProgramError.
 */
#include "client/reports/designer/designer_program.h"

#include <QFile>
#include <QSaveFile>

#include "client/grid/grid_import.h"
#include "client/grid/grid_model.h"
#include "client/reports/designer/report_designer.h"
#include "client/reports/ovreport.h"
#include "client/reports/rept_format.h"
#include "platform/codepage.h"
#include "platform/ui_service.h"

// Errors from the delimited-text reader are rewrapped with the file name, so callers see a single
// error type.
std::shared_ptr<orvex::Recordset> readCsvRecordset(const QString& fileName) {
    SheetData sheet;
    try {
        sheet = readDelimitedTextFile(fileName);
    } catch (const std::exception& e) {
        throw DesignerProgramError("cannot read " + fileName.toStdString() + ": " + e.what());
    }
    if (sheet.rowCount() == 0) throw DesignerProgramError(fileName.toStdString() + ": no header row");
    std::vector<orvex::FieldDef> fields;
    for (std::size_t c = 0; c < sheet.cellCount(0); ++c) {
        const QString name = GridModel::displayText(sheet.cell(0, c)).trimmed();
        if (name.isEmpty()) throw DesignerProgramError(fileName.toStdString() + ": empty field name in the header");
        // A column's size is the largest gbkLength among its data cells, starting at 1 so a column
        // with no rows or only empty cells still gets a positive size; cells of lengths 3 and 7
        // give 7.
        std::int32_t size = 1;
        for (std::size_t r = 1; r < sheet.rowCount(); ++r)
            size = std::max<std::int32_t>(size, static_cast<std::int32_t>(orvex::codepage::gbkLength(GridModel::displayText(sheet.cell(r, c)).toStdString())));
        fields.push_back({name.toStdString(), orvex::AdoType::adVarChar, size, true});
    }
    auto set = std::make_shared<orvex::Recordset>(fields);
    for (std::size_t r = 1; r < sheet.rowCount(); ++r) {
        std::vector<orvex::Variant> row;
        for (std::size_t c = 0; c < fields.size(); ++c) row.emplace_back(GridModel::displayText(sheet.cell(r, c)).toStdString());
        set->appendRow(std::move(row));
    }
    set->first();
    return set;
}

void writeFileAtomically(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    // A short write also counts as failure, and until commit succeeds the target file keeps its
    // old contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw DesignerProgramError("cannot write " + fileName.toStdString() + ": " + file.errorString().toStdString());
}

TfrDesignerForm* openDesignerProgram(const QStringList& arguments) {
    QString templateFile;
    std::vector<std::pair<QString, QString>> bindings;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A binding needs an '=' that is neither first nor last: "Detail=rows.csv" gives section
        // "Detail" and file "rows.csv", while "=rows.csv" or "Detail=" is refused.
        if (a == QLatin1String("--data") && i + 1 < arguments.size()) {
            const QString binding = arguments[++i];
            const int eq = binding.indexOf('=');
            if (eq <= 0 || eq == binding.size() - 1)
                throw DesignerProgramError("--data expects SECTION=FILE.csv, not " + binding.toStdString());
            bindings.emplace_back(binding.left(eq), binding.mid(eq + 1));
        } else if (!a.startsWith(QLatin1String("--")) && templateFile.isEmpty()) {
            templateFile = a;
        } else {
            // An unknown option, a trailing "--data" with no value, or a second file name is a
            // usage error.
            throw DesignerProgramError(kDesignerUsage);
        }
    }
    if (templateFile.isEmpty()) throw DesignerProgramError(kDesignerUsage);

    // The report stays in a unique_ptr until the designer exists, so any throw below deletes it.
    auto report = std::make_unique<TOvReport>();
    report->hide();
    QFile file(templateFile);
    // A missing file is not an error: the designer starts on an empty template that is saved under
    // this name.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) throw DesignerProgramError("cannot open " + templateFile.toStdString());
        // Judged by its size before it is read, as the report judges the bytes it is given.
        if (static_cast<std::size_t>(file.size()) > kMaxReptBytes) {
            const std::string message = ReptTooLarge().what();
            orvex::ui::uiService()->messageBox(kReptErrorCaption, message, orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
            throw DesignerProgramError(message);
        }
        const QByteArray bytes = file.readAll();
        orvex::MemoryStream stream;
        stream.write(bytes.data(), static_cast<std::size_t>(bytes.size()));
        stream.setPosition(0);
        if (!report->LoadFromStream(stream)) throw DesignerProgramError(kReptBrokenMessage);
    }
    for (const auto& [section, csv] : bindings) {
        TOvSecColumn* target = report->Sections().FindSection(section);
        if (!target) throw DesignerProgramError("the template has no section " + section.toStdString());
        target->SetRecordset(readCsvRecordset(csv));
    }
    const auto store = [templateFile](orvex::MemoryStream& stream) {
        const auto& bytes = stream.bytes();
        writeFileAtomically(templateFile, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<qsizetype>(bytes.size())));
    };
    report->_OnDesignSaveReport = [store](QObject*, orvex::MemoryStream& stream) { store(stream); };
    report->_OnCloseSaveReport = [store](QObject*, std::uint16_t state, orvex::MemoryStream* stream) {
        // The close-time save writes only when the state is 6 and a stream is given; other states
        // leave the file as it is.
        if (state == 6 && stream) store(*stream);
    };
    TOvReport* owned = report.get();
    auto* designer = new TfrDesignerForm(owned, templateFile);
    // The designer becomes the report's Qt parent and so takes ownership of it.
    report.release()->setParent(designer);
    owned->hide();
    return designer;
}
