// The dossier window's dialogs against a real server on SQLite in this process: the exported
// dossier query, the required fields and lengths of the add/edit, merge, file, lending and return
// dialogs, and the dictionary pre-filling; and the window's grid layouts run on SQLite and on
// PostgreSQL through orvex-host, so the columns the window reads by name are there.
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>

#include "client/calls/ufo_datadic.h"
#include "client/calls/ufo_ovdbgrid.h"
#include "client/windows/edit_preparation.h"
#include "client/controls/ovcombobox.h"
#include "client/controls/ovdatetimeedit.h"
#include "client/controls/ovedit.h"
#include "client/controls/ovfloatedit.h"
#include "client/do/do_dossier_dialogs.h"
#include "client/calls/ufo_openserverfiletostream.h"
#include "client/do/do_interior_dialogs.h"
#include "client/reports/ovreport.h"
#include "client/reports/ovseccolumns.h"
#include "client/reports/prepared_report.h"
#include "client/reports/report_printer.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

// Fixture for the dialog tests: each test starts its own server on SQLite in this process and
// seeds the data dictionary before any dialog is built.
class DossierDialogs : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The server must be up before the insert below, since run() sends its SQL to it; a failed
        // start ends the test here.
        ASSERT_TRUE(startServer(Backend::SQLite));
        // Two entries each for the term and the borrower types, so GetLastDataDicValue has a value
        // to suggest for both and the emptiness assertion in the suggestion test holds.
        run("insert into sm_datadic_desc(orderno,datadictype,name) values"
            "(1,'案卷期限','永久'),(2,'案卷期限','长期'),(1,'借阅人员','张三'),(2,'借阅人员','李四')");
    }
    // Builds a dialog ready to show: global parameters first, then FillValueLists, the same order
    // the required-fields factory uses.
    template <class Dialog>
    std::unique_ptr<Dialog> made() {
        auto dialog = std::make_unique<Dialog>();
        dialog->SetGlobalParamstr(global());
        dialog->FillValueLists();
        return dialog;
    }
    // Opens the dialog, runs the action while it shows and closes it.
    template <class Dialog>
    void whileShown(Dialog& dialog, const std::function<void(Dialog*)>& action) {
        // FocusFirstEdit runs when the dialog shows, which is why the name edit already has focus
        // when the action starts; the lambda captures the dialog by reference, and the dialog
        // outlives the ShowModal call below.
        dialog.ShowAction = [&dialog] { dialog.FocusFirstEdit(); };
        // The handler runs once the dialog is modal; it rejects only if the action left it open,
        // so ShowModal returns either way.
        whenModal<Dialog>([&](Dialog* shown) {
            action(shown);
            if (shown->isVisible()) shown->reject();
        });
        // ShowModal comes last, after the handler is registered, so the handler is waiting when
        // the dialog opens.
        dialog.ShowModal();
    }
    // The Qt widget behind a column's edit; the column has to be one the dialog declares.
    static QWidget* control(TPlacedDialog& dialog, const char* column) { return dialog.Edit(column)->control(); }
    // processEvents lets focus-in and focus-out handlers, such as filling or withdrawing a
    // dictionary suggestion, run before the caller checks the edit.
    static void focus(QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
};

// OK with every field empty answers 1 and replaces the bag with an empty one, so the old condition
// is gone; Cancel answers 2 and leaves the bag as it was passed, even with text typed.
TEST_F(DossierDialogs, TheQueryGivesAnEmptyBagForEmptyFieldsAndCancelKeepsTheConditions) {
    // The earlier condition the window would pass in; params is both input and output of the call.
    TOvParameters before;
    before.SetParam("name", Variant(std::string("旧条件")));
    Variant params = before.GetData();
    whenModal<Tfrm_do_dossier_catalog_gbf>([](Tfrm_do_dossier_catalog_gbf* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("查询案卷"));
        EXPECT_EQ(dialog->size(), QSize(478, 139));
        EXPECT_EQ(dialog->OkButton()->text(), QStringLiteral("&Y确认"));
        dialog->OkButton()->click();
    });
    // 1 is the OK answer; params now holds what the dialog read back.
    EXPECT_EQ(do_dossier_catalog_gbf(global(), Variant(std::string("查询案卷")), params), 1);
    TOvParameters answer;
    answer.SetData(params);
    EXPECT_EQ(answer.ParamCount(), 0);

    // params has to be refilled, because the OK call above emptied it.
    params = before.GetData();
    whenModal<Tfrm_do_dossier_catalog_gbf>([](Tfrm_do_dossier_catalog_gbf* dialog) {
        type(dialog->findChild<TOvEdit*>(QStringLiteral("edt_name")), QStringLiteral("档案"));
        dialog->CancelButton()->click();
    });
    // 2 is the Cancel answer; "档案" was typed but never reaches params.
    EXPECT_EQ(do_dossier_catalog_gbf(global(), Variant(std::string("查询案卷")), params), 2);
    answer.SetData(params);
    EXPECT_EQ(answer.GetParam("name").toText(), "旧条件");
}

