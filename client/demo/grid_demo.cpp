// Shows a data grid of a few hundred rows with a two-level heading, money and rounded columns,
// converters, a highlighted column, the sum row and the empty row, and saves a picture of it.
#include <memory>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "client/grid/ovdbgrids.h"
#include "platform/recordset.h"

namespace {

// Nine columns: a tick column, a row number and seven data columns. The two heads put code to
// level under 操作员 and salary to rate under 薪酬, which gives the two-level heading. Level shows a
// label for 1, for 2 and for anything above 2, and is painted red above 2. Salary and bonus are
// money shown with 2 of 4 decimals. Rate is a float shown with 3 of 6 and averaged in the sum row.
// usesumrow turns the sum row on, and useemptyrow does the same for the blank row.
const char* const kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<grid>
  <columns>
    <column><name>chk</name><label>选中</label><width>40</width><columntype>选中</columntype><datatype>布尔</datatype></column>
    <column><name>seq</name><label>序号</label><width>44</width><columntype>序号</columntype><align>右齐</align></column>
    <column><name>sm_opr_code</name><canbealignment>真</canbealignment><canbesort>真</canbesort><canbesum>真</canbesum><canbedisplay>真</canbedisplay><label>代码</label><width>70</width><datatype>字符串</datatype><length>10</length><canbesort>真</canbesort><field>sm_opr.code</field><sumflag>字符</sumflag><sumstr>合计</sumstr></column>
    <column><name>sm_opr_name</name><canbealignment>真</canbealignment><canbesort>真</canbesort><canbesum>真</canbesum><canbedisplay>真</canbedisplay><label>姓名</label><width>70</width><datatype>中文字符</datatype><length>20</length><field>sm_opr.name</field></column>
    <column><name>sm_opr_dept</name><canbealignment>真</canbealignment><canbesort>真</canbesort><canbesum>真</canbesum><canbedisplay>真</canbedisplay><label>部门</label><width>80</width><datatype>中文字符</datatype><length>20</length><field>sm_opr.dept</field></column>
    <column><name>sm_opr_level</name><canbealignment>真</canbealignment><canbesort>真</canbesort><canbesum>真</canbesum><canbedisplay>真</canbedisplay><label>级别</label><width>60</width><align>居中</align><datatype>整形</datatype><field>sm_opr.level</field><sumflag>统计</sumflag>
      <displayconverts><item><express><c name="等于" value="1"/></express><display>初级</display></item>
        <item><express><c name="等于" value="2"/></express><display>中级</display></item>
        <item><express><c name="大于" value="2"/></express><display>高级</display></item></displayconverts>
      <colorconverts><item><express><c name="大于" value="2"/></express><color>clRed</color></item></colorconverts></column>
    <column><name>sm_opr_salary</name><canbealignment>真</canbealignment><canbesort>真</canbesort><canbesum>真</canbesum><canbedisplay>真</canbedisplay><label>月薪</label><width>100</width><align>右齐</align><datatype>货币</datatype><dispprecision>2</dispprecision><precision>4</precision><field>sm_opr.salary</field><sumflag>合计</sumflag></column>
    <column><name>sm_opr_bonus</name><canbealignment>真</canbealignment><canbesort>真</canbesort><canbesum>真</canbesum><canbedisplay>真</canbedisplay><label>奖金</label><width>90</width><align>右齐</align><datatype>货币</datatype><dispprecision>2</dispprecision><precision>4</precision><field>sm_opr.bonus</field><sumflag>合计</sumflag></column>
    <column><name>sm_opr_rate</name><canbealignment>真</canbealignment><canbesort>真</canbesort><canbesum>真</canbesum><canbedisplay>真</canbedisplay><label>比率</label><width>60</width><align>右齐</align><datatype>浮点</datatype><dispprecision>3</dispprecision><precision>6</precision><field>sm_opr.rate</field><sumflag>平均</sumflag></column>
  </columns>
  <heads><head name="操作员"><columns><c>sm_opr_code</c><c>sm_opr_name</c><c>sm_opr_dept</c><c>sm_opr_level</c></columns></head>
    <head name="薪酬"><columns><c>sm_opr_salary</c><c>sm_opr_bonus</c><c>sm_opr_rate</c></columns></head></heads>
  <queryview><sqlstring>SELECT $Columns FROM sm_opr$Wherestr$Orderby</sqlstring><usesumrow>真</usesumrow></queryview>
  <useemptyrow>真</useemptyrow>
</grid>)";

