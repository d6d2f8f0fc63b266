// What every part of every window of the pattern does, run over each part of each window class the
// program registers (a plain maintenance window has one part; the dossier window two, the files
// the detail of the dossiers), on SQLite in this process and on PostgreSQL through orvex-host:
// the button states follow the selection and, after an insert, the current-row mark wherever a
// press puts it, adding keeps the dialog open and appends the new row, a fixed value cannot be
// changed, an emptied edit is stored empty, the delete loop stops at the first failure, one Delete keystroke
// deletes one row however its events fall around the question, moving swaps the stored order, the
// query dialog opens empty and a cancel leaves the grid, a typed "\" in a query is a character like
// any other (whether the column searches for what contains, begins or ends with the value),
// printing nothing asks for no template, F1 opens the window's help page, and the declaration's
// edits and query fields are columns of the grid's layout and of the table.
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <utility>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>

#include "client/controls/ovbuttons.h"
#include "client/forms/application.h"
#include "client/controls/ovcombobox.h"
#include "client/windows/declaration_check.h"
#include "schema/fixed_lists.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

struct Case {
    QString className;
    int part;  // 0: the window's main part
    Backend backend;
};

std::vector<Case> cases() {
    RegisterProgramWindows();
    RegisterTestWindows();
    std::vector<Case> all;
    for (const QString& name : MaintenanceWindowClasses())
        for (int part = 0; part < MaintenanceWindowParts(name); ++part)
            for (Backend backend : {Backend::SQLite, Backend::PostgresThroughHost}) all.push_back({name, part, backend});
    return all;
}

// The window's class, and the part's number after it where the window has several.
std::string partName(const Case& c) {
    return c.className.toStdString() + (MaintenanceWindowParts(c.className) > 1 ? "_part" + std::to_string(c.part) : "");
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << partName(c) << (c.backend == Backend::SQLite ? " on SQLite" : " on PostgreSQL through orvex-host");
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return partName(info.param) + (info.param.backend == Backend::SQLite ? "_SQLite" : "_PostgresHost");
}

// A value each kind of edit takes, distinct per n, within the edit's length.
Variant sample(const EditDeclaration& edit, int n) {
    switch (edit.kind) {
        case EditKind::Date: return Variant(std::string("2001-02-0") + std::to_string(1 + n % 9));
        case EditKind::Integer: return Variant(std::int32_t(7 + n));
        case EditKind::Money: return Variant(orvex::Currency{(1234567 + n) * 100});
        case EditKind::Memory: return Variant(std::string(n % 2 ? "甲" : "乙"));
        case EditKind::Plain:
        case EditKind::Glossary: break;
    }
    std::string text = "w" + std::to_string(n) + edit.column;
    if (edit.maxLength > 0 && static_cast<int>(text.size()) > edit.maxLength) text.resize(static_cast<std::size_t>(edit.maxLength));
    return Variant(text);
}

// How a LIKE condition of a layout compares its column with the typed value, read from the
// condition's pattern: '%$Columnparam%' contains it, '$Columnparam%' begins with it,
// '%$Columnparam' ends with it, '$Columnparam' is it.
enum class LikeMatch { Contains, Prefix, Suffix, Whole };

LikeMatch likeMatchOf(const QString& condition) {
    const bool anyBefore = condition.contains(QStringLiteral("'%$Columnparam"), Qt::CaseInsensitive);
    const bool anyAfter = condition.contains(QStringLiteral("$Columnparam%'"), Qt::CaseInsensitive);
    if (anyBefore && anyAfter) return LikeMatch::Contains;
    if (anyAfter) return LikeMatch::Prefix;
    if (anyBefore) return LikeMatch::Suffix;
    return LikeMatch::Whole;
}

bool likeMatches(LikeMatch match, const std::string& value, const std::string& typed) {
    switch (match) {
        case LikeMatch::Contains: return value.find(typed) != std::string::npos;
        case LikeMatch::Prefix: return value.rfind(typed, 0) == 0;
        case LikeMatch::Suffix:
            return value.size() >= typed.size() && value.compare(value.size() - typed.size(), typed.size(), typed) == 0;
        case LikeMatch::Whole: break;
    }
    return value == typed;
}

std::vector<std::string> columnNames(const std::vector<EditDeclaration>& columns) {
    std::vector<std::string> names;
    for (const auto& column : columns) names.push_back(column.column);
    return names;
}