// The query's year edits keep only digits, at most four: "2a0b0612" loses its letters and the
// digits past four, giving "2006", and "20091" loses its fifth digit, giving "2009".
TEST_F(DossierDialogs, YearsTakeFourDigitsInTheQueryAndTwelveCharactersInTheAddEditDialog) {
    Variant params;
    whenModal<Tfrm_do_dossier_catalog_gbf>([](Tfrm_do_dossier_catalog_gbf* dialog) {
        type(dialog->findChild<TOvEdit*>(QStringLiteral("edt_hfyear")), QStringLiteral("2a0b0612"));
        type(dialog->findChild<TOvEdit*>(QStringLiteral("edt_htyear")), QStringLiteral("20091"));
        // Entering the empty term does not fill it in the query dialog.
        focus(dialog->findChild<TOvMemoryEdit*>(QStringLiteral("prp_limter")));
        dialog->OkButton()->click();
    });
    // The title passed differs from the first test's, and the dialog's checks here do not depend
    // on it.
    ASSERT_EQ(do_dossier_catalog_gbf(global(), Variant(std::string("查询")), params), 1);
    TOvParameters answer;
    answer.SetData(params);
    EXPECT_EQ(answer.GetParam("hfyear").toText(), "2006");
    EXPECT_EQ(answer.GetParam("htyear").toText(), "2009");
    // The term was focused while empty, yet no "limter" key comes back: the query dialog never
    // fills a suggestion.
    EXPECT_FALSE(BagHasKey(answer, "limter"));

    // The add/edit dialog's year edit takes any characters up to twelve: nine Chinese ones plus
    // "ab3" make twelve, so the trailing "c4" is refused.
    auto dialog = made<Tfrm_do_dossier_catalog_gaf>();
    whileShown<Tfrm_do_dossier_catalog_gaf>(*dialog, [](Tfrm_do_dossier_catalog_gaf* shown) {
        type(shown->findChild<TOvEdit*>(QStringLiteral("edt_hfyear")), QStringLiteral("二〇〇六年度上半年ab3c4"));
    });
    EXPECT_EQ(dialog->Edit("hfyear")->value().toText(), "二〇〇六年度上半年ab3");
}

// Entering the empty term (or the lending's borrower) suggests the dictionary's last value,
// selected; what is typed replaces it, and a suggestion left alone is withdrawn on leaving.
TEST_F(DossierDialogs, EnteringTheEmptyTermSuggestsTheDictionarysLastValue) {
    // The value the term edit is expected to suggest, read through the same server call; its
    // non-emptiness rests on the rows seeded in SetUp.
    Variant last;
    GetLastDataDicValue(global(), "案卷期限", last);
    ASSERT_FALSE(last.toText().empty());
    auto dialog = made<Tfrm_do_dossier_catalog_gaf>();
    EXPECT_EQ(dialog->size(), QSize(329, 190));
    whileShown<Tfrm_do_dossier_catalog_gaf>(*dialog, [&](Tfrm_do_dossier_catalog_gaf* shown) {
        // The name edit holds focus because whileShown sets ShowAction to FocusFirstEdit.
        EXPECT_TRUE(shown->Edit("name")->control()->hasFocus());
        auto* term = qobject_cast<TOvMemoryEdit*>(control(*shown, "limter"));
        focus(term);
        // On entry the suggestion is both shown and fully selected, so the first typed key would
        // overwrite it.
        EXPECT_EQ(term->currentText().toStdString(), last.toText());
        EXPECT_EQ(term->lineEdit()->selectedText().toStdString(), last.toText());
        // The shown suggestion is not yet the edit's value.
        EXPECT_TRUE(shown->Edit("limter")->value().isEmpty()) << "a suggestion is no value";
        // Moving focus to the description edit is what withdraws an untouched suggestion.
        focus(control(*shown, "descr"));
        EXPECT_EQ(term->currentText(), QString()) << "left alone, it is withdrawn";
    });
    // After the dialog closes the term is still empty, so nothing of the suggestion was kept.
    EXPECT_TRUE(dialog->Edit("limter")->value().isEmpty());

    // The lending dialog's borrower behaves the same, with the borrower type of the dictionary.
    auto lending = made<Tfrm_do_interior_his_outreg>();
    GetLastDataDicValue(global(), "借阅人员", last);
    whileShown<Tfrm_do_interior_his_outreg>(*lending, [&](Tfrm_do_interior_his_outreg* shown) {
        auto* person = control(*shown, "fjperson");
        focus(person);
        EXPECT_EQ(qobject_cast<TOvMemoryEdit*>(person)->currentText().toStdString(), last.toText());
        // Typing over the selected suggestion replaces it, so the value is exactly "Wang" with
        // nothing of the suggestion left.
        type(person, QStringLiteral("Wang"));
    });
    EXPECT_EQ(lending->Edit("fjperson")->value().toText(), "Wang");
}

