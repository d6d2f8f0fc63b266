// What every maintenance window does, run over each window class the program registers, on SQLite
// in this process and on PostgreSQL through orvex-host: the button states follow the selection,
// adding keeps the dialog open and appends the new row, a fixed value cannot be changed, an
// emptied edit is stored empty, the delete loop stops at the first failure, one Delete keystroke
// deletes one row however its events fall around the question, moving swaps the stored order, the
// query dialog opens empty and a cancel leaves the grid, a typed "\" in a query is a character like
// any other, printing nothing asks
// for no template, and F1 opens the window's help page.
#include <optional>
#include <set>

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>

#include "client/controls/ovbuttons.h"
#include "client/forms/application.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

struct Case {
    QString className;
    Backend backend;
};

std::vector<Case> cases() {
    RegisterProgramWindows();
    std::vector<Case> all;
    for (const QString& name : MaintenanceWindowClasses())
        for (Backend backend : {Backend::SQLite, Backend::PostgresThroughHost}) all.push_back({name, backend});
    return all;
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.className.toStdString() << (c.backend == Backend::SQLite ? " on SQLite" : " on PostgreSQL through orvex-host");
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.className.toStdString() + (info.param.backend == Backend::SQLite ? "_SQLite" : "_PostgresHost");
}

// A value each kind of edit takes, distinct per n, within the edit's length.
Variant sample(const EditDeclaration& edit, int n) {
    switch (edit.kind) {
        case EditKind::Date: return Variant(std::string("2001-02-0") + std::to_string(1 + n % 9));
        case EditKind::Integer: return Variant(std::int32_t(7 + n));
        case EditKind::Memory: return Variant(std::string(n % 2 ? "甲" : "乙"));
        case EditKind::Plain:
        case EditKind::Glossary: break;
    }
    std::string text = "w" + std::to_string(n) + edit.column;
    if (edit.maxLength > 0 && static_cast<int>(text.size()) > edit.maxLength) text.resize(static_cast<std::size_t>(edit.maxLength));
    return Variant(text);
}

