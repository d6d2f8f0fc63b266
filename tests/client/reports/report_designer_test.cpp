// The report designer on a TOvReport, offscreen: bands and the sections they add, memos placed,
// moved and resized with the mouse and keys, the field drop, the data tools, the section dialog,
// saving through the report's events, the close question, and the template author's program.
#include <cstdlib>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFormLayout>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "client/reports/designer/designer_program.h"
#include "client/reports/designer/property_panel.h"
#include "client/reports/designer/report_designer.h"
#include "client/reports/designer/secmtn.h"
#include "client/reports/ovreport.h"
#include "client/reports/report_preview.h"
#include "client/reports/rept_format.h"
#include "platform/registry.h"
#include "platform/ui_service.h"
#include "tests/client/reports/report_fixture.h"

using namespace report_test;

namespace {

// Each test works on one TOvReport held by the fixture and a designer opened on it; boxes go to a
// RecordingUiService, and ORVEX_REGISTRY is pointed into a temporary directory made for the test.
class ReportDesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The last argument 1 lets setenv overwrite a value already set, so each test gets a path
        // inside its own temporary directory.
        setenv("ORVEX_REGISTRY", dir_.filePath("registry").toLocal8Bit().constData(), 1);
        previous_ = orvex::ui::installUiService(ui_);
    }
    void TearDown() override {
        // Previews a test leaves open are collected from the top-level windows through QPointer,
        // so one already gone by the time the loop reaches it yields a null pointer, which delete
        // ignores.
        std::vector<QPointer<QWidget>> previews;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrPreviewForm*>(w)) previews.emplace_back(w);
        for (const QPointer<QWidget>& w : previews) delete w.data();
        // The designer is deleted after clearing WA_DeleteOnClose, and all windows go before the
        // earlier UI service is put back, so a box raised while they are destroyed still reaches
        // the recording service.
        if (designer_) {
            designer_->setAttribute(Qt::WA_DeleteOnClose, false);
            delete designer_.data();
        }
        orvex::ui::installUiService(previous_);
    }

    TfrDesignerForm* open(const QString& source = {}) {
        // With no source the designer opens on whatever report_ holds already, which several tests
        // set up themselves before calling open.
        if (!source.isEmpty()) {
            const ReptSource parsed = parseReptSource(source);
            const std::string bytes = writeRept(parsed.document, parsed.sectionNames, {});
            orvex::MemoryStream stream;
            stream.write(bytes.data(), bytes.size());
            report_.LoadFromMemoryStream(stream);
        }
        // The name passed here is the one the window title and the close question show.
        designer_ = new TfrDesignerForm(&report_, QStringLiteral("test.rept"));
        designer_->show();
        // The window is made active and awaited so key clicks sent to its page reach it.
        QApplication::setActiveWindow(designer_);
        EXPECT_TRUE(QTest::qWaitForWindowActive(designer_));
        return designer_;
    }

    // Finds one of the designer's actions by object name; null when there is none.
    QAction* action(const char* name) { return designer_->findChild<QAction*>(name); }
    // The report's section names in collection order, duplicates included.
    QStringList sectionNames() {
        QStringList names;
        for (int i = 0; i < report_.Sections().Count(); ++i) names << report_.Sections().GetSection(i)->SectionName();
        return names;
    }
    // The template as a save hands it over, read back.
    ReptContent savedTemplate() {
        ReptContent content;
        // The handler reads the stream it is handed with readRept, so the content is exactly what
        // the designer gave to the report's save event.
        report_._OnDesignSaveReport = [&](QObject*, orvex::MemoryStream& stream) {
            const auto& b = stream.bytes();
            content = readRept(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        };
        EXPECT_TRUE(designer_->save());
        return content;
    }

    QTemporaryDir dir_;
    std::shared_ptr<orvex::ui::RecordingUiService> ui_ = std::make_shared<orvex::ui::RecordingUiService>();
    std::shared_ptr<orvex::ui::UiService> previous_;
    TOvReport report_;
    QPointer<TfrDesignerForm> designer_;
};

// Band 0 is the master header with memo HName and band 1 the master data band over MastSec with
// memo DName; the tests address them by these indices.
const QString kListTemplate = QStringLiteral(R"(
sections MastSec
page width=2100 height=2970 margins=100,100,100,100
band MasterHeader name=MasterHeader1 height=26
memo name=HName left=0 top=0 width=200 height=26 text="姓名" treetext="姓名" field="name"
band MasterData name=MasterData1 height=22 dataset=MastSec
memo name=DName left=0 top=0 width=200 height=22 text="[name]" field="name"
)");