// The required-value check of each dialog in tab order, filled as given: the warning it shows
// ("" when it passes).
struct RequiredCase {
    // Shown through SCOPED_TRACE so a failure names its case.
    const char* name;
    // Builds the dialog from the global parameters, with value lists filled.
    std::function<std::unique_ptr<TPlacedDialog>(const Variant&)> make;
    // Column and value pairs set in this order after ClearEdits; the columns not listed stay
    // empty.
    std::vector<std::pair<const char*, Variant>> values;
    // The exact text of the one warning expected; empty means CheckEdits must pass and show
    // nothing.
    std::string warning;
};

TEST_F(DossierDialogs, RequiredFieldsAreCheckedInTabOrder) {
    // The pointer is a tag only: its pointee type picks the dialog class, and the lambda returns a
    // factory for that class.
    auto make = [](auto* tag) {
        using Dialog = std::remove_pointer_t<decltype(tag)>;
        return [](const Variant& global) -> std::unique_ptr<TPlacedDialog> {
            auto dialog = std::make_unique<Dialog>();
            dialog->SetGlobalParamstr(global);
            dialog->FillValueLists();
            return dialog;
        };
    };
    // Any non-empty text satisfies a required text field.
    const Variant text("x");
    const std::vector<RequiredCase> cases = {
        {"merge without number", make((Tfrm_do_dossier_catalog_coali*)nullptr), {{"name", text}}, "案卷号：不允许为空！"},
        {"merge complete", make((Tfrm_do_dossier_catalog_coali*)nullptr), {{"name", text}, {"fnumber", text}}, ""},
        {"file without date", make((Tfrm_do_interior_catalog_gaf*)nullptr), {{"name", text}, {"fnumber", text}}, ""},
        {"lending without borrower", make((Tfrm_do_interior_his_outreg*)nullptr),
         {{"fjdate", Variant(std::string("2024-05-06"))}, {"fjends", Variant(std::int32_t{7})}}, "借阅人员：不允许为空！"},
        {"lending without term", make((Tfrm_do_interior_his_outreg*)nullptr),
         {{"fjdate", Variant(std::string("2024-05-06"))}, {"fjperson", Variant(std::string("张三"))}}, "借阅期限：不允许为空！"},
        {"lending complete", make((Tfrm_do_interior_his_outreg*)nullptr),
         {{"fjdate", Variant(std::string("2024-05-06"))}, {"fjperson", Variant(std::string("张三"))},
          {"fjends", Variant(std::int32_t{7})}}, ""},
        {"return without date", make((Tfrm_do_interior_his_inreg*)nullptr), {}, "归还日期：不允许为空！"},
        {"return complete", make((Tfrm_do_interior_his_inreg*)nullptr), {{"fdate", Variant(std::string("2024-05-20"))}}, ""},
    };
    // Dialogs are rebuilt per case, so one case's values cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = c.make(global());
        // ClearEdits first, so only the listed values are present when the check runs.
        dialog->ClearEdits();
        for (const auto& [column, value] : c.values) dialog->Edit(column)->setValue(value);
        // The count of messages shown so far, to tell how many the check adds.
        const std::size_t before = shown().size();
        // CheckEdits answers true exactly when no warning is expected; e.g. "lending without term"
        // sets date and borrower, so the term is the first empty required field and its warning is
        // the one shown.
        EXPECT_EQ(dialog->CheckEdits(), c.warning.empty());
        if (c.warning.empty()) {
            EXPECT_EQ(shown().size(), before);
        } else {
            // Exactly one warning per failed check: the first empty required field in tab order,
            // not one for each.
            ASSERT_EQ(shown().size(), before + 1);
            EXPECT_EQ(shown().back().text, c.warning);
        }
    }
}

TEST_F(DossierDialogs, TheFileDialogKeepsItsDossierAndReadsItsFields) {
    // Fixed size of the file dialog, laid out without showing it.
    auto dialog = made<Tfrm_do_interior_catalog_gaf>();
    EXPECT_EQ(dialog->size(), QSize(478, 213));
    // SetDossier stores the rid for DossierRid and writes the dossier's name into the label after
    // the prefix.
    dialog->SetDossier(42, QStringLiteral("二〇二四年会计凭证"));
    EXPECT_EQ(dialog->Label1->text(), QStringLiteral("案卷目录：二〇二四年会计凭证"));
    EXPECT_EQ(dialog->DossierRid(), 42);
    dialog->Edit("name")->setValue(Variant(std::string("凭证一")));
    dialog->Edit("fnumber")->setValue(Variant(std::string("F-1")));
    dialog->Edit("pagecount")->setValue(Variant(std::int32_t{12}));
    // ReadEdits returns only the fields that hold a value: three were set, so three parameters,
    // and the empty date is absent.
    const TOvParameters values = dialog->ReadEdits();
    EXPECT_EQ(values.ParamCount(), 3);
    EXPECT_EQ(values.GetParam("pagecount").toInt32(), 12);
    EXPECT_FALSE(BagHasKey(values, "fdate"));
    auto* date = dialog->findChild<TOvDateTimeEdit*>(QStringLiteral("dat_fdate"));
    ASSERT_NE(date, nullptr);
    // An empty date shows its input mask of spaces and dashes rather than a date.
    EXPECT_EQ(date->displayText(), QStringLiteral("    -  -  "));
    dialog->Edit("fdate")->setValue(Variant(std::string("2024-05-06")));
    // Once set, the date reads back in the same year-month-day text it was given.
    EXPECT_EQ(dialog->ReadEdits().GetParam("fdate").toText(), "2024-05-06");
}