class Conformance : public WindowTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam().backend)) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        ASSERT_NE(open(GetParam().className), nullptr);
    }

    const WindowDeclaration& declaration() const { return window()->Declaration(); }
    std::string table() const { return declaration().table; }
    // The first edit that may be left empty and takes plain text.
    const EditDeclaration* optionalPlainEdit() const {
        for (const auto& edit : declaration().edits)
            if (!edit.required && edit.kind == EditKind::Plain) return &edit;
        return nullptr;
    }
    // Fills every edit of the dialog with the n-th sample, except those that are disabled.
    void fill(TMaintenanceDialog* dialog, int n) {
        for (auto& edit : dialog->Edits())
            if (edit.enabled()) edit.setValue(sample(edit.declaration(), n));
    }
    // Adds rows through the window's own dialog; returns their rids. A window that adds no rows
    // gets them stored as someone else would store them, within its row scope, and reloads.
    std::vector<std::int32_t> addRows(int count, int first = 1) {
        if (!button("btn_insert")) return storeRows(count, first);
        std::vector<std::int32_t> rids;
        whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
            for (int n = first; n < first + count; ++n) {
                fill(dialog, n);
                dialog->OkButton()->click();
                rids.push_back(window()->NewRid);
            }
            dialog->CancelButton()->click();
        });
        button("btn_insert")->click();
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
            for (const auto& edit : declaration().edits) add(edit.column, sample(edit, n));
            run("insert into " + table() + "(" + columns + ") values(" + values + ")", parameters);
            rids.push_back(rows("select rid from " + table() + " where name = :name", {{"name", Variant(name)}})->value("rid").toInt32());
        }
        grid()->ClearColumnParams();
        window()->RefreshGrid();
        return rids;
    }
    // The first plain query field whose grid column compares by LIKE.
    const EditDeclaration* likeQueryField() const {
        for (const auto& field : declaration().queryFields) {
            if (field.kind != EditKind::Plain) continue;
            for (const auto& column : grid()->Columns())
                if (column->FieldName.toStdString() == declaration().field(field.column) &&
                    column->QueryWhere.contains(QStringLiteral("like"), Qt::CaseInsensitive))
                    return &field;
        }
        return nullptr;
    }
    std::size_t storedRows() { return rows("select rid from " + table())->recordCount(); }
    // The rows in the grid are those a reload reads: the window's row scope, when it has one.
    std::size_t storedRowsInScope() {
        std::string where;
        for (const auto& [column, value] : declaration().rowScope)
            where += (where.empty() ? " where " : " and ") + column + " = '" + value + "'";
        return rows("select rid from " + table() + where)->recordCount();
    }
    // The add/edit dialog's caption for the button's caption: with the bracketed entity caption
    // where the window has one.
    std::string dialogCaption(const std::string& button) const {
        const std::string& entity = declaration().entityCaption;
        return entity.empty() ? button : button + "[" + entity + "]";
    }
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
    for (const State state : {State{"empty row", -1}, State{"first row", 0}, State{"last row", dataRows() - 1}}) {
        SCOPED_TRACE(state.what);
        clickRow(state.row < 0 ? dataRows() : state.row);
        const bool data = state.row >= 0;
        EXPECT_EQ(grid()->_RowIsEmpty(), !data);
        EXPECT_EQ(window()->CurRid != 0, data);
        if (button("btn_insert")) {
            EXPECT_TRUE(button("btn_insert")->isEnabled());
        }
        if (button("btn_update")) {
            EXPECT_EQ(button("btn_update")->isEnabled(), data);
        }
        if (button("btn_delete")) {
            EXPECT_EQ(button("btn_delete")->isEnabled(), data);
        }
        if (window()->PrintButton()) {
            EXPECT_EQ(window()->PrintButton()->isEnabled(), data);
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

TEST_P(Conformance, InsertKeepsTheDialogOpenAndAppendsTheRowAsTheServerReadsIt) {
    if (!button("btn_insert")) GTEST_SKIP() << "the window does not add rows";
    const int before = dataRows();
    bool checked = false;
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), dialogCaption("增加"));
        fill(dialog, 1);
        dialog->OkButton()->click();
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open for the next row";
        for (auto& edit : dialog->Edits()) {
            EXPECT_TRUE(edit.value().isEmpty()) << edit.declaration().column;
        }
        EXPECT_EQ(dataRows(), before + 1);
        EXPECT_NE(window()->NewRid, 0);
        EXPECT_EQ(gridValue(before, "rid").toInt32(), window()->NewRid) << "appended at the end";
        const auto stored = rows("select * from " + table() + " where rid = :rid", {{"rid", Variant(window()->NewRid)}});
        EXPECT_EQ(stored->recordCount(), 1u);
        for (const auto& edit : declaration().edits) {
            if (edit.kind == EditKind::Plain) {
                EXPECT_EQ(gridValue(before, edit.column).toText(), sample(edit, 1).toText()) << edit.column;
            }
        }
        dialog->CancelButton()->click();
        checked = true;
    });
    button("btn_insert")->click();
    EXPECT_TRUE(checked);
    Variant result;
    window()->GetResultParamstr(result);
    TOvParameters bag;
    bag.SetData(result);
    EXPECT_EQ(bag.GetParam("newrid").toInt32(), window()->NewRid);
}

TEST_P(Conformance, AMissingRequiredValueIsRefusedBeforeAnyCall) {
    const EditDeclaration* required = nullptr;
    for (const auto& edit : declaration().edits)
        if (edit.required) required = &edit;
    if (!required) GTEST_SKIP() << "no required edit";
    // A window that only edits rows checks the same way before its update.
    const bool adding = button("btn_insert") != nullptr;
    if (!adding && !(button("btn_update") && declaration().loadsOnShow)) GTEST_SKIP() << "the window does not edit rows";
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
    button(adding ? "btn_insert" : "btn_update")->click();
    EXPECT_EQ(storedRows(), stored);
    if (!adding) {
        EXPECT_EQ(storedValue(), before);
    }
    const auto texts = shownTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), required->label + "：不允许为空！"), texts.end());
}

TEST_P(Conformance, AValueFixedByTheCallerCannotBeChangedAndSurvivesAnInsert) {
    if (!optionalPlainEdit()) GTEST_SKIP() << "no optional plain edit";
    if (!button("btn_insert")) GTEST_SKIP() << "the window does not add rows";
    // The declaration goes with the window opened first.
    const std::optional<EditDeclaration> fixed = *optionalPlainEdit();
    TOvParameters call;
    call.SetParam(fixed->column, Variant(std::string("fixed")));
    ASSERT_NE(open(GetParam().className, call.GetData()), nullptr);
    const int before = dataRows();
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        DeclaredEdit* edit = dialog->Edit(fixed->column);
        EXPECT_FALSE(edit->enabled());
        EXPECT_EQ(edit->value().toText(), "fixed");
        fill(dialog, 4);
        dialog->OkButton()->click();
        EXPECT_EQ(edit->value().toText(), "fixed") << "kept after the insert's clearing";
        dialog->CancelButton()->click();
    });
    button("btn_insert")->click();
    ASSERT_EQ(dataRows(), before + 1);
    EXPECT_EQ(gridValue(before, fixed->column).toText(), "fixed");
}