class Conformance : public WindowTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam().backend)) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        // The product's fixed lists, as every installation has them: a closed list is tried closed.
        orvex::ado::Connection connection(database());
        connection.open();
        orvex::schema::installFixedLists(connection);
        openCase();
    }
    // Opens the window with the call parameters and turns to the case's part; a detail part
    // gets a master row of its own, picked, so that its rows are shown and added under it.
    void openCase(const Variant& call = Variant()) {
        ASSERT_NE(openWindow(GetParam().className, call), nullptr) << (shown().empty() ? "" : shown().back().text);
        ASSERT_LT(static_cast<std::size_t>(GetParam().part), partsWindow()->Parts().size());
        TablePart* master = partsWindow()->Part(GetParam().part).Master();
        if (master) {
            selectPart(0);
            ASSERT_EQ(&part(), master) << "a detail part's master is the window's main part";
            // A case that opens the window again finds the master row it added before.
            if (dataRows() == 0) addRows(1, 90);
            clickRow(dataRows() - 1);
            ASSERT_NE(master->CurRid(), 0);
        }
        selectPart(static_cast<std::size_t>(GetParam().part));
    }

    const WindowDeclaration& declaration() const { return part().Declaration(); }
    std::string table() const { return declaration().table; }
    // The edits of the part's add/edit dialog, as it declares them.
    std::vector<EditDeclaration> edits() const {
        std::vector<EditDeclaration> all;
        for (auto& edit : part().Dialog()->Edits()) all.push_back(edit.declaration());
        return all;
    }
    // The first edit that may be left empty and takes plain text.
    std::optional<EditDeclaration> optionalPlainEdit() const {
        for (const auto& edit : edits())
            if (!edit.required && edit.kind == EditKind::Plain) return edit;
        return std::nullopt;
    }
    // The part's buttons by their roles.
    QPushButton* insertButton() const { return button(declaration().names.insert.c_str()); }
    QPushButton* updateButton() const { return button(declaration().names.update.c_str()); }
    QPushButton* deleteButton() const { return button(declaration().names.remove.c_str()); }
    QWidget* printControl() const { return part().Control(declaration().names.print); }
    // Fills every edit of the dialog with the n-th sample, except those that are disabled; a
    // closed list's edit with one of its listed values, a reference column's with the key of a
    // row it names.
    void fill(TMaintenanceDialog* dialog, int n) {
        for (auto& edit : dialog->Edits()) {
            if (!edit.enabled()) continue;
            auto* memory = qobject_cast<TOvMemoryEdit*>(edit.control());
            const auto reference = referenceKeys_.find(edit.declaration().column);
            if (reference != referenceKeys_.end())
                edit.setValue(reference->second);
            else if (memory && !memory->_CanNew() && memory->count() > 0)
                edit.setValue(Variant(memory->itemText(n % memory->count()).toStdString()));
            else
                edit.setValue(sample(edit.declaration(), n));
        }
    }
    // Fills the dialog with the n-th sample and confirms it; a reference column found by the
    // refusal is filled again and the row confirmed once more. The count of messages told before
    // the last confirmation.
    std::size_t confirm(TMaintenanceDialog* dialog, int n) {
        fill(dialog, n);
        std::size_t told = shown().size();
        dialog->OkButton()->click();
        if (shown().size() > told && learnReference(dialog, shown().back().text)) {
            fill(dialog, n);
            told = shown().size();
            dialog->OkButton()->click();
        }
        return told;
    }
    // A refusal that names a field of the dialog whose value names no row of another table
    // ("[<表>]的[<字段>]字段的值[8]：按照主键进行[<表>(<table>)]的记录定位时，…"): the field is a
    // reference column, and from now on it is filled with the key of a row that table has.
    // Whether the refusal was one.
    bool learnReference(TMaintenanceDialog* dialog, const std::string& refusal) {
        static const std::regex kReference(R"(的\[([^\]]+)\]字段的值\[[^\]]*\]：按照主键进行\[[^\]]*\(([A-Za-z_][A-Za-z0-9_]*)\)\])");
        std::smatch found;
        if (!std::regex_search(refusal, found, kReference)) return false;
        for (auto& edit : dialog->Edits()) {
            if (edit.declaration().label != found[1].str() || referenceKeys_.contains(edit.declaration().column)) continue;
            const auto named = rows("select min(rid) as rid from " + found[2].str());
            if (named->recordCount() == 0 || named->value("rid").isNull()) return false;
            referenceKeys_[edit.declaration().column] = Variant(named->value("rid").toInt32());
            return true;
        }
        return false;
    }
    // Adds rows through the window's own dialog; returns their rids. A window that adds no rows
    // gets them stored as someone else would store them, within its row scope, and reloads.
    std::vector<std::int32_t> addRows(int count, int first = 1) {
        if (!insertButton()) return storeRows(count, first);
        std::vector<std::int32_t> rids;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            for (int n = first; n < first + count; ++n) {
                const std::size_t told = confirm(dialog, n);
                // A refused insert fails the case with the reason the window told.
                if (shown().size() > told) {
                    ADD_FAILURE() << "the window refused to add row " << n << ": " << shown().back().text;
                    break;
                }
                rids.push_back(part().NewRid());
            }
            dialog->CancelButton()->click();
        });
        insertButton()->click();
        return rids;
    }
    std::vector<std::int32_t> storeRows(int count, int first) {
        std::vector<std::int32_t> rids;
        for (int n = first; n < first + count; ++n) {
            const std::string name = "w" + std::to_string(n) + table();
            std::string columns = "orderno,name", values = ":orderno,:name";
            orvex::ado::Parameters parameters = {{"orderno", Variant(std::int32_t(1000 + n))}, {"name", Variant(name)}};
            auto add = [&](const std::string& column, const Variant& value) {
                columns += "," + column;
                values += ",:" + column;
                parameters.push_back({column, value});
            };
            for (const auto& [column, value] : declaration().rowScope) add(column, Variant(value));
            for (const auto& edit : edits()) add(edit.column, sample(edit, n));
            run("insert into " + table() + "(" + columns + ") values(" + values + ")", parameters);
            rids.push_back(rows("select rid from " + table() + " where name = :name", {{"name", Variant(name)}})->value("rid").toInt32());
        }
        grid()->ClearColumnParams();
        part().Reload();
        return rids;
    }
    // The first plain query field whose grid column compares by LIKE, with the way it matches.
    const EditDeclaration* likeQueryField(LikeMatch& match) const {
        for (const auto& field : declaration().queryFields) {
            if (field.kind != EditKind::Plain) continue;
            for (const auto& column : grid()->Columns())
                if (column->FieldName.toStdString() == declaration().field(field.column) &&
                    column->QueryWhere.contains(QStringLiteral("like"), Qt::CaseInsensitive)) {
                    match = likeMatchOf(column->QueryWhere);
                    return &field;
                }
        }
        return nullptr;
    }
    // Values with "\", "%" and quotes stored in the part's first LIKE query column; each typed
    // value with a "\" finds the rows its column's match finds, the "\" escaping nothing.
    void checkBackslashQueries() {
        if (!button("btn_query")) GTEST_SKIP() << "the window does not query";
        LikeMatch match = LikeMatch::Contains;
        const EditDeclaration* field = likeQueryField(match);
        if (!field) GTEST_SKIP() << "no query field compares by LIKE";
        const std::string column = field->column;
        const std::vector<std::string> values = {"o'k\\x", "o'k%x", "ab", "a\\b", "x\\"};
        const std::vector<std::int32_t> rids = addRows(static_cast<int>(values.size()), 13);
        ASSERT_EQ(rids.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            run("update " + table() + " set " + column + " = :value where rid = :rid",
                {{"value", Variant(values[i])}, {"rid", Variant(rids[i])}});
        for (const std::string typed : {"o'k\\", "a\\b", "\\"}) {
            SCOPED_TRACE(typed);
            std::set<std::string> expected;
            for (const std::string& value : values)
                if (likeMatches(match, value, typed)) expected.insert(value);
            whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
                for (auto& edit : dialog->Edits())
                    if (edit.declaration().column == column) edit.setValue(Variant(typed));
                dialog->OkButton()->click();
            });
            button("btn_query")->click();
            std::set<std::string> found;
            for (int row = 0; row < dataRows(); ++row) found.insert(gridValue(row, column).toText());
            EXPECT_EQ(found, expected);
            if (typed == "a\\b") shootIfAsked(*partsWindow(), caseName({GetParam(), 0}) + "_backslash_query");
        }
    }
    std::size_t storedRows() { return rows("select rid from " + table())->recordCount(); }
    // The rows in the grid are those a reload reads: the window's row scope, when it has one, and
    // a detail part's master row's.
    std::size_t storedRowsInScope() {
        std::string where;
        for (const auto& [column, value] : declaration().rowScope)
            where += (where.empty() ? " where " : " and ") + column + " = '" + value + "'";
        if (TablePart* master = part().Master())
            where += (where.empty() ? " where " : " and ") + declaration().masterColumn + " = " +
                     std::to_string(master->CurRid());
        return rows("select rid from " + table() + where)->recordCount();
    }
    // The add/edit dialog's caption for the button's caption: the part's fixed caption, or the
    // button's with the bracketed entity caption where the window has one.
    std::string dialogCaption(const std::string& button, const std::string& fixed) const {
        if (!fixed.empty()) return fixed;
        const std::string& entity = declaration().entityCaption;
        return entity.empty() ? button : button + "[" + entity + "]";
    }
    bool mainPart() const { return GetParam().part == 0; }

    // The reference columns met so far, with the key each is filled with.
    std::map<std::string, Variant> referenceKeys_;
};