TEST_F(ReportDesignerTest, InsertingBandsAddsTheirSections) {
    struct Case {
        const char* behaviour;
        std::vector<TSecType> bands;
        QStringList sections;
        std::vector<TSecType> types;
    };
    // Each master data band adds its own MastSec; a page header and a title share one MacSec whose
    // type stays that of the first band inserted; data bands add DtlSec, SubDtlSec and CrsSec; an
    // overlay's section takes its band's name.
    const Case cases[] = {
        {"two master data bands give two MastSec", {stMasterData, stMasterData}, {"MastSec", "MastSec"},
         {stMasterData, stMasterData}},
        {"a page header then a title give one MacSec", {stPageHeader, stReportTitle}, {"MacSec"}, {stPageHeader}},
        {"data bands name their sections", {stDetailData, stSubDetailData, stCrossData},
         {"DtlSec", "SubDtlSec", "CrsSec"}, {stDetailData, stSubDetailData, stCrossData}},
        {"an overlay is named like its band", {stOverlay}, {"Overlay1"}, {stOverlay}},
        {"headers and footers share the macro section", {stMasterHeader, stGroupFooter, stChild}, {"MacSec"},
         {stMasterHeader}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Sections and document are emptied before each case so the section list reflects only the
        // bands inserted in it.
        report_.Sections().Clear();
        report_.EditDocument() = ReportDocument();
        open();
        for (TSecType type : c.bands) designer_->insertBand(type);
        EXPECT_EQ(sectionNames(), c.sections);
        for (int i = 0; i < report_.Sections().Count(); ++i)
            EXPECT_EQ(report_.Sections().GetSection(i)->SectionType(), c.types[i]);
        // One band per insertBand call, whether or not a section was added for it.
        EXPECT_EQ(designer_->reportPage().Bands.size(), c.bands.size());
        if (c.sections.contains("MastSec")) {  // the first of equal names is the one found
            EXPECT_EQ(report_.Sections().FindSection("mastsec"), report_.Sections().GetSection(0));
        }
        // Each case opens its own designer, so the one from this case is deleted here instead of
        // closed.
        designer_->setAttribute(Qt::WA_DeleteOnClose, false);
        delete designer_.data();
    }
}

TEST_F(ReportDesignerTest, TheDesignersOwnTextsAreChinese) {
    open();
    EXPECT_EQ(designer_->windowTitle(), QStringLiteral("报表设计器 - test.rept"));
    EXPECT_EQ(designer_->findChild<QDockWidget*>("InspectorDock")->windowTitle(), QStringLiteral("对象查看器"));
    EXPECT_EQ(designer_->dbFieldsWindow()->windowTitle(), QStringLiteral("数据库字段"));
    EXPECT_EQ(action("InsertBand")->text(), QStringLiteral("新建数据带..."));
    EXPECT_EQ(action("InsertFields")->text(), QStringLiteral("数据库字段列表..."));
    EXPECT_EQ(action("InsertDBField")->text(), QStringLiteral("插入数据库字段"));
    // No caption the operator meets is in English: menus, actions, docks, tool bars.
    const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
    for (QAction* a : designer_->findChildren<QAction*>())
        EXPECT_FALSE(a->text().remove(QStringLiteral("&")).contains(english)) << a->text().toStdString();
    for (QWidget* w : designer_->findChildren<QWidget*>()) {
        if (w->isWindow() || qobject_cast<QDockWidget*>(w) || qobject_cast<QToolBar*>(w)) {
            EXPECT_FALSE(w->windowTitle().contains(english)) << w->windowTitle().toStdString();
        }
    }
    QStringList shown;
    QString title;
    // The band dialog is modal, so it is read from a zero-delay timer that runs inside its event
    // loop once trigger opens it; rejecting it lets trigger return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle();
        auto* list = dialog->findChild<QListWidget*>("BandTypes");
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        dialog->reject();
    });
    action("InsertBand")->trigger();
    EXPECT_EQ(title, QStringLiteral("新建数据带"));
    // The list holds 22 band types, each at the row of its TSecType value, which is why the
    // TSecType constants index it.
    ASSERT_EQ(shown.size(), 22);
    EXPECT_EQ(shown[stReportTitle], QStringLiteral("报表标题"));
    EXPECT_EQ(shown[stMasterData], QStringLiteral("主项数据"));
    EXPECT_EQ(shown[stChild], QStringLiteral("子数据带"));
    EXPECT_FALSE(shown.join(QString()).contains(english));
}

TEST_F(ReportDesignerTest, NewBandDialogInsertsTheChosenType) {
    open();
    // Choosing the row at stMasterData and accepting inserts a band of that type.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* list = dialog->findChild<QListWidget*>("BandTypes");
        ASSERT_EQ(list->count(), 22);
        list->setCurrentRow(stMasterData);
        dialog->accept();
    });
    action("InsertBand")->trigger();
    ASSERT_EQ(designer_->reportPage().Bands.size(), 1u);
    EXPECT_EQ(designer_->reportPage().Bands[0].Type, stMasterData);
    // The band is named after its type with a number counted from 1, and it runs over the section
    // inserted with it.
    EXPECT_EQ(designer_->reportPage().Bands[0].Name, "MasterData1");
    EXPECT_EQ(designer_->reportPage().Bands[0].DataSet, "MastSec") << "the band runs over the section made for it";
    EXPECT_EQ(sectionNames(), QStringList{"MastSec"});
}

TEST_F(ReportDesignerTest, DataToolsWorkOnlyWhileMastSecHasARecordSet) {
    open(kListTemplate);
    // Before any record set is bound to MastSec, F5 opens no preview and Insert no fields window,
    // and the three data actions are disabled.
    QWidget* page = designer_->page();
    page->setFocus();
    QTest::keyClick(page, Qt::Key_F5);
    QTest::keyClick(page, Qt::Key_Insert);
    EXPECT_EQ(report_.LastPreview(), nullptr);
    EXPECT_FALSE(designer_->dbFieldsWindow()->isVisible());
    EXPECT_FALSE(action("FilePreview")->isEnabled());
    EXPECT_FALSE(action("InsertDBField")->isEnabled());
    EXPECT_FALSE(action("InsertFields")->isEnabled());

    report_.Sections().FindSection("MastSec")->SetRecordset(people(3));
    // updateTools re-evaluates the actions after binding; then Insert shows the fields window and
    // F5 makes a one-page preview of the three rows.
    designer_->updateTools();
    QTest::keyClick(page, Qt::Key_Insert);
    EXPECT_TRUE(designer_->dbFieldsWindow()->isVisible());
    QTest::keyClick(page, Qt::Key_F5);
    ASSERT_NE(report_.LastPreview(), nullptr);
    EXPECT_EQ(report_.LastPreview()->report().pages.size(), 1u);
}

TEST_F(ReportDesignerTest, DroppingAFieldFillsTheMemosFieldData) {
    open(kListTemplate);
    report_.Sections().FindSection("MastSec")->SetRecordset(people(3));
    // dropField returns the index of the memo it adds to band 1, or -1 when the section has no
    // such field.
    const int memo = designer_->dropField(1, QPoint(300, 0), "MastSec", "amount");
    ASSERT_GE(memo, 0);
    const TOvMemoView& view = designer_->reportPage().Bands[1].Views[memo];
    EXPECT_EQ(view.FieldName, "amount");
    // Type and size come from the record set's field: the double amount gives ftFloat with size 0,
    // the text name ftString with size 20.
    EXPECT_EQ(view.FieldType, ftFloat);
    EXPECT_EQ(view.FieldSize, 0);
    // The memo text names the section and the quoted field.
    EXPECT_EQ(view.Memo, "[MastSec.\"amount\"]");
    const int name = designer_->dropField(1, QPoint(400, 0), "MastSec", "name");
    EXPECT_EQ(designer_->reportPage().Bands[1].Views[name].FieldSize, 20);
    EXPECT_EQ(designer_->reportPage().Bands[1].Views[name].FieldType, ftString);
    EXPECT_EQ(designer_->dropField(1, QPoint(0, 0), "MastSec", "nosuch"), -1);
    EXPECT_TRUE(designer_->isModified());

    // The dropped field shows its values in the preview.
    QTest::keyClick(designer_->page(), Qt::Key_F5);
    ASSERT_NE(report_.LastPreview(), nullptr);
    EXPECT_EQ(textsOf(report_.LastPreview()->report(), designer_->reportPage().Bands[1].Views[memo].Name),
              (QStringList{"1", "2", "3"}));
}

