#include "setup/frm_setup.h"

#include <fstream>

#include <gtest/gtest.h>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "platform/codepage.h"
#include "platform/ui_service.h"

namespace {

void writePackage(const QString& folder, const std::string& editions) {
    std::ofstream((folder + "Install.txt").toStdString(), std::ios::binary)
        << orvex::codepage::utf8ToGbk("<?xml version=\"1.0\" encoding=\"GB2312\" ?><P><ProductEnName>OrvexT</ProductEnName>"
                                      "<ProductCHName>档案</ProductCHName><ProductVersion>1</ProductVersion>" + editions + "</P>");
}

QRadioButton* radio(QWidget& w, const QString& text) {
    for (auto* r : w.findChildren<QRadioButton*>()) if (r->text() == text) return r;
    return nullptr;
}

TEST(SetupWizardTest, EditionChoiceFollowsThePackage) {
    QTemporaryDir dir;
    qputenv("ORVEX_REGISTRY", (dir.path() + "/registry").toUtf8());
    auto ui = std::make_shared<orvex::ui::RecordingUiService>();
    orvex::ui::installUiService(ui);
    const QString folder = dir.path() + "/";
    orvex::setup::SetupEnvironment env;
    env.programsBase = dir.path() + "/opt";

    writePackage(folder, "<Net/>");
    Tfrm_SetUp onlyNet(env, folder);
    ASSERT_TRUE(onlyNet.ReadPackage());
    EXPECT_EQ(onlyNet.windowTitle(), "档案安装程序");
    EXPECT_FALSE(radio(onlyNet, "网络版")->isChecked());
    EXPECT_TRUE(onlyNet.edition().isEmpty());
    radio(onlyNet, "网络版")->click();
    EXPECT_EQ(onlyNet.edition(), "Net");

    writePackage(folder, "<Single/><Net/>");
    Tfrm_SetUp both(env, folder);
    ASSERT_TRUE(both.ReadPackage());
    EXPECT_EQ(both.edition(), "Single");
    both.showPage(3);
    EXPECT_EQ(both.targetFolder(), dir.path() + "/opt/档案/");

    writePackage(folder, "");
    std::ofstream((folder + "Install.txt").toStdString()) << "<P><ProductCHName>x</ProductCHName></P>";
    Tfrm_SetUp broken(env, folder);
    EXPECT_FALSE(broken.ReadPackage());
    ASSERT_FALSE(ui->shown().empty());
    EXPECT_EQ(ui->shown().back().text, "安装包配置文件有错,缺少版本(ProductVersion)描述");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