TEST_P(Conformance, ButtonStatesFollowTheSelection) {
    if (!declaration().loadsOnShow) GTEST_SKIP() << "the window's rows wait for the operator's choice";
    const std::size_t stored = storedRowsInScope();
    ASSERT_EQ(static_cast<std::size_t>(dataRows()), stored) << "the grid shows the table's rows";
    addRows(2);
    struct State {
        const char* what;
        int row;  // -1: the empty row
    };
    // The drop-down buttons carry their titles.
    if (auto* print = qobject_cast<TOvDropButton*>(printControl())) {
        EXPECT_EQ(print->Title(), QStringLiteral("打印"));
    }
    if (auto* excel = partsWindow()->findChild<TOvDropButton*>(QStringLiteral("btn_Excel"))) {
        EXPECT_EQ(excel->Title(), QStringLiteral("Excel"));
    }
    for (const State state : {State{"empty row", -1}, State{"first row", 0}, State{"last row", dataRows() - 1}}) {
        SCOPED_TRACE(state.what);
        clickRow(state.row < 0 ? dataRows() : state.row);
        const bool data = state.row >= 0;
        EXPECT_EQ(grid()->_RowIsEmpty(), !data);
        EXPECT_EQ(part().CurRid() != 0, data);
        if (insertButton()) {
            EXPECT_TRUE(insertButton()->isEnabled());
        }
        if (updateButton()) {
            EXPECT_EQ(updateButton()->isEnabled(), data);
        }
        if (deleteButton()) {
            EXPECT_EQ(deleteButton()->isEnabled(), data);
        }
        if (printControl()) {
            EXPECT_EQ(printControl()->isEnabled(), data);
        }
        for (const std::string& name : declaration().names.rowButtons) {
            EXPECT_EQ(button(name.c_str())->isEnabled(), data) << name;
        }
        if (button("btn_up")) {
            EXPECT_EQ(button("btn_up")->isEnabled(), data && state.row > 0);
        }
        if (button("btn_down")) {
            EXPECT_EQ(button("btn_down")->isEnabled(), data && state.row < dataRows() - 1);
        }
        if (button("btn_query")) {
            EXPECT_TRUE(button("btn_query")->isEnabled());
        }
        EXPECT_TRUE(button("btn_exit")->isEnabled());
    }
}