TEST_F(ReportDesignerTest, SectionDialogListsAndDeletesSections) {
    open(QStringLiteral("sections MastSec MacSec DtlSec\npage width=2100 height=2970\nband MasterData name=MasterData1 height=20 dataset=MastSec\n"));
    QStringList shownList;
    int removed = -1;
    QTimer::singleShot(0, [&] {
        // Ctrl+M opens the section dialog modally, so it is driven from a zero-delay timer inside
        // its event loop.
        auto* dialog = qobject_cast<TSecMtn*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->size(), QSize(229, 140));
        QListWidget* list = dialog->list();
        // The list starts with two fixed entries, [无] and 虚拟数据集, followed by the section names
        // sorted, which puts MacSec at row 3.
        for (int i = 0; i < list->count(); ++i) shownList << list->item(i)->text();
        // Delete on row 0 removes nothing, and Shift+Delete on MacSec removes nothing either; only
        // the plain Delete removes it, which removedCount reports as one.
        list->setCurrentRow(0);  // "[无]" cannot be deleted
        QTest::keyClick(list, Qt::Key_Delete);
        list->setCurrentRow(3);  // "MacSec" after sorting
        QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);  // with a modifier: nothing
        QTest::keyClick(list, Qt::Key_Delete);
        removed = dialog->removedCount();
        // Button1 closes the dialog; the deletion reaches the report's sections, which keep their
        // relative order.
        QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
    QTest::keyClick(designer_->page(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(shownList, (QStringList{"[无]", "虚拟数据集", "DtlSec", "MacSec", "MastSec"}));
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(sectionNames(), (QStringList{"MastSec", "DtlSec"}));
    EXPECT_TRUE(designer_->isModified());
}

TEST_F(ReportDesignerTest, SavingHandsTheTemplateToTheReportsEvent) {
    open(kListTemplate);
    // The page footer band adds MacSec, and the change marks the designer as modified.
    designer_->insertBand(stPageFooter);
    ASSERT_TRUE(designer_->isModified());
    // With no _OnDesignSaveReport handler save returns false and the designer stays modified.
    EXPECT_FALSE(designer_->save());  // no handler: nothing saved
    EXPECT_TRUE(designer_->isModified());

    // Through the handler installed by savedTemplate the save succeeds and clears the mark; the
    // template holds the two list bands plus the footer, and MastSec then MacSec.
    const ReptContent saved = savedTemplate();
    EXPECT_FALSE(designer_->isModified());
    ASSERT_EQ(saved.document.Pages.size(), 1u);
    EXPECT_EQ(saved.document.Pages[0].Bands.size(), 3u);
    EXPECT_EQ(saved.sectionNames, (QStringList{"MastSec", "MacSec"}));
}

TEST_F(ReportDesignerTest, CloseQuestionAnswers) {
    struct Case {
        const char* behaviour;
        int answer;
        bool handler;
        bool closes;
        int closeState;  // -1: not raised
        bool stream;
        bool modifiedAfter;
    };
    // The close question is a Yes/No/Cancel box; closeState is the value handed to
    // _OnCloseSaveReport, -1 when the handler is not called, and stream tells whether it got a
    // template stream with content.
    const Case cases[] = {
        {"No closes without saving", orvex::ui::IDNO, true, true, 7, false, true},
        {"Yes saves into the handler", orvex::ui::IDYES, true, true, 6, true, false},
        {"Yes without a handler says nothing was saved", orvex::ui::IDYES, false, true, -1, false, true},
        {"Cancel stays open", orvex::ui::IDCANCEL, true, false, -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        ui_->clear();
        int state = -1;
        bool gotStream = false;
        // The handler is reset each case so a case without one really has none.
        report_._OnCloseSaveReport = nullptr;
        if (c.handler)
            report_._OnCloseSaveReport = [&](QObject* sender, std::uint16_t s, orvex::MemoryStream* stream) {
                EXPECT_EQ(sender, &report_);
                state = s;
                gotStream = stream && stream->size() > 60;
            };
        open(kListTemplate);
        // WA_DeleteOnClose is cleared so the window survives close and can be checked, then
        // deleted at the end of the case.
        designer_->setAttribute(Qt::WA_DeleteOnClose, false);
        designer_->insertBand(stPageFooter);
        // Sets the answer the next box returns; the first box shown must be the close question
        // naming test.rept.
        ui_->answer(c.answer);
        EXPECT_EQ(designer_->close(), c.closes);
        const auto shown = ui_->shown();
        ASSERT_GE(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "确认");
        EXPECT_EQ(shown[0].text, "保存变动 到 test.rept?");
        EXPECT_EQ(shown[0].flags, orvex::ui::MB_YESNOCANCEL | orvex::ui::MB_ICONQUESTION);
        // No calls the handler without saving and leaves the designer modified; Yes saves and
        // clears the mark; without a handler Yes still closes but the designer stays modified;
        // Cancel keeps the window open and calls nothing.
        EXPECT_EQ(state, c.closeState);
        EXPECT_EQ(gotStream, c.stream);
        EXPECT_EQ(designer_->isModified(), c.modifiedAfter);
        // Yes without a handler adds a second box saying nothing was saved.
        if (!c.handler && c.answer == orvex::ui::IDYES) {
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_NE(shown[1].text.find("没有保存"), std::string::npos);
        }
        delete designer_.data();
    }
}

TEST_F(ReportDesignerTest, MouseInsertsMovesAndResizesAMemo) {
    open(kListTemplate);
    DesignerPage* page = designer_->page();
    // A grid of 4 with snapping on, so positions set with the mouse land on multiples of 4.
    page->setGrid(4, true);
    action("InsertMemo")->trigger();
    const QRect band = page->bandRect(1);
    // The click at (301, 1) inside band 1 places a new memo at (300, 0), the nearest multiples of
    // 4, with the default size 100 by 24, and selects it.
    QTest::mouseClick(page, Qt::LeftButton, {}, band.topLeft() + QPoint(301, 1));
    const auto& views = designer_->reportPage().Bands[1].Views;
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(QRect(views[1].Left, views[1].Top, views[1].Width, views[1].Height), QRect(300, 0, 100, 24));
    ASSERT_EQ(page->selection().size(), 1u);

    // Drag by (41, 3): snapped to the grid of 4.
    const QPoint inside = page->viewRect(1, 1).center();
    QTest::mousePress(page, Qt::LeftButton, {}, inside);
    QTest::mouseMove(page, inside + QPoint(20, 1));
    QTest::mouseMove(page, inside + QPoint(41, 3));
    QTest::mouseRelease(page, Qt::LeftButton, {}, inside + QPoint(41, 3));
    EXPECT_EQ(views[1].Left, 340);
    EXPECT_EQ(views[1].Top, 4);

    // The handle at the lower right corner resizes.
    const QPoint corner = page->viewRect(1, 1).bottomRight();
    // Pressing on the lower right corner takes the resize handle, not the body: pulled by (28,
    // 10), the memo grows from 100 by 24 to 128 by 36 on the grid while its position stays.
    QTest::mousePress(page, Qt::LeftButton, {}, corner);
    QTest::mouseMove(page, corner + QPoint(28, 10));
    QTest::mouseRelease(page, Qt::LeftButton, {}, corner + QPoint(28, 10));
    EXPECT_EQ(QRect(views[1].Left, views[1].Top, views[1].Width, views[1].Height), QRect(340, 4, 128, 36));

    // Arrow keys move by a pixel, with Shift they resize; undo takes back the last change.
    QTest::keyClick(page, Qt::Key_Right);
    QTest::keyClick(page, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(QRect(views[1].Left, views[1].Top, views[1].Width, views[1].Height), QRect(341, 4, 128, 37));
    // Undo takes back only the last step, the height, and leaves left at 341.
    action("EditUndo")->trigger();
    EXPECT_EQ(designer_->reportPage().Bands[1].Views[1].Height, 36);

    // The saved template holds the new rectangle.
    const ReptContent saved = savedTemplate();
    const TOvMemoView& stored = saved.document.Pages[0].Bands[1].Views[1];
    EXPECT_EQ(QRect(stored.Left, stored.Top, stored.Width, stored.Height), QRect(341, 4, 128, 36));
    EXPECT_EQ(stored.Name, views[1].Name);
}

TEST_F(ReportDesignerTest, BandLowerEdgeDragResizesAndShiftClickSelectsSeveral) {
    open(kListTemplate);
    DesignerPage* page = designer_->page();
    // A grid of 1 with snapping off, so a drag moves by exactly the mouse distance.
    page->setGrid(1, false);
    const QRect band = page->bandRect(1);
    // Pressing on the band's bottom row takes its lower edge; dragged 18 pixels down, the height
    // goes from 22 to 40.
    const QPoint edge(band.left() + 400, band.bottom());
    QTest::mousePress(page, Qt::LeftButton, {}, edge);
    QTest::mouseMove(page, edge + QPoint(0, 18));
    QTest::mouseRelease(page, Qt::LeftButton, {}, edge + QPoint(0, 18));
    EXPECT_EQ(designer_->reportPage().Bands[1].Height, 40);

    QTest::mouseClick(page, Qt::LeftButton, {}, page->viewRect(0, 0).center());
    // Shift adds the data band's memo to the selection already holding the header's memo.
    QTest::mouseClick(page, Qt::LeftButton, Qt::ShiftModifier, page->viewRect(1, 0).center());
    ASSERT_EQ(page->selection().size(), 2u);
    // Left moves each selected memo by one pixel, from 0 to -1, with no stop at 0; Delete then
    // removes both from their bands.
    QTest::keyClick(page, Qt::Key_Left);
    EXPECT_EQ(designer_->reportPage().Bands[0].Views[0].Left, -1);
    EXPECT_EQ(designer_->reportPage().Bands[1].Views[0].Left, -1);
    QTest::keyClick(page, Qt::Key_Delete);
    EXPECT_TRUE(designer_->reportPage().Bands[0].Views.empty());
    EXPECT_TRUE(designer_->reportPage().Bands[1].Views.empty());
}

TEST_F(ReportDesignerTest, InspectorOffersTheMemosAddedPropertiesAndUseMultiTitleOnMasterHeaders) {
    open(kListTemplate);
    TObjectInspector* inspector = designer_->inspector();
    DesignerPage* page = designer_->page();
    // A selection pair is a band index and a view index, -1 selecting the band itself;
    // UseMultiTitle is offered for the master header band but not for the master data band.
    page->setSelection({{0, -1}});
    EXPECT_TRUE(inspector->isOffered("UseMultiTitle"));
    page->setSelection({{1, -1}});
    EXPECT_FALSE(inspector->isOffered("UseMultiTitle"));
    page->setSelection({{1, 0}});
    // A memo offers the four field properties used when grid columns are built.
    for (const char* name : {"TreeText", "FieldName", "FieldType", "FieldSize"}) EXPECT_TRUE(inspector->isOffered(name));
    auto* types = qobject_cast<QComboBox*>(inspector->editor("FieldType"));
    ASSERT_TRUE(types);
    QStringList items;
    for (int i = 0; i < types->count(); ++i) items << types->itemText(i);
    // The type choices are the entries of kFieldTypeList in order, separated by ';'.
    EXPECT_EQ(items.join(';'), QString::fromLatin1(kFieldTypeList));
    types->setCurrentIndex(items.indexOf("ftMemo"));
    // The choice is taken from the activated signal, so it is emitted by hand after the index is
    // set; the memo's FieldType then reads ftMemo.
    emit types->activated(types->currentIndex());
    EXPECT_EQ(designer_->reportPage().Bands[1].Views[0].FieldType, ftMemo);

    page->setSelection({{0, -1}});
    auto* multi = qobject_cast<QAbstractButton*>(inspector->editor("UseMultiTitle"));
    // Checking the box stores UseMultiTitle on the selected header band at once.
    multi->setChecked(true);
    EXPECT_TRUE(designer_->reportPage().Bands[0].UseMultiTitle);
}

// The inspector's rows are captioned in Chinese and its alignment choices are Chinese words, while
// the editors keep the properties' keys and a choice stores the same alignment code as before.
TEST_F(ReportDesignerTest, TheInspectorShowsItsPropertiesAndChoicesInChinese) {
    open(kListTemplate);
    TObjectInspector* inspector = designer_->inspector();
    auto* form = inspector->findChild<QFormLayout*>();
    ASSERT_TRUE(form);
    const std::pair<const char*, const char*> captions[] = {
        {"BandName", "数据带名称"}, {"DataSet", "数据集"},       {"BandHeight", "数据带高度"}, {"UseMultiTitle", "多行标题"},
        {"Condition", "分组条件"},  {"Name", "名称"},           {"Memo", "文本"},             {"Left", "左边"},
        {"Top", "顶边"},            {"Width", "宽度"},          {"Height", "高度"},           {"Visible", "可见"},
        {"Alignment", "水平对齐"},  {"VAlignment", "垂直对齐"}, {"FrameLeft", "左框线"},      {"FrameTop", "上框线"},
        {"FrameRight", "右框线"},   {"FrameBottom", "下框线"},  {"FrameWidth", "框线宽度"},   {"FrameColor", "框线颜色"},
        {"FillColor", "填充颜色"},  {"DisplayFormat", "显示格式"}, {"FontName", "字体"},      {"FontSize", "字号"},
        {"FontColor", "字体颜色"},  {"Bold", "粗体"},           {"Italic", "斜体"},           {"Underlines", "下划线"},
        {"TreeText", "列标题"},     {"FieldName", "字段名"},    {"FieldType", "字段类型"},    {"FieldSize", "字段长度"},
    };
    // The form has exactly as many rows as the table, so no property shows without its caption
    // here.
    ASSERT_EQ(form->rowCount(), static_cast<int>(std::size(captions))) << "every row has its caption here";
    for (const auto& [key, caption] : captions) {
        SCOPED_TRACE(key);
        QWidget* editor = inspector->editor(key);
        ASSERT_TRUE(editor) << "the key stays the editor's name";
        // The caption is the label the form layout pairs with the editor, and the editor keeps the
        // property key as its name.
        auto* label = qobject_cast<QLabel*>(form->labelForField(editor));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), QString::fromUtf8(caption));
    }
    const auto items = [&](const char* key) {
        auto* combo = qobject_cast<QComboBox*>(inspector->editor(key));
        QStringList texts;
        for (int i = 0; combo && i < combo->count(); ++i) texts << combo->itemText(i);
        return texts;
    };
    EXPECT_EQ(items("Alignment"), (QStringList{"左对齐", "右对齐", "居中", "两端对齐"}));
    EXPECT_EQ(items("VAlignment"), (QStringList{"靠上", "居中", "靠下"}));

    // Chosen with the keys, 居中 and 居中 store centre and middle, and a save writes that code.
    designer_->page()->setSelection({{1, 0}});
    // DName starts at the first entries, left and top; two Down keys reach 居中 in the horizontal
    // list, one in the vertical list.
    for (const auto& [key, downs] : {std::pair{"Alignment", 2}, std::pair{"VAlignment", 1}}) {
        QWidget* combo = inspector->editor(key);
        combo->setFocus();
        for (int i = 0; i < downs; ++i) QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(qobject_cast<QComboBox*>(combo)->currentText(), QStringLiteral("居中"));
    }
    // The two choices store the same codes as align=center,middle in a template, and a save writes
    // them unchanged.
    EXPECT_EQ(designer_->reportPage().Bands[1].Views[0].Alignment, frtaCenter | frtaMiddle);
    const ReptContent saved = savedTemplate();
    ASSERT_EQ(saved.document.Pages.size(), 1u);
    EXPECT_EQ(saved.document.Pages[0].Bands[1].Views[0].Alignment, frtaCenter | frtaMiddle);
}

// Types the text into one of the inspector's line editors and finishes it with Enter.
void typeInto(TObjectInspector* inspector, const char* property, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(inspector->editor(property));
    ASSERT_TRUE(edit) << property;
    ASSERT_TRUE(inspector->isOffered(property)) << property;
    edit->setFocus();
    // The old text is selected and deleted before typing, and Return ends the edit so the
    // inspector applies it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Deleting a band asks first: answered No, the band and its objects stay; Yes, they go.
TEST_F(ReportDesignerTest, DeletingABandAsksFirst) {
    open();
    // A master data band holding one memo, so the deletion has an object to take with it.
    const int data = designer_->insertBand(stMasterData);
    designer_->insertView(data, ViewKind::Memo, QRect(0, 0, 80, 20));
    for (const int answer : {orvex::ui::IDNO, orvex::ui::IDYES}) {
        ui_->clear();
        ui_->answer(answer);
        // Selecting the band itself and pressing Delete asks, naming the band; No keeps it, and
        // the Yes that follows removes it with its memo.
        designer_->page()->setSelection({{data, -1}});
        designer_->page()->setFocus();
        QTest::keyClick(designer_->page(), Qt::Key_Delete);
        ASSERT_EQ(ui_->shown().size(), 1u);
        EXPECT_EQ(ui_->shown()[0].text, "确实要删除数据带 MasterData1 及其中的全部对象吗?");
        EXPECT_EQ(designer_->reportPage().Bands.size(), answer == orvex::ui::IDYES ? 0u : 1u);
    }
}

// The list saved without its data band would print one title page for all its rows: saving, the
// close question's Yes and printing (F5) refuse it with the band it lacks, and nothing reaches the
// handlers that store the template; put back, the band saves.
TEST_F(ReportDesignerTest, ATemplateWithoutTheBandOfItsDataIsRefusedWhenSavedOrPrinted) {
    open(kListTemplate);
    // 137 rows are bound and the tools updated so saving, printing and closing all have data to
    // work on.
    report_.Sections().FindSection("MastSec")->SetRecordset(people(137));
    designer_->updateTools();
    int stored = 0;
    report_._OnDesignSaveReport = [&](QObject*, orvex::MemoryStream&) { ++stored; };
    // The close handler counts only a call carrying the Yes state, so a No would not count as
    // stored.
    report_._OnCloseSaveReport = [&](QObject*, std::uint16_t state, orvex::MemoryStream*) { stored += state == orvex::ui::IDYES; };
    QWidget* page = designer_->page();
    page->setFocus();
    designer_->page()->setSelection({{1, -1}});
    ui_->answer(orvex::ui::IDYES);
    // With Yes already set as the answer, Delete on band 1 removes the master data band and leaves
    // only the header.
    QTest::keyClick(page, Qt::Key_Delete);
    ASSERT_EQ(designer_->reportPage().Bands.size(), 1u);

    // The text MissingDataBand gives for MastSec; each step below wraps it in its own way.
    const std::string lacks = "报表缺少主项数据带，数据集 \"MastSec\" 的记录无处输出";
    struct Step {
        const char* behaviour;
        std::function<void()> act;
        std::string message;
    };
    // Save and the close question's Yes add a request to insert the band first; printing only says
    // it cannot print.
    const Step steps[] = {
        {"Ctrl+S", [&] { QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier); },
         "没有保存：" + lacks + "。请先插入该数据带。"},
        {"F5", [&] { QTest::keyClick(page, Qt::Key_F5); }, "无法打印：" + lacks + "。"},
        {"closing, answered Yes", [&] { EXPECT_FALSE(designer_->close()); },
         "没有保存：" + lacks + "。请先插入该数据带。"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.behaviour);
        ui_->clear();
        ui_->answer(orvex::ui::IDYES);
        step.act();
        // The last box shown is checked, since closing shows the close question before the
        // refusal.
        ASSERT_FALSE(ui_->shown().empty());
        EXPECT_EQ(ui_->shown().back().text, step.message);
        EXPECT_EQ(ui_->shown().back().caption, "错误");
        EXPECT_EQ(stored, 0) << "nothing is handed on to be stored";
        EXPECT_EQ(report_.LastPreview(), nullptr);
        EXPECT_TRUE(designer_->isModified());
        EXPECT_TRUE(designer_->isVisible());
    }

    // Undone, the band is back and the template saves.
    QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(designer_->reportPage().Bands.size(), 2u);
    QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(stored, 1);
    EXPECT_FALSE(designer_->isModified());
}

TEST_F(ReportDesignerTest, AGroupHeaderMadeInTheDesignerGroupsAllRowsUntilItsConditionIsSet) {
    open();
    // Sections are emptied so the data band inserted next makes the only MastSec, the one the
    // record set is bound to.
    report_.Sections().Clear();
    const int header = designer_->insertBand(stGroupHeader);
    const int data = designer_->insertBand(stMasterData);
    const int footer = designer_->insertBand(stGroupFooter);
    // people(25) is bound after the bands are inserted, then updateTools lets the data tools and
    // preview work.
    report_.Sections().FindSection("MastSec")->SetRecordset(people(25));
    designer_->updateTools();
    TObjectInspector* inspector = designer_->inspector();
    DesignerPage* page = designer_->page();
    page->setSelection({{data, -1}});
    // The data band's data set is chosen in the inspector and applied through the activated
    // signal, as a user's choice would be.
    auto* dataSet = qobject_cast<QComboBox*>(inspector->editor("DataSet"));
    ASSERT_TRUE(dataSet);
    dataSet->setCurrentIndex(dataSet->findText("MastSec"));
    emit dataSet->activated(dataSet->currentIndex());
    const QString name = designer_->reportPage().Bands[data].Views[designer_->dropField(data, {0, 0}, "MastSec", "name")].Name;
    // A memo added to the group footer is given, through the inspector, a text that prints the
    // department and the count of rows in the group.
    const QString sum = designer_->reportPage().Bands[footer].Views[designer_->insertView(footer, ViewKind::Memo, {0, 0, 300, 20})].Name;
    page->setSelection({{footer, 0}});
    typeInto(inspector, "Memo", "[dept] [COUNT()]");
    page->setSelection({{header, -1}});
    EXPECT_TRUE(inspector->isOffered("Condition"));
    page->setSelection({{data, -1}});
    // Condition is offered for the group header only.
    EXPECT_FALSE(inspector->isOffered("Condition")) << "only a group header has a condition";

    // Without a condition every row is in the one group, closed once at the end: the preview
    // opens, and the pages hold every row and one group footer.
    EXPECT_NE(designer_->preview(), nullptr);
    EXPECT_TRUE(ui_->shown().empty());
    PreparedReport prepared;
    ASSERT_TRUE(report_.PrepareReport(prepared));
    // All 25 names print, and the single footer closes a group of 25 rows, showing the department
    // of the last row, 部门2.
    EXPECT_EQ(textsOf(prepared, name).size(), 25);
    EXPECT_EQ(textsOf(prepared, sum), QStringList{"部门2 25"});

    // The condition typed into the inspector starts a group at each change of department.
    page->setSelection({{header, -1}});
    // With [dept] as the condition a group ends at each change of department, giving groups of 10,
    // 10 and 5 rows.
    typeInto(inspector, "Condition", "[dept]");
    EXPECT_EQ(designer_->reportPage().Bands[header].Condition, "[dept]");
    EXPECT_NE(designer_->preview(), nullptr);
    ASSERT_TRUE(report_.PrepareReport(prepared));
    EXPECT_EQ(textsOf(prepared, sum), (QStringList{"部门0 10", "部门1 10", "部门2 5"}));
    EXPECT_TRUE(ui_->shown().empty());
    // The condition is written into the saved template as well.
    EXPECT_EQ(savedTemplate().document.Pages[0].Bands[header].Condition, "[dept]");
}

TEST_F(ReportDesignerTest, SettingsAreKeptPerUserAndTheFieldsWindowReopensOnlyWithData) {
    open(kListTemplate);
    report_.Sections().FindSection("MastSec")->SetRecordset(people(2));
    designer_->updateTools();
    // Zoom 1.5 and the visible fields window are kept on close; the font typed below joins the
    // recent fonts.
    designer_->setZoom(1.5);
    designer_->showDbFields();
    designer_->page()->setSelection({{1, 0}});
    auto* font = qobject_cast<QLineEdit*>(designer_->inspector()->editor("FontName"));
    font->setText("Noto Sans");
    // setModified and editingFinished stand in for typing into the editor, which is what the
    // inspector reacts to.
    font->setModified(true);
    emit font->editingFinished();
    EXPECT_EQ(designer_->reportPage().Bands[1].Views[0].FontName, "Noto Sans");
    EXPECT_EQ(TfrDesignerForm::recentFonts(), QStringList{"Noto Sans"});
    designer_->setAttribute(Qt::WA_DeleteOnClose, false);
    // A close handler is present and No is answered, so close succeeds without saving.
    report_._OnCloseSaveReport = [](QObject*, std::uint16_t, orvex::MemoryStream*) {};
    ui_->answer(orvex::ui::IDNO);
    ASSERT_TRUE(designer_->close());
    delete designer_.data();

    orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.openKey("Software\\OvReport\\" + QCoreApplication::applicationName().toStdString(), false));
    EXPECT_EQ(registry.readInteger("Zoom"), 150u);
    EXPECT_EQ(registry.readInteger("DBFieldsVisible"), 1u);

    // Reopened on the same report with MastSec still bound, the kept zoom and fields window are
    // restored.
    open();  // still bound: the fields window comes back, at the kept zoom
    EXPECT_DOUBLE_EQ(designer_->page()->zoom(), 1.5);
    EXPECT_TRUE(designer_->dbFieldsWindow()->isVisible());
    designer_->setAttribute(Qt::WA_DeleteOnClose, false);
    delete designer_.data();
    report_.Sections().Clear();
    // A MastSec with no record set keeps the fields window closed despite the kept setting.
    report_.Sections().Add()->SetSectionName("MastSec");  // no record set: it stays closed
    open();
    EXPECT_FALSE(designer_->dbFieldsWindow()->isVisible());
}

TEST_F(ReportDesignerTest, MacroSectionRowsBecomeVariablesWhenShown) {
    report_.EditDocument() = ReportDocument();
    const ReptSource parsed = parseReptSource(QStringLiteral("sections MacSec MastSec\npage width=2100 height=2970\nband PageHeader name=P height=20\n"));
    const std::string bytes = writeRept(parsed.document, parsed.sectionNames, {});
    orvex::MemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    report_.LoadFromMemoryStream(stream);
    // Bound before the designer opens, since opening is when the macro rows become document
    // variables.
    report_.Sections().FindSection("MacSec")->SetRecordset(
        recordset({{"name", orvex::AdoType::adVarChar, 20}, {"value", orvex::AdoType::adVarChar, 20}},
                  {{orvex::Variant(" 单位 "), orvex::Variant("奥维克斯")}, {orvex::Variant("年度"), orvex::Variant("2026")}}));
    open();
    const auto& variables = report_.Document().Variables;
    // Three variables: one whose name begins with a space, then one per row; names are trimmed and
    // values become quoted string expressions such as '奥维克斯'.
    ASSERT_EQ(variables.size(), 3u);
    EXPECT_TRUE(variables[0].Name.startsWith(' '));
    EXPECT_EQ(variables[1].Name, "单位");
    EXPECT_EQ(variables[1].Expression, "'奥维克斯'");
    EXPECT_EQ(variables[2].Name, "年度");

    // A macro record set without a value column cannot make variables.
    designer_->setAttribute(Qt::WA_DeleteOnClose, false);
    delete designer_.data();
    // A macro record set with only a name column makes opening show one box instead of making
    // variables.
    report_.Sections().FindSection("MacSec")->SetRecordset(
        recordset({{"name", orvex::AdoType::adVarChar, 20}}, {{orvex::Variant("x")}}));
    ui_->clear();
    open();
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_EQ(ui_->shown()[0].text, "ReportLabel Record Error!");
}

TEST_F(ReportDesignerTest, ProgramOpensTheSampleWithCsvDataAndSavesItBack) {
    const QString file = dir_.filePath("sample.rept");
    // The sample template is copied into the temporary directory so saving writes there and not
    // into the source tree.
    ASSERT_TRUE(QFile::copy(ORVEX_REPORT_TEMPLATE_DIR "/sample.rept", file));
    const QString csv = dir_.filePath("people.csv");
    {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // A header line and two rows of three columns, bound to MastSec through --data.
        out.write("name,dept,amount\n张三,财务部,1200.5\n李四,人事部,980\n");
    }
    designer_ = openDesignerProgram({file, "--data", "MastSec=" + csv});
    designer_->show();
    TOvReport* report = designer_->report();
    ASSERT_TRUE(designer_->dataToolsEnabled());
    // The two CSV rows become MastSec's records, which enables the data tools.
    EXPECT_EQ(report->Sections().FindSection("MastSec")->DataSet().recordCount(), 2u);

    const int band = 2;  // MasterData1
    ASSERT_EQ(designer_->reportPage().Bands[band].Name, "MasterData1");
    designer_->findChild<QAction*>("InsertMemo")->trigger();
    // A memo is clicked in 600 pixels along the band, then the dept field is dropped at the band's
    // origin.
    QTest::mouseClick(designer_->page(), Qt::LeftButton, {}, designer_->page()->bandRect(band).topLeft() + QPoint(600, 2));
    const int dropped = designer_->dropField(band, QPoint(0, 0), "MastSec", "dept");
    ASSERT_GE(dropped, 0);
    // FileSave writes the template back into the file it came from.
    designer_->findChild<QAction*>("FileSave")->trigger();
    EXPECT_FALSE(designer_->isModified());

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const ReptContent content = readRept(std::string_view(bytes.constData(), bytes.size()));
    EXPECT_EQ(content.sectionNames, (QStringList{"MacSec", "MastSec"}));
    const auto& views = content.document.Pages[0].Bands[band].Views;
    // The band held three views in the sample; the inserted memo and the dropped field follow at
    // indices 3 and 4.
    ASSERT_EQ(views.size(), 5u);
    EXPECT_EQ(views[3].Left, 600);
    EXPECT_EQ(views[4].FieldName, "dept");
    EXPECT_EQ(views[4].FieldSize, 6);  // "财务部" in GBK bytes
    EXPECT_EQ(views[4].Memo, "[MastSec.\"dept\"]");
    // Saving leaves no other file in the directory matching *.rept.* or *~.
    EXPECT_FALSE(QDir(dir_.path()).entryList({"*.rept.*", "*~"}, QDir::Files | QDir::Hidden).size());
}

TEST_F(ReportDesignerTest, ProgramRefusesBadArguments) {
    const QString csv = dir_.filePath("x.csv");
    // None of these argument lists yields a designer; each throws DesignerProgramError. The CSV
    // file is never created and new.rept does not exist.
    const struct {
        const char* behaviour;
        QStringList arguments;
    } cases[] = {
        {"no template", {}},
        {"a binding without a file", {"a.rept", "--data", "MastSec="}},
        {"an unknown option", {"a.rept", "--nope"}},
        {"a section the template lacks", {dir_.filePath("new.rept"), "--data", "MastSec=" + csv}},
        {"a missing data file", {ORVEX_REPORT_TEMPLATE_DIR "/sample.rept", "--data", "MastSec=" + csv}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_THROW(openDesignerProgram(c.arguments), DesignerProgramError);
    }
}

TEST_F(ReportDesignerTest, ProgramRefusesATemplateFileOverTheSizeBoundBeforeReadingIt) {
    // The sample followed by zeros up to one byte over the bound: refused on its size, with the
    // box naming the bound, and no designer.
    const QString file = dir_.filePath("huge.rept");
    ASSERT_TRUE(QFile::copy(ORVEX_REPORT_TEMPLATE_DIR "/sample.rept", file));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        // Resizing to one byte past kMaxReptBytes keeps the sample's bytes at the start, so only
        // the size is out of bounds.
        ASSERT_TRUE(out.resize(static_cast<qint64>(kMaxReptBytes) + 1));
    }
    const std::string message = "报表模板的大小超过4MB(一个报表模板最多4MB), 没有打开.";
    try {
        designer_ = openDesignerProgram({file});
        ADD_FAILURE() << "opened";
    } catch (const DesignerProgramError& e) {
        // The exception's text and the single box shown carry the same message.
        EXPECT_EQ(e.what(), message);
    }
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_EQ(ui_->shown()[0].text, message);
}

}  // namespace

