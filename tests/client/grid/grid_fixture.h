#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QString>

#include "client/grid/ovdbgrids.h"
#include "platform/recordset.h"
#include "platform/variant.h"

// Small helpers for the grid's tests: layout bytes from a fixture file or from a few lines of XML,
// record sets as a server returns them, and counters for the grid's events.
namespace grid_test {

inline orvex::Variant fileBytes(const std::string& name) {
    std::ifstream in(std::string(ORVEX_GRID_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return orvex::Variant(orvex::ByteArray(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

inline orvex::Variant bytes(const QString& xml) {
    const QByteArray utf8 = xml.toUtf8();
    return orvex::Variant(orvex::ByteArray(utf8.begin(), utf8.end()));
}

inline QString savedText(TDBGridEh& grid) {
    orvex::Variant out;
    grid.SaveLayout(out);
    return QString::fromUtf8(reinterpret_cast<const char*>(out.bytes().data()), static_cast<qsizetype>(out.bytes().size()));
}

// A layout of the columns given as XML fragments, with a template.
inline orvex::Variant layout(const QStringList& columns, const QString& sql = {}, const QString& extra = {}) {
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><grid><columns>";
    for (const QString& c : columns) xml += "<column>" + c + "</column>";
    xml += "</columns><queryview><sqlstring>" + sql.toHtmlEscaped() + "</sqlstring></queryview>" + extra + "</grid>";
    return bytes(xml);
}

// Rows (code integer, name text, amount float) as the server would return them; an extra field
// "other" no column names.
inline orvex::Variant people(const std::vector<std::tuple<int, std::string, double>>& rows) {
    auto set = std::make_shared<orvex::Recordset>(std::vector<orvex::FieldDef>{
        {"CODE", orvex::AdoType::adInteger}, {"name", orvex::AdoType::adVarChar, 50},
        {"amount", orvex::AdoType::adDouble}, {"other", orvex::AdoType::adVarChar, 10}});
    for (const auto& [code, name, amount] : rows)
        set->appendRow({orvex::Variant(code), orvex::Variant(name), orvex::Variant(amount), orvex::Variant("x")});
    set->first();
    return orvex::Variant(set);
}

// The layout these people go into: code, name, amount and a boolean check column.
inline orvex::Variant peopleLayout(const QString& extra = {}) {
    return layout({"<name>code</name><label>代码</label><datatype>整形</datatype><field>p.code</field>",
                   "<name>name</name><label>姓名</label><datatype>字符串</datatype><length>20</length><field>p.name</field>",
                   "<name>amount</name><label>金额</label><datatype>浮点</datatype><field>p.amount</field>",
                   "<name>chk</name><label>选</label><datatype>布尔</datatype><columntype>选中</columntype>"},
                  "SELECT $Columns FROM p$Wherestr$Orderby", extra);
}

// Codes of the grid's rows in view order.
inline std::vector<int> codes(TDBGridEh& grid) {
    std::vector<int> out;
    orvex::Variant node;
    grid.GetDataNode(node);
    auto set = node.recordset();
    for (std::size_t row = 0; row < set->recordCount(); ++row) out.push_back(set->cell(row, 0).toInt32());
    return out;
}

inline int currentCode(TDBGridEh& grid) {
    orvex::Variant v;
    grid.GetFieldValue("code", v);
    return v.isEmpty() ? -1 : v.toInt32();
}

}  // namespace grid_test
