// Shows a data grid with a layout and some rows, sorted by a title click, with a checked row, the
// empty row below the data and a multi-selection, and saves a picture of it for review.
#include <memory>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "client/grid/ovdbgrids.h"
#include "platform/recordset.h"

namespace {

const char* const kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<grid>
  <columns>
    <column><name>chk</name><label>选中</label><width>40</width><columntype>选中</columntype><datatype>布尔</datatype></column>
    <column><name>seq</name><label>序号</label><width>40</width><columntype>序号</columntype><align>右齐</align></column>
    <column><name>sm_opr_code</name><label>代码</label><width>80</width><datatype>字符串</datatype><length>10</length><canbesort>真</canbesort><field>sm_opr.code</field></column>
    <column><name>sm_opr_name</name><label>姓名</label><width>90</width><datatype>中文字符</datatype><length>20</length><field>sm_opr.name</field></column>
    <column><name>sm_opr_dept</name><label>部门</label><width>110</width><datatype>中文字符</datatype><length>20</length><field>sm_opr.dept</field></column>
    <column><name>sm_opr_salary</name><label>月薪</label><width>90</width><align>右齐</align><datatype>浮点</datatype><field>sm_opr.salary</field></column>
  </columns>
  <heads><head name="操作员"><columns><c>sm_opr_code</c><c>sm_opr_name</c></columns></head></heads>
  <queryview><sqlstring>SELECT $Columns FROM sm_opr$Wherestr$Orderby</sqlstring></queryview>
  <useemptyrow>真</useemptyrow>
</grid>)";

orvex::Variant rows() {
    auto set = std::make_shared<orvex::Recordset>(std::vector<orvex::FieldDef>{
        {"sm_opr_code", orvex::AdoType::adVarChar, 10}, {"sm_opr_name", orvex::AdoType::adVarChar, 20},
        {"sm_opr_dept", orvex::AdoType::adVarChar, 20}, {"sm_opr_salary", orvex::AdoType::adDouble}});
    const char* names[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄勇", "周杰", "吴霞", "徐明", "孙丽"};
    const char* depts[] = {"财务部", "人事部", "信息中心", "销售部"};
    for (int i = 0; i < 12; ++i)
        set->appendRow({orvex::Variant("A" + std::to_string(1000 + (i * 7) % 12)), orvex::Variant(names[i]),
                        orvex::Variant(depts[i % 4]), orvex::Variant(4200.0 + 375.5 * ((i * 5) % 12))});
    set->first();
    return orvex::Variant(set);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("grid-demo.png");

    QWidget form;
    form.setObjectName(QStringLiteral("frm_grid_demo"));
    form.setWindowTitle(QStringLiteral("数据表格"));
    form.resize(560, 420);
    auto* layout = new QVBoxLayout(&form);
    auto* state = new QLabel(&form);
    auto* grid = new TOVDBGrids(&form);
    grid->setObjectName(QStringLiteral("grd_sm_opr"));
    layout->addWidget(grid);
    layout->addWidget(state);

    const QByteArray xml(kLayout);
    grid->LoadLayout(orvex::Variant(orvex::ByteArray(xml.begin(), xml.end())));
    grid->SetColumnParam(QStringLiteral("sm_opr_name"), orvex::Variant("王"));
    grid->setMultiSelect(true);
    grid->LoadRecords(rows());
    grid->horizontalHeader()->sectionClicked(2);  // sort by code, as a title click does
    grid->set_row(3);
    grid->SetFieldValue(QStringLiteral("chk"), orvex::Variant(true));
    grid->set_row(5);
    grid->selectionModel()->select(grid->model()->index(6, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    state->setText(QStringLiteral("排序: %1    记录: %2/%3    选中行: %4")
                       .arg(grid->GetSort())
                       .arg(grid->_row())
                       .arg(grid->_RowCount())
                       .arg(grid->SelectedCount()));

    form.show();
    form.activateWindow();
    grid->setFocus();
    QTimer::singleShot(800, [&] {
        QPixmap picture = form.screen()->grabWindow(form.winId());
        if (picture.isNull() || picture.width() < 10) picture = form.grab();
        picture.save(output);
        app.quit();
    });
    return app.exec();
}