// After 增加 the empty row is current. Any press in the grid then leaves it, the current-row mark
// going to the record added last: 修改, 删除 and 打印 stand where the mark stands, whatever moved it.
TEST_P(Conformance, TheRowButtonsFollowTheCurrentRowMarkAfterAnInsert) {
    if (!insertButton() || !declaration().loadsOnShow) GTEST_SKIP() << "the window does not add rows as it opens";
    const auto below = [this] {
        // The white below the rows, above the empty row at the bottom edge.
        QWidget* viewport = grid()->viewport();
        const QPoint point(viewport->width() / 2, viewport->height() - 4);
        EXPECT_FALSE(grid()->indexAt(point).isValid()) << "no row reaches the bottom of the grid";
        return point;
    };
    const struct {
        const char* what;
        std::function<void()> press;
    } presses[] = {
        {"a click below the rows", [&] { QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, below()); }},
        {"a double click below the rows", [&] { QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, below()); }},
        {"a right click below the rows", [&] { QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, below()); }},
        {"a click on a column title", [&] {
             QHeaderView* titles = grid()->horizontalHeader();
             int column = 0;
             while (column < titles->count() && titles->isSectionHidden(column)) ++column;
             QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                               QPoint(titles->sectionViewportPosition(column) + 4, titles->height() / 2));
         }},
    };
    int n = 0;
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        const std::vector<std::int32_t> added = addRows(1, 40 + ++n);
        ASSERT_EQ(added.size(), 1u);
        ASSERT_EQ(grid()->MarkedRow(), dataRows()) << "the empty row is current after 增加";
        press.press();
        QApplication::processEvents();
        const int marked = grid()->MarkedRow();
        ASSERT_TRUE(marked >= 0 && marked < dataRows()) << "the mark left the empty row for a record: " << marked;
        EXPECT_EQ(gridValue(marked, "rid").toInt32(), added.front()) << "the mark stands on the row added";
        EXPECT_EQ(part().CurRid(), added.front());
        if (updateButton()) {
            EXPECT_TRUE(updateButton()->isEnabled());
        }
        if (deleteButton()) {
            EXPECT_TRUE(deleteButton()->isEnabled());
        }
        if (printControl()) {
            EXPECT_TRUE(printControl()->isEnabled());
        }
        for (const std::string& name : declaration().names.rowButtons) {
            EXPECT_TRUE(button(name.c_str())->isEnabled()) << name;
        }
        // Back on the empty row for the next press, as a click on it leaves the grid.
        clickRow(dataRows());
    }
}