// Builds the recordset with field names equal to the column names and cycles the values by row
// index. Row i=1, for example, gets A1001, 王磊, level 1+7%4 = 4 (above 2, so red), salary
// 4200+1375.555×5 = 11077.775, bonus -350.25+97.125 = -253.125 and rate 0.0125+0.2855 = 0.298.
orvex::Variant rows(int count) {
    auto set = std::make_shared<orvex::Recordset>(std::vector<orvex::FieldDef>{
        {"sm_opr_code", orvex::AdoType::adVarChar, 10}, {"sm_opr_name", orvex::AdoType::adVarChar, 20},
        {"sm_opr_dept", orvex::AdoType::adVarChar, 20}, {"sm_opr_level", orvex::AdoType::adInteger},
        {"sm_opr_salary", orvex::AdoType::adDouble}, {"sm_opr_bonus", orvex::AdoType::adDouble},
        {"sm_opr_rate", orvex::AdoType::adDouble}});
    // The moduli used below (12, 14, 5) match these arrays' lengths, so every index stays in
    // range.
    const char* surnames[] = {"张", "王", "李", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙"};
    const char* given[] = {"伟", "芳", "娜", "洋", "静", "磊", "敏", "勇", "杰", "霞", "明", "丽", "强", "军"};
    const char* depts[] = {"财务部", "人事部", "信息中心", "销售部", "后勤部"};
    for (int i = 0; i < count; ++i)
        set->appendRow({orvex::Variant("A" + std::to_string(1000 + i)),
                        orvex::Variant(std::string(surnames[i % 12]) + given[(i * 5) % 14]),
                        orvex::Variant(depts[i % 5]), orvex::Variant(1 + (i * 7) % 4),
                        orvex::Variant(4200.0 + 1375.555 * ((i * 5) % 12)), orvex::Variant(-350.25 + 97.125 * (i % 9)),
                        orvex::Variant(0.0125 * (i % 40) + 0.2855)});
    // Puts the cursor back on the first row before the set is handed to the grid.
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
    form.resize(720, 440);
    auto* layout = new QVBoxLayout(&form);
    auto* state = new QLabel(&form);
    auto* grid = new TOVDBGrids(&form);
    grid->setObjectName(QStringLiteral("grd_sm_opr"));
    layout->addWidget(grid);
    layout->addWidget(state);

    const QByteArray xml(kLayout);
    // The money sign is set before the layout and the rows are loaded.
    grid->_MoneyIndicate = QStringLiteral("¥");
    grid->LoadLayout(orvex::Variant(orvex::ByteArray(xml.begin(), xml.end())));
    grid->setMultiSelect(true);
    // "short": a few rows, so that the filler shows between them and the bottom rows; "empty": no
    // rows, only the one blank row above the filler.
    const QString size = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // The second argument is read both as this size and, below, as the mode, so short or empty can
    // never be combined with menu or dialog.
    const bool few = size == QLatin1String("short"), none = size == QLatin1String("empty");
    // 300 rows by default, 8 for short and none for empty.
    grid->LoadRecords(rows(none ? 0 : few ? 8 : 300));
    if (!none) {
        // Ticks the chk column of row 3; this is skipped when there are no rows.
        grid->set_row(3);
        grid->SetFieldValue(QStringLiteral("chk"), orvex::Variant(true));
    }
    grid->SetHighlightedColumn(4);
    // Shows the current row and the row count, e.g. 3/300 in the default run after set_row(3).
    state->setText(QStringLiteral("记录: %1/%2    合计行与空行在表格底部").arg(grid->_row()).arg(grid->_RowCount()));

    form.show();
    form.activateWindow();
    grid->setFocus();
    // "menu": the column menu open over a title; "dialog": the column display dialog.
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Grabs from the screen. It takes the whole screen (window id 0) when a menu or dialog outside
    // the form must show, and otherwise the form's own window. When the screen gives nothing
    // usable (null, or under 10 px wide), the form renders itself instead.
    auto save = [&](bool wholeScreen) {
        QPixmap picture = form.screen()->grabWindow(wholeScreen ? 0 : form.winId());
        if (picture.isNull() || picture.width() < 10) picture = form.grab();
        picture.save(output);
    };
    // Waits 800 ms so the form is shown and painted before any picture is taken.
    QTimer::singleShot(800, [&] {
        if (mode == QLatin1String("menu")) {
            QHeaderView* header = grid->horizontalHeader();
            // A point 20 px into section 6 and 6 px above the header's bottom edge, inside its
            // lower row of titles.
            const QPoint at(header->sectionViewportPosition(6) + 20, header->height() - 6);
            QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::RightButton,
                              Qt::RightButton, {});
            // The right-button press is delivered to the header's viewport, and the column menu is
            // then popped up explicitly at the same global point.
            QApplication::sendEvent(header->viewport(), &press);
            grid->ColumnMenu()->popup(header->viewport()->mapToGlobal(at));
            QTimer::singleShot(500, [&] {
                save(true);
                app.quit();
            });
        } else if (mode == QLatin1String("dialog")) {
            // The timer is armed before ShowColumnDialog, so the picture and the close still
            // happen if that call waits in a modal loop; the active modal widget is closed before
            // quitting.
            QTimer::singleShot(500, [&] {
                save(true);
                if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
                app.quit();
            });
            grid->ShowColumnDialog();
        } else {
            // Default mode: only the form's window is saved, then the application quits.
            save(false);
            app.quit();
        }
    });
    // Runs until one of the timer branches calls quit.
    return app.exec();
}