// The page count and the lending's days, typed with key events and pasted with Ctrl+V: the limit of
// ten counts digits (the entry's grouping commas are no digits of the count), a key or a paste past
// it is refused in words with the count as it was, and a minus or a fraction is refused, typed or
// pasted, saying that a count is a whole number of 0 or more.
TEST_F(DossierDialogs, ACountsLimitCountsItsDigitsAndACountTakesNoMinus) {
    // One row per behaviour; each runs on both integer edits below.
    const struct {
        const char* behaviour;
        const char* given;
        bool pasted;
        // Commas group thousands, so "1,234,567,890" is ten digits in thirteen characters.
        const char* shown;  // the entry's text afterwards
        // The one message expected, or empty for none.
        const char* told;
    } cases[] = {
        {"nine digits typed", "123456789", false, "123,456,789", ""},
        {"ten digits typed", "1234567890", false, "1,234,567,890", ""},
        {"an eleventh digit typed", "12345678901", false, "1,234,567,890", "数字不能超过 10 位"},
        {"nine digits pasted", "123456789", true, "123,456,789", ""},
        {"eleven digits pasted", "12345678901", true, "", "数字不能超过 10 位"},
        {"a minus typed", "-3", false, "3", "只能输入0或更大的整数"},
        {"a minus pasted", "-3", true, "", "只能输入0或更大的整数"},
        {"a fraction typed", "1.5", false, "15", "只能输入0或更大的整数"},
        {"a fraction pasted", "1.5", true, "", "只能输入0或更大的整数"},
        {"a letter typed", "1a", false, "1", "输入的浮点数无效"},
    };
    // Both dialogs are built once and reshown for every case, so each case first clears what the
    // previous one left.
    auto file = made<Tfrm_do_interior_catalog_gaf>();
    auto lending = made<Tfrm_do_interior_his_outreg>();
    // The page count of the file dialog and the lending days of the lending dialog, paired with
    // their column names.
    for (auto [dialog, column] : {std::pair<TPlacedDialog*, const char*>{file.get(), "pagecount"}, {lending.get(), "fjends"}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(column) + ": " + c.behaviour);
            // Registered for the base type, so the handler fits either dialog.
            whenModal<TPlacedDialog>([&](TPlacedDialog* shown) {
                // Both columns must be integer edits; the cast gives null otherwise and the
                // assertion stops the case.
                auto* edit = qobject_cast<TOvIntegerEdit*>(control(*shown, column));
                ASSERT_NE(edit, nullptr);
                // Ctrl+A then Delete empties the edit, which may still hold the previous case's
                // text.
                edit->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_Delete);
                // Messages raised while clearing are dropped, so only the case's own input is
                // judged.
                recorder->clear();
                // A paste arrives whole: eleven digits, a minus or a fraction is refused entirely
                // and the edit stays empty, while typed keys are judged one by one, so "-3" keeps
                // "3" and "1.5" keeps "15".
                if (c.pasted) {
                    QApplication::clipboard()->setText(QString::fromUtf8(c.given));
                    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                } else {
                    QTest::keyClicks(edit, QString::fromUtf8(c.given));
                }
                EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
                // The exact list shown: one message, or none when told is empty.
                EXPECT_EQ(shownTexts(), *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
                // Closing here lets ShowModal return so the next case can register its handler.
                shown->reject();
            });
            dialog->ShowModal();
        }
    }
}