TEST_P(Conformance, InsertKeepsTheDialogOpenAndAppendsTheRowAsTheServerReadsIt) {
    if (!insertButton()) GTEST_SKIP() << "the window does not add rows";
    const int before = dataRows();
    bool checked = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), dialogCaption("增加", declaration().insertDialogCaption));
        confirm(dialog, 1);
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open for the next row";
        for (auto& edit : dialog->Edits()) {
            EXPECT_TRUE(edit.value().isEmpty()) << edit.declaration().column;
        }
        EXPECT_EQ(dataRows(), before + 1);
        EXPECT_NE(part().NewRid(), 0);
        EXPECT_EQ(gridValue(before, "rid").toInt32(), part().NewRid()) << "appended at the end";
        const auto stored = rows("select * from " + table() + " where rid = :rid", {{"rid", Variant(part().NewRid())}});
        EXPECT_EQ(stored->recordCount(), 1u);
        if (TablePart* master = part().Master()) {
            EXPECT_EQ(stored->value(declaration().masterColumn).toInt32(), master->CurRid()) << "filed under the master row";
        }
        for (const auto& edit : edits()) {
            if (edit.kind == EditKind::Plain) {
                EXPECT_EQ(gridValue(before, edit.column).toText(), sample(edit, 1).toText()) << edit.column;
            }
        }
        dialog->CancelButton()->click();
        checked = true;
    });
    insertButton()->click();
    EXPECT_TRUE(checked);
    if (!mainPart()) return;
    Variant result;
    partsWindow()->GetResultParamstr(result);
    TOvParameters bag;
    bag.SetData(result);
    EXPECT_EQ(bag.GetParam("newrid").toInt32(), part().NewRid());
}

TEST_P(Conformance, AMissingRequiredValueIsRefusedBeforeAnyCall) {
    std::optional<EditDeclaration> required;
    for (const auto& edit : edits())
        if (edit.required) required = edit;
    if (!required) GTEST_SKIP() << "no required edit";
    // A window that only edits rows checks the same way before its update.
    const bool adding = insertButton() != nullptr;
    if (!adding && !(updateButton() && declaration().loadsOnShow)) GTEST_SKIP() << "the window does not edit rows";
    std::int32_t rid = 0;
    if (!adding) {
        rid = addRows(1, 3).at(0);
        clickRow(dataRows() - 1);
    }
    auto storedValue = [&] {
        return rows("select " + required->column + " from " + table() + " where rid = " + std::to_string(rid))->value(0).toText();
    };
    const std::string before = adding ? std::string() : storedValue();
    const std::size_t stored = storedRows();
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        if (adding) fill(dialog, 3);
        for (auto& edit : dialog->Edits())
            if (edit.declaration().column == required->column) edit.clear();
        dialog->OkButton()->click();
        EXPECT_TRUE(dialog->isVisible());
        dialog->CancelButton()->click();
    });
    (adding ? insertButton() : updateButton())->click();
    EXPECT_EQ(storedRows(), stored);
    if (!adding) {
        EXPECT_EQ(storedValue(), before);
    }
    const auto texts = shownTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), required->label + "：不允许为空！"), texts.end());
}

TEST_P(Conformance, AValueFixedByTheCallerCannotBeChangedAndSurvivesAnInsert) {
    if (!optionalPlainEdit()) GTEST_SKIP() << "no optional plain edit";
    if (!insertButton()) GTEST_SKIP() << "the window does not add rows";
    // The declaration goes with the window opened first.
    const std::optional<EditDeclaration> fixed = optionalPlainEdit();
    TOvParameters call;
    call.SetParam(fixed->column, Variant(std::string("fixed")));
    openCase(call.GetData());
    const int before = dataRows();
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        DeclaredEdit* edit = dialog->Edit(fixed->column);
        EXPECT_FALSE(edit->enabled());
        EXPECT_EQ(edit->value().toText(), "fixed");
        confirm(dialog, 4);
        EXPECT_EQ(edit->value().toText(), "fixed") << "kept after the insert's clearing";
        dialog->CancelButton()->click();
    });
    insertButton()->click();
    ASSERT_EQ(dataRows(), before + 1);
    EXPECT_EQ(gridValue(before, fixed->column).toText(), "fixed");
}

TEST_P(Conformance, AValueFixedByTheCallerIsKeptByAnUpdate) {
    if (!optionalPlainEdit() || !updateButton() || !declaration().loadsOnShow) GTEST_SKIP() << "no optional plain edit";
    const std::optional<EditDeclaration> fixed = optionalPlainEdit();
    TOvParameters call;
    call.SetParam(fixed->column, Variant(std::string("fixed")));
    openCase(call.GetData());
    const std::int32_t rid = addRows(1, 4).at(0);
    clickRow(dataRows() - 1);
    ASSERT_EQ(part().CurRid(), rid);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        DeclaredEdit* edit = dialog->Edit(fixed->column);
        EXPECT_FALSE(edit->enabled());
        EXPECT_EQ(edit->value().toText(), "fixed") << "not replaced by the selected row's value";
        dialog->OkButton()->click();
    });
    updateButton()->click();
    const auto stored = rows("select " + fixed->column + " from " + table() + " where rid = " + std::to_string(rid));
    EXPECT_EQ(stored->value(0).toText(), "fixed");
    EXPECT_EQ(gridValue(dataRows() - 1, fixed->column).toText(), "fixed");
}

