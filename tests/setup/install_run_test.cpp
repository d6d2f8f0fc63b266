/*
 * Google Test cases that drive InstallRun end to end inside a temporary folder. Each fixture test
 * writes a GBK-encoded Install.txt package and its source files, points ORVEX_REGISTRY at a
 * settings folder in the temporary folder, and runs an installation. It then inspects the copied
 * files, the GB2312 Uninstall.txt record, the desktop-entry shortcuts and the registry values. A
 * RecordingUiService receives every dialog: answers are given to it before a run, and the texts it
 * showed are read back afterwards, while onStatus collects the status lines. Some tests start real
 * programs (gio, iconv, sh, a copy of sleep), and the last tests cover readPackageInfo, FileInUse,
 * RunAndWait, ProgramsFolderPath and WindowsProductName on their own.
 */
#include "setup/install_run.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/ui_service.h"
#include "setup/setup_utils.h"
#include "tests/setup/unwritable_folder.h"

namespace orvex::setup {
namespace {
namespace fs = std::filesystem;

// Writes the bytes unchanged in binary mode, first making any missing parent folders so that
// nested package paths such as Files/sub/ need no separate mkpath.
void writeFile(const QString& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}
// Returns the whole file as raw bytes. A missing file gives an empty string because the failed
// stream yields an empty range, and the tests rely on this when they compare a shortcut or
// registry file that may not exist yet.
std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A package with a single-user edition whose Console part copies Files\ (three files), runs one
// install command per file, records two uninstall commands, makes a shortcut and writes two keys.
std::string script(const std::string& osName, const std::string& dirsExtra = {},
                   const std::string& command = "/usr/bin/touch \"[$InstallPath]ran-[$File]\"") {
    // The raw string declares GB2312, but it is built here as UTF-8. writePackage converts it to
    // GBK before it is written. The osName argument goes into OSSetting, dirsExtra is appended as
    // further Dirs entries after Files, and command replaces the install command run for each
    // file.
    return R"(<?xml version="1.0" encoding="GB2312" ?>
<Package>
<ProductEnName>Orvex</ProductEnName><ProductCHName>澄岳档案</ProductCHName><ProductVersion>2.1</ProductVersion>
<Single><Console>
<OSSetting><A>)" + osName + R"(</A></OSSetting>
<Dirs><Files>
 <SourceFileDir>Files\</SourceFileDir><TargetFileDir>[$InstallPath]Console\Lib\</TargetFileDir>
 <UninstallType>File</UninstallType>
 <InstallCommand><C>)" + command + R"(</C></InstallCommand>
 <UninstallCommand><C>orvex-regsvr -u [$File]</C><D>rm [$File]</D></UninstallCommand>
</Files>)" + dirsExtra + R"(</Dirs>
<ShortCuts><S><Locate>[$InstallPath]Console\Lib\a.bin</Locate><Target>[$DeskTopDir]\档案.lnk</Target><Descr>[$ProductCHName]</Descr><UninstallType>Link</UninstallType></S></ShortCuts>
<Register>
 <K><RootKey>Software\Orvex Information Technology\[$ProductEnName]</RootKey><SubKey><V><Name>InstallPath</Name><Value>[$InstallPath]</Value></V><V><Name>Lower</Name><Value>[$installpath]</Value></V></SubKey></K>
 <K><RootKey>Software\Orvex Information Technology\[$ProductEnName]\Console</RootKey><SubKey><V><Name>Version</Name><Value>[$CurVersion] [$VersionType]</Value></V><V><Name>Http</Name><Value></Value></V></SubKey></K>
</Register>
</Console></Single>
</Package>
)";
}

// Fixture that gives each test its own temporary tree with package/, target/, menu, desktop and
// registry folders, so runs never touch the real home folder or settings.
class InstallRunTest : public ::testing::Test {
protected:
    // Runs before each test. ORVEX_REGISTRY must be set first, because every Registry and
    // InstallRun made later in the test reads and writes its settings under this folder
    // (registry/HKEY_CURRENT_USER.reg, as a later test reads it).
    void SetUp() override {
        qputenv("ORVEX_REGISTRY", (dir.path() + "/registry").toUtf8());
        package = dir.path() + "/package/";
        target = dir.path() + "/target/";
        env.programFolder = package;
        env.startMenuFolder = dir.path() + "/menu";
        env.desktopFolder = dir.path() + "/desktop";
        // Mixed case here against the lowercase OSSetting in the script: a successful install
        // shows the OS check ignores case, and the Windows 98 test shows it also trims spaces.
        env.osName = "Debian GNU/Linux 12 (bookworm)";
        writeFile(package + "Files/a.bin", "alpha");
        writeFile(package + "Files/b.bin", "beta");
        writeFile(package + "Files/c d.bin", "gamma");
        // A file in a sub-folder of Files/, used by the main test to show the copy takes only the
        // three top-level files.
        writeFile(package + "Files/sub/skipped.bin", "x");
        writePackage(script("debian gnu/linux 12 (bookworm)"));
    }
    void writePackage(const std::string& utf8) { writeFile(package + "Install.txt", codepage::utf8ToGbk(utf8)); }
    // Reads the package and runs the Single edition, not the server part, into the given folder
    // with no earlier installation named. EXPECT rather than ASSERT is used because gtest's ASSERT
    // macros can only be used in functions returning void.
    bool install(const QString& into) {
        PackageInfo info;
        QString message;
        EXPECT_TRUE(readPackageInfo(package + "Install.txt", info, message)) << message.toStdString();
        InstallRun run(env, info, ui);
        run.onStatus([this](const QString& s) { statuses << s; });
        return run.run(InstallChoice{"Single", false, into, false, {}});
    }
    // Parses the Uninstall.txt that a run left in the folder, after decoding it from GB2312, so
    // tests can query its elements.
    QDomDocument record(const QString& into) {
        QString text;
        EXPECT_TRUE(readGb2312File(into + "Uninstall.txt", text));
        QDomDocument doc;
        EXPECT_TRUE(doc.setContent(text));
        return doc;
    }
    // GLib's launcher (gio launch) reads the shortcut's command back as the program and its
    // settings folder: an "env" of the test's own, first on the path, writes down the arguments
    // it gets, one a line.
    std::string launchedArguments(const QString& shortcut) {
        // The launcher folder is put first on PATH, so when the shortcut's command runs env, it
        // finds this script instead of the system env.
        const QString bin = dir.path() + "/launcher";
        QDir().mkpath(bin);
        // Removing the old args file matters because the wait below treats the file's appearance
        // as the sign that the launched command has run.
        QFile::remove(bin + "/env.args");
        // The script writes each argument on a line of its own into "$0.args", which is env.args
        // beside the script. Each argument that the desktop entry's Exec line produced therefore
        // lands on one line.
        writeFile(bin + "/env", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
        QFile::setPermissions(bin + "/env", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess launcher;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", bin + ":" + environment.value("PATH"));
        launcher.setProcessEnvironment(environment);
        launcher.start("gio", {"launch", shortcut});
        // gio may return before the launched command finishes, so waiting for gio alone is not
        // enough; the loop below polls for the args file as well.
        EXPECT_TRUE(launcher.waitForFinished(20000));
        // Polls at most 200 times every 50 ms, about 10 seconds, for the file to appear. The extra
        // 100 ms that follow give the script time to finish writing after the file exists.
        for (int i = 0; i < 200 && !QFile::exists(bin + "/env.args"); ++i) QThread::msleep(50);
        QThread::msleep(100);
        return readFile(bin + "/env.args");
    }
    // Collects only the texts of the dialogs shown so far, in order, so tests can compare whole
    // message lists.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& s : ui.shown()) out.push_back(s.text);
        return out;
    }

    // QTemporaryDir removes its folder when the fixture is destroyed, so each test starts without
    // files, shortcuts or settings left by another.
    QTemporaryDir dir;
    QString package, target;
    SetupEnvironment env;
    ui::RecordingUiService ui;
    QStringList statuses;
};

// Two separate installations of the product, each with its own settings folder: each keeps a
// shortcut of its own that starts it with its settings; installing one again keeps its name.
TEST_F(InstallRunTest, ASecondInstallationsShortcutLeavesTheFirstOnesAlone) {
    // The first installation uses the fixture's settings folder and gets the plain shortcut name.
    ASSERT_TRUE(install(target));
    const QString link = env.desktopFolder + "/档案.desktop";
    const std::string first = readFile(link);
    const QString other = dir.path() + "/other place/";
    // The second installation's settings path contains a space and a "$". Under the Desktop Entry
    // rules a "$" inside a quoted Exec argument is written with a backslash, and that backslash is
    // doubled again by string escaping, which is why the expected Exec text below carries two
    // backslashes.
    qputenv("ORVEX_REGISTRY", (dir.path() + "/other $registry").toUtf8());
    ASSERT_TRUE(install(other));
    EXPECT_EQ(readFile(link), first) << "the first installation's shortcut is kept";
    // The name the first installation already holds is taken, so the second gets " (2)" before the
    // extension. The Name= line below gets the same suffix.
    const QString second = env.desktopFolder + "/档案 (2).desktop";
    ASSERT_TRUE(QFile::exists(second));
    EXPECT_NE(readFile(second).find("\nExec=env \"ORVEX_REGISTRY=" + (dir.path() + "/other \\\\$registry").toStdString() +
                                    "\" \"" + (other + "Console/Lib/a.bin").toStdString() + "\"\n"),
              std::string::npos)
        << readFile(second);
    EXPECT_NE(readFile(second).find("\nName=档案 (2)\n"), std::string::npos) << readFile(second);
    // Installing into the same folder with the same settings again must reuse "(2)" and not make a
    // third shortcut.
    ASSERT_TRUE(install(other));
    EXPECT_FALSE(QFile::exists(env.desktopFolder + "/档案 (3).desktop")) << "a reinstall uses its own name again";
    // Read back through gio, the escaping disappears: env receives the plain settings assignment
    // and the program path as two arguments.
    EXPECT_EQ(launchedArguments(second),
              ("ORVEX_REGISTRY=" + dir.path() + "/other $registry\n" + other + "Console/Lib/a.bin\n").toStdString());
}

// One settings folder names one installation and keeps one shortcut of a name: installed into
// another folder and back with the same settings, no shortcut to the folder it left stays; the
// shortcut of other settings stays as it was.
TEST_F(InstallRunTest, AnInstallationMovedAwayAndBackKeepsOneShortcutOfItsSettings) {
    // The fixture's own settings path is kept so it can be restored after the test switches to the
    // other settings.
    const QByteArray own = qgetenv("ORVEX_REGISTRY");
    ASSERT_TRUE(install(target));
    const QString other = dir.path() + "/other/";
    qputenv("ORVEX_REGISTRY", (dir.path() + "/other registry").toUtf8());
    ASSERT_TRUE(install(other));
    const std::string othersShortcut = readFile(env.desktopFolder + "/档案 (2).desktop");
    // Back to the first settings, the first installation is moved into the other folder and then
    // back into target. Both runs must replace that installation's one shortcut and leave the
    // "(2)" shortcut of the other settings untouched.
    qputenv("ORVEX_REGISTRY", own);
    ASSERT_TRUE(install(other));
    ASSERT_TRUE(install(target));
    // Exactly two shortcuts remain. The names compare in QDir's name order, where the space after
    // the name sorts before the dot.
    EXPECT_EQ(QDir(env.desktopFolder).entryList(QDir::Files), QStringList({"档案 (2).desktop", "档案.desktop"}));
    EXPECT_EQ(readFile(env.desktopFolder + "/档案 (2).desktop"), othersShortcut);
    EXPECT_NE(readFile(env.desktopFolder + "/档案.desktop").find("\"" + (target + "Console/Lib/a.bin").toStdString() + "\"\n"),
              std::string::npos);
}

// A folder named with "\" and "%" is one folder: the files go into it, not into a folder split at
// the "\", and GLib's launcher reads the shortcut's command back as that folder's program (a
// lone "%f" would be taken for a file to open).
TEST_F(InstallRunTest, AFolderWithABackslashAndAPercentInItsNameStaysOneFolder) {
    const QString odd = dir.path() + "/R\\D 100%f/", settings = dir.path() + "/100%f settings";
    qputenv("ORVEX_REGISTRY", settings.toUtf8());
    ASSERT_TRUE(install(odd)) << testing::PrintToString(messages());
    EXPECT_TRUE(QFile::exists(odd + "Console/Lib/a.bin"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/R")) << "no folder split at the backslash";
    EXPECT_EQ(launchedArguments(env.desktopFolder + "/档案.desktop"),
              ("ORVEX_REGISTRY=" + settings + "\n" + odd + "Console/Lib/a.bin\n").toStdString());
}

// The script's Http value is empty. It is written on a first install, but a second install must
// keep whatever was set there since, while the non-empty Version from the script overwrites the
// changed one.
TEST_F(InstallRunTest, AnEmptyValueOfTheScriptKeepsWhatAnAdministratorSetSince) {
    ASSERT_TRUE(install(target));
    Registry reg(RegistryRoot::CurrentUser);
    ASSERT_TRUE(reg.openKey("Software\\Orvex Information Technology\\Orvex\\Console", false));
    EXPECT_EQ(reg.readString("Http"), "") << "written where nothing was set";
    reg.writeString("Http", "https://support.example/");
    reg.writeString("Version", "old");
    reg.closeKey();
    ASSERT_TRUE(install(target));
    ASSERT_TRUE(reg.openKey("Software\\Orvex Information Technology\\Orvex\\Console", false));
    EXPECT_EQ(reg.readString("Http"), "https://support.example/");
    EXPECT_EQ(reg.readString("Version"), "2.1 Single") << "a value the script gives replaces the old one";
}

TEST_F(InstallRunTest, InstallsFilesRunsCommandsRecordsAndWritesSettings) {
    // Setting a.bin 48 hours back lets the loop below show the copy keeps the source's
    // modification time and does not stamp the current time.
    fs::last_write_time(fs::path((package + "Files/a.bin").toStdString()),
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
    ASSERT_TRUE(install(target)) << (messages().empty() ? "" : messages().front());
    EXPECT_TRUE(messages().empty());
    // The thanks text is the last status of a run that completed. Several failure tests check that
    // it is absent.
    EXPECT_EQ(statuses.last().toStdString(), kThanksText);
    EXPECT_TRUE(statuses.contains("正在检查安装包Console"));
    EXPECT_TRUE(statuses.contains("正在拷贝c d.bin"));
    EXPECT_TRUE(statuses.contains("正在安装c d.bin......"));
    EXPECT_TRUE(statuses.contains("正在将信息写入注册表....."));
    for (const char* name : {"a.bin", "b.bin", "c d.bin"}) {
        EXPECT_TRUE(QFile::exists(target + "Console/Lib/" + name)) << name;
        EXPECT_TRUE(QFile::exists(target + "ran-" + name)) << "install command for " << name;
        EXPECT_EQ(fs::last_write_time((package + "Files/" + name).toStdString()),
                  fs::last_write_time((target + "Console/Lib/" + name).toStdString()));
    }
    EXPECT_FALSE(QFile::exists(target + "Console/sub")) << "sub-folders are not copied";
    EXPECT_FALSE(QFile::exists(target + "Install.txt")) << "the expanded copy lives only during the run";

    // The record: GB2312 on disk, decoded here by iconv itself.
    const std::string raw = readFile(target + "Uninstall.txt");
    // rfind with position 0 only matches at the very start, so this is a prefix check on the raw
    // bytes of the record.
    EXPECT_EQ(raw.rfind("<?xml version=\"1.0\" encoding=\"GB2312\" ?>", 0), 0u);
    QProcess iconv;
    iconv.start("iconv", {"-f", "GBK", "-t", "UTF-8", target + "Uninstall.txt"});
    ASSERT_TRUE(iconv.waitForFinished());
    EXPECT_EQ(iconv.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(iconv.readAllStandardOutput()).contains("<ProductCHName>澄岳档案</ProductCHName>"));
    const QDomDocument doc = record(target);
    const QDomElement files = doc.documentElement().firstChildElement("UninstallFiles");
    const QDomElement firstDir = files.firstChildElement("Dir");
    EXPECT_EQ(firstDir.firstChildElement("DirPath").text(), target + "Console/Lib/") << "created by setup";
    EXPECT_EQ(firstDir.firstChildElement("FilePath").elementsByTagName("FileName").size(), 3);
    EXPECT_EQ(firstDir.firstChildElement("FilePath").firstChildElement("FileName").attribute("UninstallType"), "File");
    // Six Operate entries are three files times the two UninstallCommand entries. Index 1 is the
    // second command for the first file, with [$File] expanded to a.bin, so the commands are
    // recorded per file in script order.
    EXPECT_EQ(doc.elementsByTagName("Operate").size(), 6);
    EXPECT_EQ(doc.elementsByTagName("Operate").at(1).toElement().text(), "rm a.bin");
    // One RootKey per K entry of the script's Register section, so two keys to remove on
    // uninstall.
    EXPECT_EQ(doc.documentElement().firstChildElement("UnRegister").elementsByTagName("RootKey").size(), 2);

    // The shortcut: a desktop entry where the script says .lnk.
    const QString link = env.desktopFolder + "/档案.desktop";
    ASSERT_TRUE(QFile::exists(link));
    // It starts the program with this installation's settings folder.
    EXPECT_NE(readFile(link).find("\nExec=env \"ORVEX_REGISTRY=" + (dir.path() + "/registry").toStdString() + "\" \"" +
                                  (target + "Console/Lib/a.bin").toStdString() + "\"\n"),
              std::string::npos)
        << readFile(link);

    Registry reg(RegistryRoot::CurrentUser);
    ASSERT_TRUE(reg.openKey("Software\\Orvex Information Technology\\Orvex", false));
    EXPECT_EQ(reg.readString("InstallPath"), target.toStdString());
    // Only the exact spelling [$InstallPath] is expanded. The lowercase [$installpath] is stored
    // literally.
    EXPECT_EQ(reg.readString("Lower"), "[$installpath]") << "macros keep their exact case";
    ASSERT_TRUE(reg.openKey("Software\\Orvex Information Technology\\Orvex\\Console", false));
    // [$CurVersion] [$VersionType] expands to the package version 2.1 and the chosen edition
    // Single.
    EXPECT_EQ(reg.readString("Version"), "2.1 Single");

    // A second run copies nothing: a target with the source's time keeps its own contents.
    const auto time = fs::last_write_time((target + "Console/Lib/b.bin").toStdString());
    // The changed content is written and then given back its old time, so only the time tells the
    // run whether to copy. The second run must therefore leave "changed" in place.
    writeFile(target + "Console/Lib/b.bin", "changed");
    fs::last_write_time((target + "Console/Lib/b.bin").toStdString(), time);
    ASSERT_TRUE(install(target));
    EXPECT_EQ(readFile(target + "Console/Lib/b.bin"), "changed");
    // On the second run Console/Lib already existed, so the record's first DirPath is empty and
    // uninstall would not remove a folder the run did not create.
    EXPECT_TRUE(record(target).documentElement().firstChildElement("UninstallFiles")
                    .firstChildElement("Dir").firstChildElement("DirPath").text().isEmpty())
        << "an existing folder is recorded empty";
}

// Another operating system is refused before a file is copied: a folder the run made holds
// nothing afterwards (no record, no part folder) and goes; in a folder that was there, the
// record is saved also after the failed part.
TEST_F(InstallRunTest, RefusesAnotherOperatingSystemBeforeCopyingAndLeavesNoRecordInAFolderItMade) {
    // The padded, capitalised name appears in the message below trimmed and in lower case.
    env.osName = "  Windows 98 ";
    EXPECT_FALSE(install(target));
    EXPECT_EQ(messages(), std::vector<std::string>{"不能在windows 98下安装此软件"});
    EXPECT_FALSE(statuses.contains(kThanksText));
    // On failure the target folder that the run itself made is removed entirely. The message lists
    // whatever it still holds, to help diagnose a failure.
    EXPECT_FALSE(QFileInfo::exists(target)) << "the run's own folder holds: "
                                            << QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(", ").toStdString();
    // With the folder created beforehand, the run keeps the Console folder it made and saves
    // Uninstall.txt even though the part failed the OS check before any file was copied.
    QDir().mkpath(target);
    EXPECT_FALSE(install(target));
    EXPECT_TRUE(QFileInfo(target + "Console").isDir());
    EXPECT_FALSE(QFile::exists(target + "Console/Lib/a.bin"));
    EXPECT_TRUE(QFile::exists(target + "Uninstall.txt")) << "saved also after a failed part";
}

// A run that has nothing to install (no edition chosen, or a part the package lacks) leaves no
// record, no part folder and no folder of its own making; an installation's record there stays.
TEST_F(InstallRunTest, ARunThatInstallsNothingLeavesNothingBehind) {
    // Three choices that select nothing the package has: an empty edition, and both Net parts,
    // which this Single-only package lacks.
    const struct {
        const char* what;
        InstallChoice choice;
    } cases[] = {
        {"no edition", InstallChoice{"", false, target, false, {}}},
        {"the network edition's server, which the package lacks", InstallChoice{"Net", true, target, false, {}}},
        {"the network edition's client, which the package lacks", InstallChoice{"Net", false, target, false, {}}},
    };
    PackageInfo info;
    QString message;
    ASSERT_TRUE(readPackageInfo(package + "Install.txt", info, message));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallRun run(env, info, ui);
        EXPECT_FALSE(run.run(c.choice));
        // incompleteText is expected to say that nothing was installed for each choice.
        EXPECT_TRUE(run.incompleteText().contains("什么也没有安装")) << run.incompleteText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << "the run's own folder is gone: "
                                                << QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(", ").toStdString();
    }
    // After a real installation the same three runs are repeated over it. The existing record must
    // stay byte for byte, and no DeskTop folder or expanded Install.txt may be left in the folder.
    ASSERT_TRUE(install(target));
    const std::string installed = readFile(target + "Uninstall.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", over an installation");
        InstallRun run(env, info, ui);
        EXPECT_FALSE(run.run(c.choice));
        EXPECT_EQ(readFile(target + "Uninstall.txt"), installed);
        EXPECT_FALSE(QFileInfo::exists(target + "DeskTop"));
        EXPECT_FALSE(QFileInfo::exists(target + "Install.txt"));
    }
}

// A reinstall into another folder than the installed one says, before anything is written there,
// that the installed data stay behind; declined, nothing is done and the user may choose again.
TEST_F(InstallRunTest, AReinstallIntoAnotherFolderSaysWhatStaysBehindBeforeCopying) {
    ASSERT_TRUE(install(target));
    PackageInfo info;
    QString message;
    ASSERT_TRUE(readPackageInfo(package + "Install.txt", info, message));
    const QString other = dir.path() + "/elsewhere/";
    const QString notice = "本产品已经安装在" + target + ", 原有的数据(数据库和服务器文件)在这个文件夹中, 不会随安装移到新的文件夹。"
                           "安装到" + other + "后, 系统将使用新建的空数据库, 看不到原有的数据。要继续使用原有的数据, 请安装到" + target + "。";
    // Cancel first, then OK. Only OK lets the run go on and return true, and each time the
    // question is shown before anything is created in the other folder.
    for (const int answer : {ui::IDCANCEL, ui::IDOK}) {
        SCOPED_TRACE(answer == ui::IDOK ? "going on" : "declined");
        ui.clear();
        statuses.clear();
        ui.answer(answer);
        InstallRun run(env, info, ui);
        run.onStatus([this](const QString& s) { statuses << s; });
        EXPECT_EQ(run.run(InstallChoice{"Single", false, other, true, target}), answer == ui::IDOK);
        ASSERT_FALSE(messages().empty());
        // The dialog text is the notice about data left behind in the installed folder, followed
        // by a question asking whether to install into the other folder anyway.
        EXPECT_EQ(messages().front(), (notice + "\n\n仍然安装到" + other + "吗?").toStdString());
        EXPECT_EQ(ui.shown().front().caption, "澄岳软件");
        EXPECT_EQ(run.otherFolderDeclined(), answer != ui::IDOK);
        EXPECT_EQ(QFileInfo::exists(other), answer == ui::IDOK) << "nothing is written before the answer";
        EXPECT_EQ(statuses.contains("正在拷贝a.bin"), answer == ui::IDOK);
    }
    // The installed folder itself, however it is written (another spelling, a link to it), asks nothing.
    ASSERT_TRUE(QFile::link(target, dir.path() + "/link"));
    for (const QString& same : {dir.path() + "/./target", dir.path() + "/link/"}) {
        SCOPED_TRACE(same.toStdString());
        ui.clear();
        InstallRun run(env, info, ui);
        EXPECT_TRUE(run.run(InstallChoice{"Single", false, same, true, target}));
        EXPECT_TRUE(messages().empty()) << messages().front();
    }
}

// A run that goes on after the other-folder question and then stops for another reason says that
// reason, not the question.
TEST_F(InstallRunTest, ARunStoppedAfterTheOtherFolderQuestionGivesItsOwnReason) {
    ASSERT_TRUE(install(target));
    const QString other = dir.path() + "/elsewhere/";
    const struct {
        const char* what;
        std::string script;
        InstallChoice choice;
        std::string reason;
    } cases[] = {
        {"a part the package lacks", script("debian gnu/linux 12 (bookworm)"), InstallChoice{"Net", true, other, true, target},
         "安装未完成: 安装包中没有所选的部分, 什么也没有安装。请选择安装包中有的版本和部分, 然后重新运行安装程序完成安装。"},
        {"another system", script("other os"), InstallChoice{"Single", false, other, true, target},
         "安装未完成: 不能在debian gnu/linux 12 (bookworm)下安装此软件。请排除这个问题, 然后重新运行安装程序完成安装。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The package is rewritten per case. The second case's script names another OS, so the run
        // stops at the OS check.
        writePackage(c.script);
        PackageInfo info;
        QString message;
        ASSERT_TRUE(readPackageInfo(package + "Install.txt", info, message));
        ui.clear();
        ui.answer(ui::IDOK);
        InstallRun run(env, info, ui);
        EXPECT_FALSE(run.run(c.choice));
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages().front().rfind("本产品已经安装在" + target.toStdString(), 0), 0u) << messages().front();
        EXPECT_EQ(run.incompleteText().toStdString(), c.reason);
    }
}

// A run that stops at a file (a folder in its place) runs none of the script's commands and
// changes no setting and no shortcut, on a first installation and into another folder than the
// installed one; it says what stays in use.
TEST_F(InstallRunTest, ARunThatStopsAtAFileChangesNoSettingRunsNoCommandAndSaysWhatStaysInUse) {
    PackageInfo info;
    QString message;
    ASSERT_TRUE(readPackageInfo(package + "Install.txt", info, message));
    // The registry file is read whole before and after the run, so any change to any setting shows
    // as a byte difference.
    const QString registry = dir.path() + "/registry/HKEY_CURRENT_USER.reg";
    const struct {
        const char* what;
        bool installedBefore;
        std::string inUse;
    } cases[] = {
        {"a first installation", false, "安装程序没有写入任何设置, 也没有建立快捷方式。"},
        {"another folder than the installed one", true,
         "设置和快捷方式都没有改变: 系统仍是安装在" + target.toStdString() + "的那一套。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.installedBefore) {
            ASSERT_TRUE(install(target));
        }
        // On the first case nothing has been installed, so this file and the shortcut may not
        // exist. readFile then gives empty strings, and the run must leave them so.
        const std::string settings = readFile(registry);
        const QStringList shortcuts = QDir(env.desktopFolder).entryList(QDir::Files);
        const std::string shortcut = readFile(env.desktopFolder + "/档案.desktop");
        const QString other = dir.path() + "/other " + QString::number(c.installedBefore) + "/";
        // A folder named like the third file, with content inside, stands where c d.bin must go.
        // a.bin and b.bin copy, but c d.bin fails, so install commands and settings would come
        // only after a failure and must not happen.
        QDir().mkpath(other + "Console/Lib/c d.bin/keep");
        ui.clear();
        ui.answer(ui::IDOK);
        ui.answer(ui::IDABORT);
        InstallRun run(env, info, ui);
        EXPECT_FALSE(run.run(InstallChoice{"Single", false, other, c.installedBefore, c.installedBefore ? target : QString()}));
        EXPECT_EQ(messages().back(), "拷贝文件c d.bin失败");
        EXPECT_FALSE(QFile::exists(other + "ran-a.bin")) << "a command ran before every file was in place";
        EXPECT_EQ(readFile(registry), settings) << "a setting changed";
        EXPECT_EQ(QDir(env.desktopFolder).entryList(QDir::Files), shortcuts);
        EXPECT_EQ(readFile(env.desktopFolder + "/档案.desktop"), shortcut);
        EXPECT_EQ(run.inUseText().toStdString(), c.inUse);
        // The run works on a hidden .setup-run-* copy of the settings in the registry folder. The
        // check is that no such entry remains after the aborted run.
        EXPECT_TRUE(QDir(dir.path() + "/registry").entryList({".setup-run-*"}, QDir::AllEntries | QDir::Hidden).isEmpty())
            << "the run's own copy of the settings is gone";
    }
}

TEST_F(InstallRunTest, TargetFolderWithMarkupCharactersInstallsAndRecords) {
    // "&" and "<" in the folder name must be escaped in the XML record; the record parses and
    // gives the path back unchanged.
    const QString odd = dir.path() + "/R&D <x>/";
    ASSERT_TRUE(install(odd)) << (messages().empty() ? "" : messages().front());
    EXPECT_TRUE(QFile::exists(odd + "Console/Lib/a.bin"));
    EXPECT_EQ(record(odd).elementsByTagName("FileName").at(0).toElement().text(), odd + "Console/Lib/a.bin");
}

TEST_F(InstallRunTest, FailuresStopTheRunWithTheirMessage) {
    struct Case {
        const char* name;
        std::string script;
        std::string message;
    };
    const std::string os = "debian gnu/linux 12 (bookworm)";
    // Each case rewrites the package and expects the run to fail with the first dialog showing its
    // exact message. The missing-source message names the package folder with the script's
    // backslash turned into "/".
    const Case cases[] = {
        {"missing source folder",
         script(os, "<Gone><SourceFileDir>Gone\\</SourceFileDir><TargetFileDir>[$InstallPath]x\\</TargetFileDir></Gone>"),
         "安装包中" + package.toStdString() + "Gone/丢失!请重新获取正确的完整的澄岳档案安装包"},
        {"entry without a target", script(os, "<Two><SourceFileDir>Files\\</SourceFileDir></Two>"),
         "Two下2行TargetFileDir有错"},
        {"failing install command", script(os, {}, "/bin/false [$File]"), "执行任务出错: /bin/false a.bin (1)"},
        {"command that cannot start", script(os, {}, "/no/such/program [$File]"), "执行任务出错"},
        {"command over 512 characters", script(os, {}, "/bin/true " + std::string(510, 'x')), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        statuses.clear();
        writePackage(c.script);
        EXPECT_FALSE(install(target));
        ASSERT_FALSE(messages().empty());
        if (c.message.empty()) { EXPECT_EQ(messages().front().rfind("命令行超过512个字符", 0), 0u); }
        else EXPECT_EQ(messages().front(), c.message);
        EXPECT_FALSE(statuses.contains(kThanksText));
    }
}

TEST_F(InstallRunTest, AFolderThatCannotBeWrittenAndAMissingLibraryAreSaidAsSuch) {
    // A target folder beneath a file cannot be made, whoever runs setup.
    writeFile(dir.path() + "/plain", "x");
    // A folder below a regular file cannot be created whatever the permissions, so the test gives
    // the same result even when run with full rights.
    const QString unwritable = dir.path() + "/plain/target/";
    EXPECT_FALSE(install(unwritable));
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().front(), "无法写入安装目录" + unwritable.toStdString() + ", 请选择一个可以写入的文件夹");

    // A program of the package whose library is missing: what to do first, the loader's words after.
    const QString lonely = dir.path() + "/lonely/bin/orvex-install";
    QDir().mkpath(QFileInfo(lonely).path());
    // ORVEX_INSTALL_PROGRAM is copied alone into a new folder and run as the install command. The
    // expected message starts with the text about a missing library, contains the loader's "error
    // while loading shared libraries" line, and has the command-error prefix before it.
    ASSERT_TRUE(QFile::copy(ORVEX_INSTALL_PROGRAM, lonely));
    writePackage(script("debian gnu/linux 12 (bookworm)", {}, "\"" + lonely.toStdString() + "\" --check"));
    ui.clear();
    EXPECT_FALSE(install(target));
    ASSERT_FALSE(messages().empty());
    const std::string message = messages().front();
    EXPECT_EQ(message.rfind("安装包中缺少程序运行所需的程序库, 请重新获取正确的完整的澄岳档案安装包", 0), 0u) << message;
    const std::size_t loader = message.find("error while loading shared libraries");
    EXPECT_NE(loader, std::string::npos) << message;
    EXPECT_LT(message.find("执行任务出错"), loader) << message;
}

// A file that could not be put in place is asked about, and the run that did not put every file in
// place is not finished: no thanks text, and it says what is incomplete and what to do.
TEST_F(InstallRunTest, AFolderInAFilesPlaceIsAskedAboutAndLeavesTheRunUnfinished) {
    ASSERT_TRUE(install(target));
    const QString file = target + "Console/Lib/a.bin";
    ASSERT_TRUE(QFile::remove(file));
    // A folder with content now stands where a.bin must be copied, so the copy fails every time.
    writeFile(file + "/keep", "x");
    // Retry asks again and fails again, then Cancel stops the run, giving two identical messages.
    for (const int answer : {ui::IDRETRY, ui::IDCANCEL}) ui.answer(answer);
    statuses.clear();
    EXPECT_FALSE(install(target));
    const std::vector<std::string> asked(2, "拷贝文件a.bin失败");
    ASSERT_EQ(messages(), asked) << "asked again after Retry, the run stopped by Cancel";
    EXPECT_EQ(ui.shown().back().caption, "警告");
    // The button bits of the last dialog must be Retry/Cancel. The mask drops the icon and other
    // flag bits before comparing.
    EXPECT_EQ(ui.shown().back().flags & ui::MB_BUTTONMASK, unsigned(ui::MB_RETRYCANCEL));
    EXPECT_TRUE(QFileInfo(file).isDir());
    EXPECT_FALSE(statuses.contains(kThanksText));
    // The copy writes to a hidden temporary file beside the target. After the failure that file
    // must be gone.
    EXPECT_FALSE(QFile::exists(target + "Console/Lib/.a.bin.setup-tmp")) << "no temporary file is left";
}

TEST_F(InstallRunTest, AFolderNobodyMayWriteLeavesTheRunUnfinished) {
    struct Case {
        const char* what;
        bool installedBefore;  // the file is there from an earlier run, older than the package's
        int answer;
        unsigned buttons;
    } cases[] = {
        {"a changed file, the replace cancelled", true, ui::IDCANCEL, ui::MB_RETRYCANCEL},
        {"a new file, the copy aborted", false, ui::IDABORT, ui::MB_ABORTRETRYIGNORE},
        {"new files, each left out", false, ui::IDIGNORE, ui::MB_ABORTRETRYIGNORE},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString into = dir.path() + "/case" + QString::number(++number) + "/";
        const QString folder = into + "Console/Lib";
        if (c.installedBefore) {
            ASSERT_TRUE(install(into));
            // Making the installed a.bin 48 hours older than the package's copy makes the second
            // run try to replace it, which leads to the Retry/Cancel dialog; a new file gets
            // Abort/Retry/Ignore instead.
            fs::last_write_time((folder + "/a.bin").toStdString(), fs::file_time_type::clock::now() - std::chrono::hours(48));
        } else {
            QDir().mkpath(folder);
        }
        const UnwritableFolder unwritable(folder.toStdString());
        // When the folder cannot be made unwritable in this environment, the test is skipped with
        // the reason the helper reports.
        if (!unwritable.usable()) GTEST_SKIP() << unwritable.why();
        ui.clear();
        statuses.clear();
        // Three answers, one for each file. Only Ignore goes on to the next file, so only then are
        // all three asked about.
        for (int i = 0; i < 3; ++i) ui.answer(c.answer);
        PackageInfo info;
        QString message;
        ASSERT_TRUE(readPackageInfo(package + "Install.txt", info, message));
        InstallRun run(env, info, ui);
        run.onStatus([this](const QString& s) { statuses << s; });
        EXPECT_FALSE(run.run(InstallChoice{"Single", false, into, false, {}}));
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages().front(), "拷贝文件a.bin失败");
        EXPECT_EQ(ui.shown().front().flags & ui::MB_BUTTONMASK, c.buttons);
        EXPECT_EQ(messages().size(), c.answer == ui::IDIGNORE ? 3u : 1u) << "each file left out is asked about";
        EXPECT_FALSE(statuses.contains(kThanksText));
        const std::string text = run.incompleteText().toStdString();
        // The incomplete text starts with the first file that failed. With Ignore it also counts
        // all three files, and in every case it says to run setup again.
        EXPECT_EQ(text.rfind("安装未完成: 文件" + (folder + "/a.bin").toStdString(), 0), 0u) << text;
        EXPECT_NE(text.find("重新运行安装程序"), std::string::npos) << text;
        EXPECT_EQ(text.find("等3个文件") != std::string::npos, c.answer == ui::IDIGNORE) << text;
    }
}

// A run lists what it copied: a second run over the same files copies none, while its commands
// still run; the first password that a command prints is kept by the run and passed on nowhere else.
TEST_F(InstallRunTest, TheRunListsTheFilesItCopiedAndKeepsTheFirstPassword) {
    // Each file's command prints its own line and then a line carrying a password. The test checks
    // the first kind reaches stdout, while the password is held by the run and never printed.
    writePackage(script("debian gnu/linux 12 (bookworm)", {},
                        "sh -c \"echo made [$File]; echo 'orvex-initdb: 超级用户是 admin, 初始密码: Pw4Once9'\""));
    PackageInfo info;
    QString message;
    ASSERT_TRUE(readPackageInfo(package + "Install.txt", info, message));
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first run" : "second run");
        statuses.clear();
        InstallRun run(env, info, ui);
        run.onStatus([this](const QString& s) { statuses << s; });
        // gtest's internal stdout capture records what the run's commands print, so the output can
        // be searched below.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(run.run(InstallChoice{"Single", false, target, false, {}}));
        const std::string printed = testing::internal::GetCapturedStdout();
        const QStringList copies = statuses.filter(QRegularExpression("^正在拷贝"));
        if (first) {
            // The first run copies all three files in script order. The second finds each target
            // already matching and copies none, while the commands still run.
            EXPECT_EQ(run.copied(), (QStringList{target + "Console/Lib/a.bin", target + "Console/Lib/b.bin",
                                                 target + "Console/Lib/c d.bin"}));
            EXPECT_EQ(copies, (QStringList{"正在拷贝a.bin", "正在拷贝b.bin", "正在拷贝c d.bin"}));
        } else {
            EXPECT_TRUE(run.copied().isEmpty()) << run.copied().join(", ").toStdString();
            EXPECT_TRUE(copies.isEmpty()) << copies.join(", ").toStdString();
        }
        EXPECT_NE(printed.find("made c d.bin\n"), std::string::npos) << "the commands' own lines pass: " << printed;
        EXPECT_EQ(printed.find("Pw4Once9"), std::string::npos) << printed;
        EXPECT_EQ(run.firstPassword(), "Pw4Once9");
    }
}

// Each body is wrapped in a root element P and written as GBK. The cases show that the edition
// flags follow the Single and Net elements, and that a missing version is reported when the names
// are present. With both names missing the Chinese name is reported, and a body that does not
// parse gives the configuration-error message.
TEST(PackageInfoTest, EditionsAndMissingTexts) {
    QTemporaryDir dir;
    struct Case {
        std::string body;
        bool ok, single, net;
        const char* message;
    };
    const std::string names = "<ProductEnName>Orvex</ProductEnName><ProductCHName>档案</ProductCHName>";
    const Case cases[] = {
        {names + "<ProductVersion>1</ProductVersion><Net/>", true, false, true, ""},
        {names + "<ProductVersion>1</ProductVersion><Single/><Net/>", true, true, true, ""},
        {names, false, false, false, "安装包配置文件有错,缺少版本(ProductVersion)描述"},
        {"<ProductVersion>1</ProductVersion>", false, false, false, "安装包中缺少产品的中文名称描述"},
        {"<ProductCHName>档案</ProductCHName><ProductVersion>1</ProductVersion>", false, false, false,
         "安装包中缺少产品的英文名称描述"},
        {"<unclosed>", false, false, false, "包的配置文件有错"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        writeFile(dir.path() + "/Install.txt",
                  codepage::utf8ToGbk("<?xml version=\"1.0\" encoding=\"GB2312\" ?><P>" + c.body + "</P>"));
        PackageInfo info;
        QString message;
        EXPECT_EQ(readPackageInfo(dir.path() + "/Install.txt", info, message), c.ok);
        EXPECT_EQ(message.toStdString(), c.message);
        EXPECT_EQ(info.hasSingle, c.single);
        EXPECT_EQ(info.hasNet, c.net);
    }
}

// Opening a running executable for writing fails on Linux with ETXTBSY. A copy of sleep that is
// kept running therefore gives a file that cannot be written, like a file in use.
TEST(SetupRoutinesTest, FileInUseMeansTheFileCannotBeOpenedForWriting) {
    QTemporaryDir dir;
    const QString plain = dir.path() + "/plain.txt";
    std::ofstream(plain.toStdString()) << "x";
    // A running program's file cannot be opened for writing, as a file in use could not.
    const QString program = dir.path() + "/sleeper";
    // The copy lives in the temporary folder, so the process and the file it locks belong only to
    // this test.
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    QProcess running;
    running.start(program, {"30"});
    ASSERT_TRUE(running.waitForStarted());
    struct Case {
        const char* what;
        QString path;
        bool inUse;
    } cases[] = {
        {"missing file", dir.path() + "/missing", false},
        {"plain file", plain, false},
        {"running program", program, true},
    };
    // A missing file and a plain file both count as not in use. Only the running program counts as
    // in use, and after it is killed it no longer does.
    for (const Case& c : cases) EXPECT_EQ(FileInUse(c.path), c.inUse) << c.what;
    running.kill();
    running.waitForFinished();
    EXPECT_FALSE(FileInUse(program)) << "after the program ended";
}

TEST(SetupRoutinesTest, RunAndWaitGivesTheExitCodeAndFailsOnlyWhenNothingStarts) {
    QTemporaryDir dir;
    int code = -5;
    // sh exits with 3 after writing its working folder. RunAndWait returns true because the
    // program started, and it passes the exit code out through code.
    ASSERT_TRUE(RunAndWait({"sh", "-c", "pwd > out.txt; exit 3"}, dir.path(), code));
    EXPECT_EQ(code, 3);
    QFile out(dir.path() + "/out.txt");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The folder is compared as a canonical path because the temporary folder's path may run
    // through a symbolic link, and the working folder the child reports is not.
    EXPECT_EQ(QString::fromUtf8(out.readAll()).trimmed(), QDir(dir.path()).canonicalPath()) << "runs in the given folder";
    EXPECT_FALSE(RunAndWait({dir.path() + "/no-such-program"}, dir.path(), code));
    // A program that does not exist and an empty argument list both return false, because nothing
    // starts.
    EXPECT_FALSE(RunAndWait({}, dir.path(), code));
    // A program a signal ended says which, not a made-up exit code.
    ASSERT_TRUE(RunAndWait({"sh", "-c", "kill -9 $$"}, dir.path(), code));
    EXPECT_EQ(code, -9);
}

TEST(SetupRoutinesTest, ProgramsFolderAndProductName) {
    // The programs folder for a name ends in applications/<name>, and WindowsProductName must
    // match the PRETTY_NAME value in /etc/os-release.
    EXPECT_TRUE(ProgramsFolderPath("档案").endsWith("/applications/档案"));
    QFile release("/etc/os-release");
    ASSERT_TRUE(release.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(release.readAll()).contains("PRETTY_NAME=\"" + WindowsProductName() + "\""));
    EXPECT_FALSE(WindowsProductName().isEmpty());
}

}  // namespace
}  // namespace orvex::setup