TEST_F(ReportDesignerTest, TheFunctionAndVariableListShowsTheOperatorAndTheCompany) {
    open(kListTemplate);
    // The functions window is shown as soon as the designer opens.
    ASSERT_NE(designer_->functionsWindow(), nullptr);
    EXPECT_TRUE(designer_->functionsWindow()->isVisible());
    const QTreeWidget* tree = designer_->functionTree();
    // Two top-level entries: the functions, grouped by category, and the system variables.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    const QTreeWidgetItem* functions = tree->topLevelItem(0);
    const QTreeWidgetItem* other = nullptr;
    for (int i = 0; i < functions->childCount(); ++i)
        if (functions->child(i)->text(0) == "其它") other = functions->child(i);
    ASSERT_NE(other, nullptr);
    ASSERT_GE(other->childCount(), 2);
    QStringList entries;
    for (int i = 0; i < other->childCount(); ++i) entries << other->child(i)->text(0) + "/" + other->child(i)->text(1);
    EXPECT_TRUE(entries.contains("OperatorName/返回操作员名称,使用时请设置该属性")) << entries.join('|').toStdString();
    EXPECT_TRUE(entries.contains("Company/返回公司的名称,使用时请设置该属性")) << entries.join('|').toStdString();
    // The chosen entry's description is shown in full under the list.
    designer_->functionTree()->setCurrentItem(other->child(other->childCount() - 1));
    const auto* hint = designer_->functionsWindow()->findChild<QLabel*>("FunctionHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "Company\n返回公司的名称,使用时请设置该属性");

    const QTreeWidgetItem* variables = tree->topLevelItem(1);
    EXPECT_EQ(variables->text(0), "系统变量");
    QStringList names;
    for (int i = 0; i < variables->childCount(); ++i) names << variables->child(i)->text(0);
    // The system variables are listed by Chinese names only, ending with the operator's and
    // company's names.
    EXPECT_EQ(names, QStringList({"页#", "日期", "时间", "行#", "累计行#", "列#", "当前行#", "总页数", "操作员名称",
                                  "公司名称"}));
    for (const QString& name : names) EXPECT_FALSE(name.contains(QRegularExpression("[A-Za-z]"))) << name.toStdString();
    // Every listed function and variable is one the engine computes.
    for (const DesignerFunction& function : TfrDesignerForm::functionList()) {
        // Each function's syntax has its placeholders replaced with sample arguments, <Fmt> by a
        // quoted format and <X>, <Y>, <Z> by numbers, and goes into a title memo; preparing must
        // not throw for any listed entry.
        QString call = function.syntax;
        call.replace("<Fmt>", "'0'").replace("<X>", "1").replace("<Y>", "2").replace("<Z>", "3");
        EXPECT_NO_THROW(ReportEngine().prepare(document("page\nband ReportTitle name=RT height=9\n"
                                                         "memo name=M width=9 height=9 text=\"[" + call + "]\"\n"),
                                               {}))
            << call.toStdString();
    }
    // Each system variable is checked the same way, as a bracketed name in a title memo.
    for (const QString& name : TfrDesignerForm::systemVariableNames())
        EXPECT_NO_THROW(ReportEngine().prepare(document("page\nband ReportTitle name=RT height=9\n"
                                                         "memo name=M width=9 height=9 text=\"[" + name + "]\"\n"),
                                               {}))
            << name.toStdString();

    // A double click writes the entry into the selected memo.
    designer_->page()->setSelection({{1, 0}});
    // DName, band 1's first memo with text [name], is selected, so the double click appends the
    // bracketed variable to that text.
    QTreeWidgetItem* operatorName = nullptr;
    for (int i = 0; i < variables->childCount(); ++i)
        if (variables->child(i)->text(0) == "操作员名称") operatorName = variables->child(i);
    ASSERT_NE(operatorName, nullptr);
    // The double click is emitted as the tree's own signal; the memo becomes [name][操作员名称] and the
    // designer is marked modified.
    emit designer_->functionTree()->itemDoubleClicked(operatorName, 0);
    EXPECT_EQ(designer_->reportPage().Bands[1].Views[0].Memo, "[name][操作员名称]");
    EXPECT_TRUE(designer_->isModified());
}

TEST_F(ReportDesignerTest, BandCaptionsAreSeenInA1280By800Window) {
    open(kListTemplate);
    report_.Sections().FindSection("MastSec")->SetRecordset(people(3));
    designer_->updateTools();
    designer_->resize(1280, 800);
    // The fields window is shown beside the inspector and functions, narrowing the room left for
    // the page.
    designer_->showDbFields();  // the designer as its author works: inspector, fields and functions shown
    ASSERT_TRUE(designer_->dbFieldsWindow()->isVisible());
    QApplication::processEvents();
    auto* scroll = qobject_cast<QScrollArea*>(designer_->centralWidget());
    ASSERT_NE(scroll, nullptr);
    // Scrolled fully left, the visible part is the viewport's rectangle mapped into page
    // coordinates.
    scroll->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    DesignerPage* page = designer_->page();
    const QRect seen(page->mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size());
    for (int b = 0; b < 2; ++b) {
        // Both band captions lie inside that rectangle and end left of their band, so they never
        // cover its views.
        EXPECT_TRUE(seen.contains(page->captionRect(b))) << b;
        // Beside the paper, clear of the band's views.
        EXPECT_LT(page->captionRect(b).right(), page->bandRect(b).left()) << b;
    }
}

namespace {

// A page of `bands` bands 20 pixels high; the first one holds a red memo 300 pixels high that
// reaches far below it, the thirtieth a blue one that starts 200 pixels above it.
QString manyBands(int bands) {
    // Each band is a Child band 20 high; counted in band heights, the red memo's 300 covers bands
    // 0 to 14, and the blue memo starting 200 above band 29 covers bands 19 to 29.
    QString source = QStringLiteral("page\n");
    for (int b = 0; b < bands; ++b) {
        source += QStringLiteral("band Child name=B%1 height=20\n").arg(b);
        if (b == 0) source += QStringLiteral("memo name=Red left=0 top=0 width=100 height=300 fill=$0000FF text=\"\"\n");
        if (b == 29) source += QStringLiteral("memo name=Blue left=200 top=-200 width=100 height=210 fill=$FF0000 text=\"\"\n");
    }
    return source;
}

}  // namespace

TEST_F(ReportDesignerTest, APartOfThePageShowsTheViewsThatReachIntoItFromOtherBands) {
    // Painting a strip (as scrolling does) takes the bands whose views reach into it, not only the
    // bands in it: the red memo of band 0 over band 10, the blue one of band 29 over band 22.
    TfrDesignerForm* designer = open(manyBands(50000));
    DesignerPage* page = designer->page();
    struct Case {
        const char* what;
        int band;
        int x;
        QColor color;
    };
    const Case cases[] = {
        {"red from the band above", 10, 50, QColor(255, 0, 0)},
        {"blue from a band below", 22, 250, QColor(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect band = page->bandRect(c.band);
        // A 10 by 5 strip centred on x inside the band, 5 pixels below its top; pixel (5, 2) lies
        // near its middle.
        const QRect strip(band.left() + c.x - 5, band.top() + 5, 10, 5);
        const QImage painted = page->grab(strip).toImage();
        // The red memo's fill=$0000FF is expected as (255, 0, 0) and the blue one's $FF0000 as (0,
        // 0, 255).
        EXPECT_EQ(painted.pixelColor(5, 2), c.color);
    }
}

TEST_F(ReportDesignerTest, AClickFindsItsBandAmongFiftyThousand) {
    TfrDesignerForm* designer = open(manyBands(50000));
    DesignerPage* page = designer->page();
    for (int band : {3, 40, 45}) {
        SCOPED_TRACE(band);
        // The click lands a quarter of the band's width right of its centre, and the selection
        // must then be the band itself, {band, -1}, for each of bands 3, 40 and 45.
        QTest::mouseClick(page, Qt::LeftButton, {}, page->bandRect(band).center() + QPoint(page->bandRect(band).width() / 4, 0));
        ASSERT_EQ(page->selection().size(), 1u);
        EXPECT_EQ(page->selection()[0], (DesignerObject{band, -1}));
    }
}
