#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QFile>
#include <QString>

#include "client/reports/report_engine.h"
#include "client/reports/rept_source.h"
#include "platform/recordset.h"
#include "platform/recordset_view.h"

// Small record sets and templates for the report tests: a record set from field definitions and
// rows, a template from its source text, and a preparation over named sections in one line.
namespace report_test {

inline std::shared_ptr<orvex::Recordset> recordset(std::vector<orvex::FieldDef> fields,
                                                   std::vector<std::vector<orvex::Variant>> rows) {
    auto set = std::make_shared<orvex::Recordset>(std::move(fields));
    for (auto& row : rows) set->appendRow(std::move(row));
    set->first();
    return set;
}

inline orvex::RecordsetView viewOf(const orvex::Recordset& rows) {
    orvex::RecordsetView view(rows.fields());
    std::vector<std::pair<std::size_t, std::size_t>> mapping;
    for (std::size_t i = 0; i < rows.fieldCount(); ++i) mapping.emplace_back(i, i);
    view.appendRowsFrom(rows, mapping);
    view.first();
    return view;
}

// People with a department and an amount: row i has name "人员i", dept "部门(i/10)", amount i.
inline std::shared_ptr<orvex::Recordset> people(int count) {
    std::vector<std::vector<orvex::Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({orvex::Variant("人员" + std::to_string(i)), orvex::Variant("部门" + std::to_string((i - 1) / 10)),
                        orvex::Variant(static_cast<double>(i))});
    return recordset({{"name", orvex::AdoType::adVarChar, 20}, {"dept", orvex::AdoType::adVarChar, 20},
                      {"amount", orvex::AdoType::adDouble, 0}},
                     std::move(rows));
}

inline std::shared_ptr<const ReportDocument> document(const QString& source) {
    return std::make_shared<const ReportDocument>(parseReptSource(source).document);
}

struct Prepared {
    std::map<QString, orvex::RecordsetView> sections;
    ReportEnvironment environment;
    PreparedReport report;

    PreparedReport& run(const QString& source) {
        environment.findDataSet = [this](const QString& name) -> const orvex::RecordsetView* {
            const auto it = sections.find(name);
            return it == sections.end() ? nullptr : &it->second;
        };
        report = ReportEngine().prepare(document(source), environment);
        return report;
    }
};

// The shown texts of the objects a memo placed, over all pages in order.
inline QStringList textsOf(const PreparedReport& report, const QString& memoName) {
    QStringList texts;
    for (const PreparedPage& page : report.pages)
        for (const PreparedObject* object : page.byName(memoName)) texts << object->text;
    return texts;
}

}  // namespace report_test

namespace report_test {

// A template kept among the fuzzer's regression inputs, in source form.
inline QString regressionSource(const char* name) {
    QFile file(QStringLiteral(ORVEX_REPT_REGRESSIONS "/%1.rept.txt").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace report_test
