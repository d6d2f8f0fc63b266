// Whatever the bytes, the report engine answers with its error or a result, within bounded stack,
// memory and time: the bytes are parsed as a memo text and computed, and read as a template and
// prepared over a small data set (and over whatever virtual record counts the template names).

#include <cstdint>
#include <memory>
#include <string_view>

#include <QStringList>

#include "client/reports/report_engine.h"
#include "client/reports/report_expression.h"
#include "client/reports/rept_format.h"
#include "platform/recordset.h"
#include "platform/recordset_view.h"

namespace {

// Every name is 1, every field a text, every aggregate 2.
class FixedContext : public ExpressionContext {
public:
    ReportValue name(const ExprNode&) override { return ReportValue::ofNumber(1); }
    ReportValue field(const ExprNode&) override { return ReportValue::ofText(QStringLiteral("a")); }
    ReportValue aggregate(Aggregate, const ExprNode*) override { return ReportValue::ofNumber(2); }
};

const orvex::RecordsetView& people() {
    static const orvex::RecordsetView view = [] {
        orvex::Recordset rows({{"name", orvex::AdoType::adVarChar, 20}, {"amount", orvex::AdoType::adDouble, 0}});
        for (int i = 1; i <= 3; ++i) rows.appendRow({orvex::Variant("人员" + std::to_string(i)), orvex::Variant(double(i))});
        orvex::RecordsetView v(rows.fields());
        v.appendRowsFrom(rows, {{0, 0}, {1, 1}});
        v.first();
        return v;
    }();
    return view;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const MemoTemplate memo(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        FixedContext context;
        QString computed, shown;
        memo.evaluate(context, QStringLiteral("#,##0.00"), computed, shown);
    } catch (const ExpressionError&) {
    }
    try {
        const ReptContent content = readRept(bytes);
        ReportEnvironment environment;
        // The sections the system names have the data set; other names are virtual record counts
        // or missing.
        environment.findDataSet = [](const QString& name) -> const orvex::RecordsetView* {
            static const QStringList sections = {"MacSec", "MastSec", "DtlSec", "SubDtlSec", "CrsSec"};
            return sections.contains(name) ? &people() : nullptr;
        };
        environment.macroVariables = {{QStringLiteral("Year"), QStringLiteral("2026")}};
        ReportEngine().prepare(std::make_shared<const ReportDocument>(content.document), environment);
    } catch (const ReptFormatError&) {
    } catch (const ReportError&) {
    }
    return 0;
}