// Every edit of the drawn forms sits where the form places it: each control's rectangle, for
// every edit of each dialog.
TEST_F(DossierDialogs, EveryEditSitsWhereItsFormPlacesIt) {
    using Places = std::map<std::string, QRect>;
    // Maps each declared column to its control's geometry; a map compares regardless of tab order,
    // and a repeated column would keep only the last rectangle.
    const auto rects = [](std::vector<DeclaredEdit>& edits) {
        Places found;
        for (auto& edit : edits) found[edit.declaration().column] = edit.control()->geometry();
        return found;
    };
    // Built without being shown, so the rectangles are those the form gives at construction.
    Tfrm_do_dossier_catalog_gaf dossier;
    EXPECT_EQ(rects(dossier.Edits()), (Places{{"name", {72, 28, 245, 24}},      {"fnumber", {72, 56, 80, 24}},
                                              {"limter", {224, 56, 93, 24}},    {"hfyear", {72, 84, 80, 24}},
                                              {"htyear", {224, 84, 93, 24}},    {"hposition", {72, 112, 245, 24}},
                                              {"descr", {72, 140, 245, 24}}}));
    Tfrm_do_dossier_catalog_coali merge;
    EXPECT_EQ(rects(merge.Edits()), (Places{{"name", {68, 12, 248, 24}},    {"fnumber", {382, 12, 86, 24}},
                                            {"dotype", {68, 42, 90, 24}},   {"hfyear", {226, 42, 90, 24}},
                                            {"htyear", {382, 42, 86, 24}},  {"limter", {68, 72, 90, 24}},
                                            {"hposition", {226, 72, 90, 24}}, {"descr", {382, 72, 86, 24}}}));
    // The query places its first six edits like the merge dialog, but its location edit is wider
    // and it has no description edit.
    Tfrm_do_dossier_catalog_gbf query;
    EXPECT_EQ(rects(query.Edits()), (Places{{"name", {68, 12, 248, 24}},    {"fnumber", {382, 12, 86, 24}},
                                            {"dotype", {68, 42, 90, 24}},   {"hfyear", {226, 42, 90, 24}},
                                            {"htyear", {382, 42, 86, 24}},  {"limter", {68, 72, 90, 24}},
                                            {"hposition", {226, 72, 242, 24}}}));
    Tfrm_do_interior_catalog_gaf file;
    EXPECT_EQ(rects(file.Edits()), (Places{{"name", {70, 28, 398, 24}},      {"fnumber", {70, 54, 160, 24}},
                                           {"duty", {308, 54, 160, 24}},     {"fsource", {70, 80, 160, 24}},
                                           {"fdate", {308, 80, 160, 24}},    {"limter", {70, 106, 160, 24}},
                                           {"secretlvl", {308, 106, 160, 24}}, {"pages", {70, 132, 160, 24}},
                                           {"pagecount", {308, 132, 160, 24}}, {"descr", {70, 158, 398, 24}}}));
    Tfrm_do_interior_his_outreg lending;
    EXPECT_EQ(rects(lending.Edits()), (Places{{"fjdate", {68, 8, 96, 24}}, {"fjperson", {226, 8, 80, 24}},
                                              {"fjends", {68, 34, 80, 24}}, {"fjdescr", {68, 60, 238, 24}}}));
    Tfrm_do_interior_his_inreg giveBack;
    // The return dialog has the date as its only edit.
    EXPECT_EQ(rects(giveBack.Edits()), (Places{{"fdate", {70, 8, 110, 24}}}));
}

// The layouts' own SQL on the backend: every column the window reads by name comes back.
class DossierLayouts : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    // A backend that cannot be started skips the test instead of failing it; the message names the
    // variable the PostgreSQL run needs.
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    }
};