TEST_P(Conformance, AnEmptiedEditIsStoredEmpty) {
    const std::optional<EditDeclaration> optional = optionalPlainEdit();
    if (!optional || !updateButton()) GTEST_SKIP() << "no optional plain edit";
    const std::int32_t rid = addRows(1, 5).at(0);
    clickRow(dataRows() - 1);
    ASSERT_EQ(part().CurRid(), rid);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(),
                  dialogCaption(declaration().updateCaption, declaration().updateDialogCaption));
        EXPECT_EQ(dialog->Edit(optional->column)->value().toText(), sample(*optional, 5).toText()) << "shows the row";
        dialog->Edit(optional->column)->clear();
        dialog->OkButton()->click();
        EXPECT_FALSE(dialog->isVisible()) << "an update closes the dialog";
    });
    updateButton()->click();
    const auto stored = rows("select " + optional->column + " from " + table() + " where rid = :rid", {{"rid", Variant(rid)}});
    ASSERT_EQ(stored->recordCount(), 1u);
    EXPECT_EQ(stored->value(optional->column).toText(), "");
    EXPECT_EQ(gridValue(dataRows() - 1, optional->column).toText(), "");
}

TEST_P(Conformance, APartAtWorkRefusesOtherHooks) {
    // The window gave the part its hooks before Init; nothing may swap them while it works.
    const bool ownDelete = part().DeletesItsOwnWay();
    PartHooks other;
    other.deleteRows = ownDelete ? std::function<void(QWidget*)>() : [](QWidget*) {};
    EXPECT_THROW(part().SetHooks(std::move(other)), std::logic_error);
    EXPECT_EQ(part().DeletesItsOwnWay(), ownDelete) << "the refused hooks are not taken";
}

TEST_P(Conformance, TheDeleteLoopStopsAtTheFirstFailure) {
    if (!deleteButton()) GTEST_SKIP() << "the window does not delete";
    if (part().DeletesItsOwnWay()) GTEST_SKIP() << "the part deletes its own way";
    const std::vector<std::int32_t> rids = addRows(3, 6);
    ASSERT_EQ(rids.size(), 3u) << "the rows to delete were added";
    const int last = dataRows() - 1;
    clickRow(last - 2);
    clickRow(last - 1, Qt::ControlModifier);
    clickRow(last, Qt::ControlModifier);
    ASSERT_EQ(grid()->SelectedCount(), 3);
    // Someone else deletes the second row: its delete fails on the server, and the row, gone
    // from the database, leaves the grid all the same.
    run("delete from " + table() + " where rid = " + std::to_string(rids[1]));
    recorder->clear();
    deleteButton()->click();
    EXPECT_EQ(rows("select rid from " + table() + " where rid = " + std::to_string(rids[0]))->recordCount(), 0u);
    EXPECT_EQ(rows("select rid from " + table() + " where rid = " + std::to_string(rids[2]))->recordCount(), 1u);
    ASSERT_EQ(dataRows(), last - 1);
    EXPECT_EQ(gridValue(last - 2, "rid").toInt32(), rids[2]) << "the row not reached stays";
    EXPECT_EQ(shown().front().text, declaration().deleteQuestion);
}

TEST_P(Conformance, OneDeleteKeystrokeAsksOnceAndDeletesOnlyTheSelectedRowWhateverTheOrderOfItsEvents) {
    if (!deleteButton()) GTEST_SKIP() << "the window does not delete";
    if (part().DeletesItsOwnWay()) GTEST_SKIP() << "the part deletes its own way";
    addRows(static_cast<int>(std::size(kDeleteKeystrokes)) + 1, 13);
    for (const DeleteKeystroke& keystroke : kDeleteKeystrokes) {
        SCOPED_TRACE(keystroke.what);
        const int before = dataRows();
        const std::size_t stored = storedRows();
        clickRow(before - 1);
        const std::int32_t selected = gridValue(before - 1, "rid").toInt32();
        recorder->clear();
        pressDelete(grid(), keystroke);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{declaration().deleteQuestion});
        EXPECT_EQ(storedRows(), stored - 1);
        EXPECT_EQ(dataRows(), before - 1);
        EXPECT_EQ(rows("select rid from " + table() + " where rid = " + std::to_string(selected))->recordCount(), 0u)
            << "the row deleted is the one selected";
    }
}