TEST_P(Conformance, AValueFixedByTheCallerIsKeptByAnUpdate) {
    if (!optionalPlainEdit() || !button("btn_update") || !declaration().loadsOnShow) GTEST_SKIP() << "no optional plain edit";
    const std::optional<EditDeclaration> fixed = *optionalPlainEdit();
    TOvParameters call;
    call.SetParam(fixed->column, Variant(std::string("fixed")));
    ASSERT_NE(open(GetParam().className, call.GetData()), nullptr);
    const std::int32_t rid = addRows(1, 4).at(0);
    clickRow(dataRows() - 1);
    ASSERT_EQ(window()->CurRid, rid);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        DeclaredEdit* edit = dialog->Edit(fixed->column);
        EXPECT_FALSE(edit->enabled());
        EXPECT_EQ(edit->value().toText(), "fixed") << "not replaced by the selected row's value";
        dialog->OkButton()->click();
    });
    button("btn_update")->click();
    const auto stored = rows("select " + fixed->column + " from " + table() + " where rid = " + std::to_string(rid));
    EXPECT_EQ(stored->value(0).toText(), "fixed");
    EXPECT_EQ(gridValue(dataRows() - 1, fixed->column).toText(), "fixed");
}

TEST_P(Conformance, AnEmptiedEditIsStoredEmpty) {
    const EditDeclaration* optional = optionalPlainEdit();
    if (!optional || !button("btn_update")) GTEST_SKIP() << "no optional plain edit";
    const std::int32_t rid = addRows(1, 5).at(0);
    clickRow(dataRows() - 1);
    ASSERT_EQ(window()->CurRid, rid);
    whenModal<TMaintenanceDialog>([&](TMaintenanceDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), dialogCaption(declaration().updateCaption));
        EXPECT_EQ(dialog->Edit(optional->column)->value().toText(), sample(*optional, 5).toText()) << "shows the row";
        dialog->Edit(optional->column)->clear();
        dialog->OkButton()->click();
        EXPECT_FALSE(dialog->isVisible()) << "an update closes the dialog";
    });
    button("btn_update")->click();
    const auto stored = rows("select " + optional->column + " from " + table() + " where rid = :rid", {{"rid", Variant(rid)}});
    ASSERT_EQ(stored->recordCount(), 1u);
    EXPECT_EQ(stored->value(optional->column).toText(), "");
    EXPECT_EQ(gridValue(dataRows() - 1, optional->column).toText(), "");
}

TEST_P(Conformance, TheDeleteLoopStopsAtTheFirstFailure) {
    if (!button("btn_delete")) GTEST_SKIP() << "the window does not delete";
    const std::vector<std::int32_t> rids = addRows(3, 6);
    const int last = dataRows() - 1;
    clickRow(last - 2);
    clickRow(last - 1, Qt::ControlModifier);
    clickRow(last, Qt::ControlModifier);
    ASSERT_EQ(grid()->SelectedCount(), 3);
    // Someone else deletes the second row: its delete fails on the server.
    run("delete from " + table() + " where rid = " + std::to_string(rids[1]));
    button("btn_delete")->click();
    EXPECT_EQ(rows("select rid from " + table() + " where rid = " + std::to_string(rids[0]))->recordCount(), 0u);
    EXPECT_EQ(rows("select rid from " + table() + " where rid = " + std::to_string(rids[2]))->recordCount(), 1u);
    ASSERT_EQ(dataRows(), last);
    EXPECT_EQ(gridValue(last - 2, "rid").toInt32(), rids[1]) << "the failing row stays";
    EXPECT_EQ(gridValue(last - 1, "rid").toInt32(), rids[2]) << "the row not reached stays";
    EXPECT_EQ(shown().front().text, "是否真的要删除所选记录?");
}