TEST_P(DossierLayouts, EveryColumnTheWindowReadsComesBack) {
    // One row per table, linked so the joins in the layouts' SQL find each other: the file row's
    // dossier is the dossier's rid and its finter the history row's rid.
    run("insert into do_dossier_catalog(orderno,name,fnumber,dotype) values(1,'凭证','A-1','会计')");
    run("insert into do_interior_his(fntimes,fnumber,fjdate,fjperson,fjbdate) values(1,'F-1','2024-05-01','张三','2024-05-08')");
    // The subselects return a single rid only because each table holds exactly the one row
    // inserted here.
    run("insert into do_interior_catalog(orderno,name,fnumber,dossier,finter,fstate) select 1,'凭证一','F-1',"
        "(select rid from do_dossier_catalog),(select rid from do_interior_his),'已借'");
    // Each layout file with the "<table>_<column>" names the window reads from its result.
    const std::vector<std::pair<std::string, std::vector<std::string>>> layouts = {
        {"grd_do_dossier_catalog_mtn.txt",
         {"do_dossier_catalog_rid", "do_dossier_catalog_name", "do_dossier_catalog_fnumber", "do_dossier_catalog_dotype",
          "do_dossier_catalog_hfyear", "do_dossier_catalog_htyear", "do_dossier_catalog_limter",
          "do_dossier_catalog_hposition", "do_dossier_catalog_descr"}},
        {"grd_do_interior_catalog_mtn.txt",
         {"do_interior_catalog_rid", "do_interior_catalog_name", "do_interior_catalog_fnumber",
          "do_interior_catalog_dossier", "do_interior_catalog_duty", "do_interior_catalog_fsource",
          "do_interior_catalog_fdate", "do_interior_catalog_limter", "do_interior_catalog_secretlvl",
          "do_interior_catalog_pages", "do_interior_catalog_pagecount", "do_interior_catalog_descr",
          "do_interior_catalog_finter", "do_interior_catalog_fstate", "do_interior_catalog_ftimes",
          "do_interior_his_fjperson"}},
        {"grd_do_interior_hint.txt",
         {"do_interior_catalog_rid", "do_interior_catalog_orderno", "do_interior_catalog_name",
          "do_interior_catalog_finter", "do_interior_his_fnumber", "do_interior_his_fjdate", "do_interior_his_fjperson",
          "do_interior_his_fjbdate", "do_interior_his_ovdates", "do_interior_catalog_fstate"}},
    };
    for (const auto& [file, fields] : layouts) {
        SCOPED_TRACE(file);
        Variant layout;
        // The layout is read from the server's runtime data as the window reads it, with
        // backslashes in the server path.
        ASSERT_TRUE(OpenServerFile(global(), "Console\\RunTimeData\\grid\\" + file, layout));
        TOVDBGrids grid;
        grid.LoadLayout(layout);
        // Every layout must carry the row-selection column "selectcol" of type ctSelected; the
        // flag is or-ed over all columns.
        bool checkColumn = false;
        for (const auto& column : grid.Columns())
            checkColumn |= column->FieldName == QStringLiteral("selectcol") && column->ColumnType == ctSelected;
        EXPECT_TRUE(checkColumn);
        Variant records;
        // The layout's own SQL is run as is, so a column missing from it fails here rather than in
        // the window.
        ASSERT_TRUE(RunServerQuery(global(), grid._SQLStr().toStdString(), records));
        ASSERT_TRUE(records.isRecordset());
        // Exactly one row: the joins neither drop the linked rows nor repeat them.
        ASSERT_EQ(records.recordset()->recordCount(), 1u);
        // fieldIndex is negative for an absent name; the name is printed on failure.
        for (const auto& field : fields) EXPECT_GE(records.recordset()->fieldIndex(field.c_str()), 0) << field;
        // Both file layouts join the history through finter, so the borrower seeded there reaches
        // their result.
        if (file != "grd_do_dossier_catalog_mtn.txt") {
            EXPECT_EQ(records.recordset()->value("do_interior_his_fjperson").toText(), "张三");
        }
    }
}

// Both print items on the rows their grids show: the template read from the server as the
// window reads it, the grid's rows bound to MastSec, the PDF read back with pdftotext.
TEST_P(DossierLayouts, BothListsPrintTheirGridsRowsToPdf) {
    // The location "三号柜" and the duty "财务科" are seeded so the printout can be checked for values
    // beyond name and number.
    run("insert into do_dossier_catalog(orderno,name,fnumber,dotype,hposition) values(1,'会计凭证','A-7','会计','三号柜')");
    run("insert into do_interior_catalog(orderno,name,fnumber,dossier,duty,fstate) select 1,'一月凭证','F-31',"
        "(select rid from do_dossier_catalog),'财务科','未借'");
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> items = {
        {"案卷一览表", "grd_do_dossier_catalog_mtn.txt", {"会计凭证", "A-7", "三号柜", "合计 1 卷"}},
        {"文件一览表", "grd_do_interior_catalog_mtn.txt", {"一月凭证", "F-31", "财务科", "合计 1 件"}},
    };
    // Each item pairs a report template with the grid whose rows it prints and the words expected
    // in the PDF, the closing totals among them.
    for (const auto& [title, layoutFile, expected] : items) {
        SCOPED_TRACE(title);
        Variant layout;
        ASSERT_TRUE(OpenServerFile(global(), "Console\\RunTimeData\\grid\\" + layoutFile, layout));
        TOVDBGrids grid;
        grid.LoadLayout(layout);
        Variant records;
        ASSERT_TRUE(RunServerQuery(global(), grid._SQLStr().toStdString(), records));
        orvex::MemoryStream stream;
        // The template is read from the server into a stream, as the window reads it, and loaded
        // from there.
        ASSERT_TRUE(OpenServerFileToStream(global(), "Console\\RunTimeData\\Report\\" + title + ".rept", stream));
        TOvReport report;
        report.LoadFromMemoryStream(stream);
        // Company and operator are set before PrepareReport; the company is checked in the printed
        // text below.
        report.Company = QStringLiteral("测试单位");
        report.OperatorName = QStringLiteral("管理员");
        // The rows are bound to the "MastSec" section; a template without it stops the item here.
        TOvSecColumn* section = report.Sections().FindSection(QStringLiteral("MastSec"));
        ASSERT_NE(section, nullptr);
        section->SetRecordset(records);
        PreparedReport prepared;
        ASSERT_TRUE(report.PrepareReport(prepared));
        const auto pdf = folder() / (title + ".pdf");
        QString error;
        // The export error text is printed on failure.
        ASSERT_TRUE(exportPdf(prepared, QString::fromStdString(pdf.string()), &error)) << error.toStdString();
        // The whole PDF's text, so the title, company and seeded values can each be searched.
        const std::string text = pdfText(pdf);
        EXPECT_NE(text.find(title), std::string::npos) << text;
        EXPECT_NE(text.find("测试单位"), std::string::npos) << text;
        for (const auto& word : expected) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    }
}