TEST_P(Conformance, MovingARowSwapsItsStoredOrderWithItsNeighbour) {
    if (!button("btn_up")) GTEST_SKIP() << "the window does not move rows";
    if (!declaration().loadsOnShow) GTEST_SKIP() << "the window's rows wait for the operator's choice";
    const std::vector<std::int32_t> rids = addRows(2, 9);
    ASSERT_EQ(rids.size(), 2u) << "the rows to move were added";
    const int last = dataRows() - 1;
    auto order = [&](std::int32_t rid) {
        return rows("select orderno from " + table() + " where rid = " + std::to_string(rid))->value("orderno").toInt32();
    };
    const int first = order(rids[0]), second = order(rids[1]);
    clickRow(last);
    button("btn_up")->click();
    EXPECT_EQ(gridValue(last - 1, "rid").toInt32(), rids[1]);
    EXPECT_EQ(gridValue(last, "rid").toInt32(), rids[0]);
    EXPECT_EQ(order(rids[1]), first);
    EXPECT_EQ(order(rids[0]), second);
    EXPECT_FALSE(button("btn_down")->isEnabled() && grid()->_row() == dataRows()) << "the moved row stays selected";
}

TEST_P(Conformance, TheQueryDialogOpensEmptyAndACancelLeavesTheGrid) {
    if (!button("btn_query")) GTEST_SKIP() << "the window does not query";
    addRows(1, 11);
    const int before = dataRows();
    const QString sql = grid()->_SQLStr();
    whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("请输入组合查询字段"));
        for (auto& edit : dialog->Edits()) {
            EXPECT_TRUE(edit.value().isEmpty()) << edit.declaration().column;
        }
        dialog->Edits().front().setValue(Variant(std::string("nothing-like-this")));
        dialog->CancelButton()->click();
    });
    button("btn_query")->click();
    EXPECT_EQ(dataRows(), before);
    EXPECT_EQ(grid()->_SQLStr(), sql);

    // Confirmed empty, every row comes back; a condition matching nothing leaves the empty row.
    whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
        dialog->Edits().front().setValue(Variant(std::string("x'; drop table " + table() + "; --")));
        dialog->OkButton()->click();
    });
    QTest::keyClick(partsWindow(), Qt::Key_F3);
    EXPECT_EQ(dataRows(), 0) << "a typed quote is a character of the condition";
    EXPECT_EQ(storedRows(), static_cast<std::size_t>(before));
    whenModal<TQueryDialog>([&](TQueryDialog* dialog) { dialog->OkButton()->click(); });
    button("btn_query")->click();
    EXPECT_EQ(dataRows(), before);
}

TEST_P(Conformance, ABackslashInAQueryValueIsAnOrdinaryCharacter) { checkBackslashQueries(); }

TEST_P(Conformance, PrintingAnEmptyGridAsksForNoTemplate) {
    if (!printControl()) GTEST_SKIP() << "the window does not print";
    // Without its template, a print that asked for it would tell the user the file is missing.
    for (const auto& item : declaration().printItems)
        std::filesystem::remove(serverFolder() / "Console" / "RunTimeData" / "Report" / (item.title + ".rept"));
    // A window that queries is emptied by a query; the others open empty.
    if (button(declaration().names.query.c_str())) {
        whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
            dialog->Edits().front().setValue(Variant(std::string("nothing-like-this")));
            dialog->OkButton()->click();
        });
        button(declaration().names.query.c_str())->click();
    }
    ASSERT_EQ(dataRows(), 0);
    recorder->clear();
    for (std::size_t i = 0; i < declaration().printItems.size(); ++i) part().Print(static_cast<int>(i));
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(partsWindow()->Report()->LastPreview(), nullptr);
}

TEST_P(Conformance, PrintingTheListPreviewsExactlyTheGridsRows) {
    if (!printControl()) GTEST_SKIP() << "the window does not print";
    if (dataRows() == 0) addRows(1, 12);
    clickRow(0);
    part().Print(0);
    TfrPreviewForm* preview = partsWindow()->Report()->LastPreview();
    ASSERT_NE(preview, nullptr) << (shown().empty() ? "" : shown().back().text);
    EXPECT_EQ(partsWindow()->Report()->Sections().FindSection("MastSec")->GetRecordset()->recordCount(),
              static_cast<std::size_t>(dataRows()));
    delete preview;
}