TEST_P(Conformance, OneDeleteKeystrokeAsksOnceAndDeletesOnlyTheSelectedRowWhateverTheOrderOfItsEvents) {
    if (!button("btn_delete")) GTEST_SKIP() << "the window does not delete";
    addRows(static_cast<int>(std::size(kDeleteKeystrokes)) + 1, 13);
    for (const DeleteKeystroke& keystroke : kDeleteKeystrokes) {
        SCOPED_TRACE(keystroke.what);
        const int before = dataRows();
        const std::size_t stored = storedRows();
        clickRow(before - 1);
        const std::int32_t selected = gridValue(before - 1, "rid").toInt32();
        recorder->clear();
        pressDelete(grid(), keystroke);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"是否真的要删除所选记录?"});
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
    QTest::keyClick(window(), Qt::Key_F3);
    EXPECT_EQ(dataRows(), 0) << "a typed quote is a character of the condition";
    EXPECT_EQ(storedRows(), static_cast<std::size_t>(before));
    whenModal<TQueryDialog>([&](TQueryDialog* dialog) { dialog->OkButton()->click(); });
    button("btn_query")->click();
    EXPECT_EQ(dataRows(), before);
}

TEST_P(Conformance, ABackslashInAQueryValueIsAnOrdinaryCharacter) {
    if (!button("btn_query")) GTEST_SKIP() << "the window does not query";
    const EditDeclaration* field = likeQueryField();
    if (!field) GTEST_SKIP() << "no query field compares by LIKE";
    const std::string column = field->column;
    const std::vector<std::string> values = {"o'k\\x", "o'k%x", "ab", "a\\b"};
    const std::vector<std::int32_t> rids = addRows(static_cast<int>(values.size()), 13);
    ASSERT_EQ(rids.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        run("update " + table() + " set " + column + " = :value where rid = :rid",
            {{"value", Variant(values[i])}, {"rid", Variant(rids[i])}});
    const struct {
        const char* typed;
        std::set<std::string> found;
    } queries[] = {
        {"o'k\\", {"o'k\\x"}},         // not o'k%x: the "\" escapes nothing
        {"a\\b", {"a\\b"}},            // not ab
        {"\\", {"o'k\\x", "a\\b"}},
    };
    for (const auto& query : queries) {
        SCOPED_TRACE(query.typed);
        whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
            for (auto& edit : dialog->Edits())
                if (edit.declaration().column == column) edit.setValue(Variant(std::string(query.typed)));
            dialog->OkButton()->click();
        });
        button("btn_query")->click();
        std::set<std::string> found;
        for (int row = 0; row < dataRows(); ++row) found.insert(gridValue(row, column).toText());
        EXPECT_EQ(found, query.found);
        if (query.typed == std::string("a\\b")) shootIfAsked(*window(), caseName({GetParam(), 0}) + "_backslash_query");
    }
}

TEST_P(Conformance, PrintingAnEmptyGridAsksForNoTemplate) {
    if (!window()->PrintButton()) GTEST_SKIP() << "the window does not print";
    // Without its template, a print that asked for it would tell the user the file is missing.
    for (const auto& item : declaration().printItems)
        std::filesystem::remove(serverFolder() / "Console" / "RunTimeData" / "Report" / (item.title + ".rept"));
    whenModal<TQueryDialog>([&](TQueryDialog* dialog) {
        dialog->Edits().front().setValue(Variant(std::string("nothing-like-this")));
        dialog->OkButton()->click();
    });
    button("btn_query")->click();
    ASSERT_EQ(dataRows(), 0);
    recorder->clear();
    for (std::size_t i = 0; i < declaration().printItems.size(); ++i) window()->btn_print_OnDropDown(static_cast<int>(i));
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(window()->Report()->LastPreview(), nullptr);
}

TEST_P(Conformance, PrintingTheListPreviewsExactlyTheGridsRows) {
    if (!window()->PrintButton()) GTEST_SKIP() << "the window does not print";
    if (dataRows() == 0) addRows(1, 12);
    clickRow(0);
    window()->btn_print_OnDropDown(0);
    TfrPreviewForm* preview = window()->Report()->LastPreview();
    ASSERT_NE(preview, nullptr) << (shown().empty() ? "" : shown().back().text);
    EXPECT_EQ(window()->Report()->Sections().FindSection("MastSec")->GetRecordset()->recordCount(),
              static_cast<std::size_t>(dataRows()));
    delete preview;
}

TEST_P(Conformance, F1OpensTheWindowsHelpPageOnceWithoutAShell) {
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
    QMdiArea desktop;
    QPointer<QMdiSubWindow> frame = desktop.addSubWindow(window());
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    button("btn_exit")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull()) << "no empty frame stays on the desktop";
    EXPECT_EQ(window(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Windows, Conformance, testing::ValuesIn(cases()), caseName);

}  // namespace