// Every shipped list printed with the longest value each of its columns allows (the widths the
// database gives its columns, in GBK bytes): each printed cell, read back from the PDF by pdftotext
// within the cell's own rectangle, shows its whole value, its row grown to the wrapped text; a cell
// of the card whose memo cannot grow shows the start of its value and the cut's mark. With
// ORVEX_SHOTS, the first page of each as an image (pdftoppm).
TEST_P(DossierLayouts, EveryShippedListPrintsItsLongestValuesWhole) {
    // A long text without spaces, repeated as often as a column's width needs.
    const QString longText = QStringLiteral("泓岭市人民政府办公室关于二〇〇五年度城市建设规划调整工作的请示及批复");
    // The tables whose columns a template's fields name: "<table>_<column>", or a column of one of them.
    const std::vector<std::pair<std::string, std::vector<std::string>>> templates = {
        {"案卷一览表", {"do_dossier_catalog"}}, {"文件一览表", {"do_interior_catalog"}},
        {"借阅历史", {"do_interior_his", "do_interior_catalog"}}, {"人员一览表", {"sm_opr"}},
        {"通讯录一览表", {"sm_partaker"}}, {"通讯录档案卡", {"sm_partaker"}},
    };
    for (const auto& [title, tables] : templates) {
        SCOPED_TRACE(title);
        orvex::MemoryStream stream;
        ASSERT_TRUE(OpenServerFileToStream(global(), "Console\\RunTimeData\\Report\\" + title + ".rept", stream));
        TOvReport report;
        report.LoadFromMemoryStream(stream);
        // The columns the template names ("<table>_<column>"), or all of a table's whose columns
        // it names bare, with the widths the database gives them (the raw query may read only the
        // columns a list shows of the operators' table).
        std::map<std::string, orvex::FieldDef> columns;
        // A bare column name is found under each table; with two tables the first one listed wins,
        // since emplace keeps the first entry.
        for (const std::string& table : tables) {
            QStringList named;
            for (const TOvSecView& band : report.Document().Pages.front().Bands)
                for (const TOvMemoView& view : band.Views)
                    if (view.Memo.startsWith(QStringLiteral("[%1_").arg(QString::fromStdString(table))) && view.Memo.endsWith(QLatin1Char(']')))
                        named << view.Memo.mid(static_cast<qsizetype>(table.size()) + 2).chopped(1);
            named.removeDuplicates();
            // If the template names no column of the table as "<table>_<column>", every column is
            // read.
            const std::string list = named.isEmpty() ? "*" : named.join(QStringLiteral(", ")).toStdString();
            Variant records;
            // "where 1 = 0" returns no rows, but the recordset still carries each column's type
            // and defined size.
            ASSERT_TRUE(RunServerQuery(global(), "select " + list + " from " + table + " where 1 = 0", records)) << table;
            for (const orvex::FieldDef& def : records.recordset()->fields()) {
                columns.emplace(table + "_" + def.name, def);
                columns.emplace(def.name, def);
            }
        }
        // The fields the data band prints, each the longest text its column takes.
        std::vector<orvex::FieldDef> fields;
        std::vector<Variant> row;
        // Only views of the data band bound to "MastSec" are filled, and only memos that are
        // wholly one "[field]".
        for (const TOvSecView& band : report.Document().Pages.front().Bands) {
            if (band.DataSet != QStringLiteral("MastSec")) continue;
            for (const TOvMemoView& view : band.Views) {
                const QString memo = view.Memo;
                if (!memo.startsWith(QLatin1Char('[')) || !memo.endsWith(QLatin1Char(']'))) continue;
                const std::string name = memo.mid(1, memo.size() - 2).toStdString();
                const auto found = columns.find(name);
                // A field counts as text only when its column is known, of a text type, and has a
                // positive width.
                const bool text = found != columns.end() && orvex::isTextType(found->second.type) && found->second.definedSize > 0;
                if (!text) {
                    // A count or a date: its widest value as it prints.
                    fields.push_back({name, orvex::AdoType::adVarChar, 20});
                    const bool count = found != columns.end() && found->second.type == orvex::AdoType::adInteger;
                    row.push_back(Variant(std::string(count ? "2147483647" : "2026-12-31")));
                    continue;
                }
                // The column's width counts GBK bytes: two a Chinese character, one the last letter.
                const int width = found->second.definedSize;
                // The width in GBK bytes is kept as the field's width in the recordset built
                // below.
                fields.push_back({name, orvex::AdoType::adVarChar, width});
                QString value;
                while (value.size() < width) value += longText;
                // (width - 1) / 2 Chinese characters plus one "Z": width 50 gives 24 characters,
                // 48 bytes plus 1 makes 49; width 51 gives 25, 50 plus 1 makes exactly 51.
                row.push_back(Variant(value.left((width - 1) / 2).append(QLatin1Char('Z')).toStdString()));
            }
        }
        ASSERT_FALSE(fields.empty());
        auto records = std::make_shared<orvex::Recordset>(fields);
        // Two identical rows, so each field prints at least twice, which the closing cell count
        // relies on.
        for (int n = 0; n < 2; ++n) records->appendRow(row);
        TOvSecColumn* section = report.Sections().FindSection(QStringLiteral("MastSec"));
        ASSERT_NE(section, nullptr);
        section->SetRecordset(records);
        // The lending history's header variables, as its window gives them.
        if (TOvSecColumn* macro = report.Sections().FindSection(QStringLiteral("MacSec"))) {
            auto labels = std::make_shared<orvex::Recordset>(
                std::vector<orvex::FieldDef>{{"label", orvex::AdoType::adVarChar, 20}, {"value", orvex::AdoType::adVarChar, 20}});
            for (const char* label : {"制表人", "开始日期", "结束日期", "文件编号", "借阅人员"})
                labels->appendRow({Variant(std::string(label)), Variant(std::string("x"))});
            macro->SetRecordset(labels);
        }
        PreparedReport prepared;
        ASSERT_TRUE(report.PrepareReport(prepared)) << shownTexts().back();
        const auto pdf = folder() / (title + ".pdf");
        QString error;
        ASSERT_TRUE(exportPdf(prepared, QString::fromStdString(pdf.string()), &error)) << error.toStdString();
        // Only when ORVEX_SHOTS is set and not empty: the first page at 60 dpi as PNG, named after
        // the template.
        if (const char* shots = std::getenv("ORVEX_SHOTS"); shots && *shots)
            std::system(("pdftoppm -png -r 60 -f 1 -l 1 '" + pdf.string() + "' '" + shots + "/printed_" + title + "'").c_str());
        // The card is the one template whose cut cells are accepted with an ellipsis.
        const bool card = title == "通讯录档案卡";
        int cells = 0;
        for (std::size_t page = 0; page < prepared.pages.size(); ++page)
            for (const PreparedObject& object : prepared.pages[page].objects) {
                // Only printed data-band cells drawn from a field memo are checked; empty ones and
                // fixed texts are passed over.
                if (object.band->DataSet != QStringLiteral("MastSec") || object.text.isEmpty() ||
                    !object.view->Memo.startsWith(QLatin1Char('[')))
                    continue;
                ++cells;
                // PDF points are three quarters of the page's pixels.
                const QRectF r(object.rect.left() * 0.75, object.rect.top() * 0.75, object.rect.width() * 0.75,
                               object.rect.height() * 0.75);
                // The crop starts at the rounded-up corner and is one point narrower and shorter
                // than the cell; a 75-point width gives -W 74, so the neighbours' text is not read
                // with it.
                const std::string command = "pdftotext -f " + std::to_string(page + 1) + " -l " + std::to_string(page + 1) +
                                            " -x " + std::to_string(int(std::ceil(r.left()))) + " -y " +
                                            std::to_string(int(std::ceil(r.top()))) + " -W " + std::to_string(int(r.width()) - 1) +
                                            " -H " + std::to_string(int(r.height()) - 1) + " '" + pdf.string() + "' -";
                // pclose is the deleter, so the pipe is closed however the block ends.
                std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
                std::string read;
                char buffer[4096];
                while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) read.append(buffer, n);
                QString printed = QString::fromStdString(read);
                // Whitespace is removed, so the line breaks of wrapped text do not count; the
                // values compared contain none.
                printed.remove(QRegularExpression(QStringLiteral("\\s")));
                const QString value = object.text;
                // A card cell cut short ends with "…" (U+2026); what is printed before the mark
                // must be the start of the value.
                if (card && printed.endsWith(QChar(0x2026))) {
                    EXPECT_TRUE(value.startsWith(printed.chopped(1))) << printed.toStdString();
                    continue;
                }
                // Any other cell must show its value whole, wrapped onto as many lines as the
                // grown row needs; the view's name is printed on failure.
                EXPECT_EQ(printed.toStdString(), value.toStdString()) << object.view->Name.toStdString();
            }
        // At least one cell from each of the two rows was checked.
        EXPECT_GE(cells, 2);
    }
}

// Runs each layout test on SQLite and on PostgreSQL through the host, the latter skipped when it
// cannot be started.
INSTANTIATE_TEST_SUITE_P(Backends, DossierLayouts, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         [](const testing::TestParamInfo<Backend>& info) {
                             // Readable suffixes for the generated test names.
                             return info.param == Backend::SQLite ? "SQLite" : "PostgresHost";
                         });

}  // namespace