TEST_P(Conformance, ADamagedTemplateIsToldOnceAndOpensNoPreview) {
    if (!printControl()) GTEST_SKIP() << "the window does not print";
    for (const auto& item : declaration().printItems) {
        std::ofstream damaged(serverFolder() / "Console" / "RunTimeData" / "Report" / (item.title + ".rept"),
                              std::ios::binary | std::ios::trunc);
        damaged << "\x19not a report template";
    }
    if (dataRows() == 0) addRows(1, 12);
    clickRow(0);
    recorder->clear();
    for (std::size_t i = 0; i < declaration().printItems.size(); ++i) part().Print(static_cast<int>(i));
    ASSERT_EQ(shown().size(), declaration().printItems.size());
    for (const auto& told : shown()) EXPECT_EQ(told.text, "REPT文件格式不受支持或者报表已经损坏!");
    EXPECT_EQ(partsWindow()->Report()->LastPreview(), nullptr);
}

TEST_P(Conformance, F1OpensTheWindowsHelpPageOnceWithoutAShell) {
    if (!mainPart()) GTEST_SKIP() << "the window's, run with its main part";
    std::vector<QUrl> opened;
    const auto previous = orvex::client::InstallShellOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(grid(), &press);
    QApplication::sendEvent(grid(), &release);
    orvex::client::InstallShellOpener(previous);
    if (!declaration().helpKey) {
        EXPECT_TRUE(opened.empty()) << "the window's help is its button only";
        return;
    }
    ASSERT_EQ(opened.size(), 1u);
    TOvParameters bag;
    bag.SetData(global());
    const std::string expected = orvex::paths::localPath(bag.GetParam("ClientPath").toText() + "Desktop\\Help\\" +
                                                         bag.GetParam("Product").toText() + ".chm")
                                     .string() +
                                 "/" + declaration().helpPage();
    EXPECT_EQ(opened.front().toLocalFile().toStdString(), expected);
}

TEST_P(Conformance, ExitClosesTheWindowWithItsDesktopFrame) {
    if (!mainPart()) GTEST_SKIP() << "the window's, run with its main part";
    QMdiArea desktop;
    QPointer<QMdiSubWindow> frame = desktop.addSubWindow(partsWindow());
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    button("btn_exit")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull()) << "no empty frame stays on the desktop";
    EXPECT_EQ(partsWindow(), nullptr);
}

TEST_P(Conformance, TheDeclarationsColumnsAreColumnsOfTheGridAndOfTheTable) {
    const std::vector<EditDeclaration> columns = DeclaredColumns(edits(), declaration().queryFields);
    if (columns.empty()) GTEST_SKIP() << "the part declares no edit and no query field";
    const std::vector<orvex::FieldDef> fields = grid()->FieldDefs();
    EXPECT_EQ(columnNames(ColumnsWithoutGridField(table(), columns, fields)), std::vector<std::string>{});
    EXPECT_EQ(columnNames(ColumnsMissingFromTable(global(), table(), columns)), std::vector<std::string>{});
    // The same questions find what is missing: the grid without the first column's field, a
    // column the table does not have.
    std::vector<orvex::FieldDef> fewer;
    for (const auto& field : fields)
        if (field.name != declaration().field(columns.front().column)) fewer.push_back(field);
    EXPECT_EQ(columnNames(ColumnsWithoutGridField(table(), columns, fewer)), std::vector<std::string>{columns.front().column});
    EditDeclaration absent = columns.front();
    absent.column += "_absent";
    EXPECT_EQ(columnNames(ColumnsMissingFromTable(global(), table(), {columns.front(), absent})),
              std::vector<std::string>{absent.column});
    EXPECT_TRUE(shown().empty()) << "the questions show nothing";
}

INSTANTIATE_TEST_SUITE_P(Windows, Conformance, testing::ValuesIn(cases()), caseName);

// The backslash case over a window whose LIKE query columns search for what begins with the
// typed value, as the servers' own prefix searches do: its layout's conditions say so.
class PrefixSearchConformance : public Conformance {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam().backend)) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        const auto file = serverFolder() / "Console" / "RunTimeData" / "grid" / "grd_sm_opr_mtn.txt";
        std::ifstream in(file, std::ios::binary);
        std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::string contains = "like '%$Columnparam%'", prefix = "like '$Columnparam%'";
        ASSERT_NE(layout.find(contains), std::string::npos);
        for (auto at = layout.find(contains); at != std::string::npos; at = layout.find(contains, at))
            layout.replace(at, contains.size(), prefix);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << layout;
        openCase();
    }
};

TEST_P(PrefixSearchConformance, ABackslashInAQueryValueIsAnOrdinaryCharacter) { checkBackslashQueries(); }

INSTANTIATE_TEST_SUITE_P(Windows, PrefixSearchConformance,
                         testing::Values(Case{QStringLiteral("Tfrm_sm_opr_mtn"), 0, Backend::SQLite},
                                         Case{QStringLiteral("Tfrm_sm_opr_mtn"), 0, Backend::PostgresThroughHost}),
                         caseName);

}  // namespace
