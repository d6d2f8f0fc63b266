// The server file service on a real installation folder: whole files read and written below
// Console/RunTimeData, names that would lead elsewhere refused, and a save that fails half-way
// leaving the old file whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/ado/connection_pool.h"
#include "server/reference/blo_sm_document.h"
#include "server/reference/blo_sm_file.h"
#include "server/reference/server_files.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::ByteArray;
using orvex::Variant;
namespace fs = std::filesystem;

namespace {

// Fixture that builds an installation folder inside the test's own folder, with the grid and
// Report folders under Console/RunTimeData, and registers that folder as the console's install
// path for product Orvex.
class ServerFiles : public ServerDatabaseTest {
protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        install_ = folder() / "server";
        runTimeData_ = install_ / "Console" / "RunTimeData";
        // create_directories also makes install_ and Console on the way, so every path the tests
        // write to exists before any call.
        fs::create_directories(runTimeData_ / "grid");
        fs::create_directories(runTimeData_ / "Report");
        TOvRegister settings;
        settings.SetProductKey("Orvex");
        // The install path ends in a backslash; svrPath_ keeps the same string, so expected
        // messages are built as svrPath_ followed by the name exactly as sent.
        settings.Console().SetInstallPath(install_.string() + "\\");
        svrPath_ = install_.string() + "\\";
    }
    void write(const fs::path& file, const std::string& content) {
        // Binary mode keeps CR, LF, NUL and 0xff bytes as given, and the temporary stream closes
        // at the end of the statement, so the bytes are on disk before the next call.
        std::ofstream(file, std::ios::binary) << content;
    }
    std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        // Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Builds a byte-array Variant, the form the save expects for FileStream.
    static Variant bytes(const std::string& text) { return Variant(ByteArray(text.begin(), text.end())); }
    static std::string text(const Variant& value) {
        // Anything but a byte array shows as "<no bytes>", so a refused open can be told apart
        // from an empty file.
        return value.isByteArray() ? std::string(value.bytes().begin(), value.bytes().end()) : "<no bytes>";
    }
    Outcome open(const std::string& name) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_file_open(G(), name, no, str, rs); });
    }
    // The stream is passed by reference so a test can check what it holds after the call returns.
    Outcome save(const std::string& name, Variant& stream) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_file_save(G(), name, stream, no, str, rs); });
    }
    // The not-found message of a name (shown up to a NUL in it).
    std::string missing(const std::string& name) {
        // A name with a NUL is shown only up to it, and npos keeps the whole name; for "...ok.txt"
        // followed by NUL and ".rept", only "...ok.txt" appears in the message.
        return "文件 \"" + svrPath_ + name.substr(0, name.find('\0')) + "\" 不存在!";
    }
    std::size_t filesIn(const fs::path& folder) {
        // Counts every entry in the folder, files and folders alike, so a temporary file left next
        // to the target raises the count.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path install_, runTimeData_;
    std::string svrPath_;
};

TEST_P(ServerFiles, OpenAndSaveMoveWholeFiles) {
    const std::string layout = "Console\\RunTimeData\\grid\\grd_sm_opr_mtn.txt";
    // The explicit length of 10 keeps the NUL and the 0xff byte that follow "[grid]\r\n", which
    // would otherwise end the literal.
    write(runTimeData_ / "grid" / "grd_sm_opr_mtn.txt", std::string("[grid]\r\n\0\xff", 10));
    Outcome opened = open(layout);
    ASSERT_EQ(opened.result, 1) << opened.rststr;
    EXPECT_EQ(text(opened.rstrs), std::string("[grid]\r\n\0\xff", 10));

    // Saving what was opened gives the same bytes; FileStream comes back as it was sent.
    Variant same = opened.rstrs;
    ASSERT_EQ(save(layout, same).result, 1);
    EXPECT_EQ(read(runTimeData_ / "grid" / "grd_sm_opr_mtn.txt"), std::string("[grid]\r\n\0\xff", 10));
    EXPECT_EQ(text(same), std::string("[grid]\r\n\0\xff", 10));
    Variant changed = bytes("新的布局");
    ASSERT_EQ(save(layout, changed).result, 1);
    EXPECT_EQ(read(runTimeData_ / "grid" / "grd_sm_opr_mtn.txt"), "新的布局");
    Variant empty = Variant(ByteArray{});
    // An empty byte array is a valid save and truncates the file to zero bytes.
    ASSERT_EQ(save(layout, empty).result, 1);
    EXPECT_EQ(read(runTimeData_ / "grid" / "grd_sm_opr_mtn.txt"), "");
    Outcome emptyOpened = open(layout);
    ASSERT_EQ(emptyOpened.result, 1) << emptyOpened.rststr;
    ASSERT_TRUE(emptyOpened.rstrs.isByteArray());
    EXPECT_TRUE(emptyOpened.rstrs.bytes().empty());
    EXPECT_EQ(filesIn(runTimeData_ / "grid"), 1u);  // no temporary file left behind

    // Chinese names are UTF-8 on disk; a name not found as written is found without regard to case.
    write(runTimeData_ / "Report" / "人员名单.rept", "report");
    EXPECT_EQ(text(open("Console\\RunTimeData\\Report\\人员名单.rept").rstrs), "report");
    // Only the upper-case name exists on disk, so the lower-case lookup on the next line succeeds
    // only through the case-insensitive match.
    write(runTimeData_ / "grid" / "GRD_SM_PGM_MTN.TXT", "upper");
    EXPECT_EQ(text(open("Console\\RunTimeData\\grid\\grd_sm_pgm_mtn.txt").rstrs), "upper");
    EXPECT_EQ(text(open("console/runtimedata/GRID/grd_sm_pgm_mtn.txt").rstrs), "<no bytes>");  // only the last step
}

TEST_P(ServerFiles, SaveNeverCreatesAndRefusesReadOnlyFilesAndNonBytes) {
    const std::string name = "Console\\RunTimeData\\grid\\grd_new_mtn.txt";
    Variant content = bytes("x");
    // Saving to a name that does not exist fails with the not-found message and creates nothing.
    Outcome absent = save(name, content);
    EXPECT_EQ(absent.result, 0);
    EXPECT_EQ(absent.rststr, missing(name));
    EXPECT_FALSE(fs::exists(runTimeData_ / "grid" / "grd_new_mtn.txt"));

    const fs::path locked = runTimeData_ / "grid" / "grd_locked_mtn.txt";
    write(locked, "x");
    // Write permission is removed for everyone, so the save must refuse it and leave the single
    // byte "x" unchanged.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Outcome readOnly = save("Console\\RunTimeData\\grid\\grd_locked_mtn.txt", content);
    EXPECT_EQ(readOnly.result, 0);
    EXPECT_EQ(readOnly.rststr, "文件 \"" + svrPath_ + "Console\\RunTimeData\\grid\\grd_locked_mtn.txt\" 只读!");
    EXPECT_EQ(read(locked), "x");

    write(runTimeData_ / "grid" / "grd_text_mtn.txt", "old");
    // A string Variant is refused even though the file exists, and the old contents remain.
    Variant notBytes = Variant("not a byte array");
    Outcome refused = save("Console\\RunTimeData\\grid\\grd_text_mtn.txt", notBytes);
    EXPECT_EQ(refused.result, 0);
    EXPECT_FALSE(refused.rststr.empty());
    EXPECT_EQ(read(runTimeData_ / "grid" / "grd_text_mtn.txt"), "old");

    Variant document = bytes("doc");
    // The document save words its messages differently: the path without quotes, followed by its
    // own suffix.
    Outcome documentAbsent = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_document_save(G(), "Console\\RunTimeData\\a.doc", document, no, str, rs);
    });
    EXPECT_EQ(documentAbsent.rststr, svrPath_ + "Console\\RunTimeData\\a.doc 文件不存在!");
    Outcome documentLocked = callServer([&](auto& no, auto& str, auto& rs) {
        // The file locked earlier in this test is still read-only here.
        return blo_sm_document_save(G(), "Console\\RunTimeData\\grid\\grd_locked_mtn.txt", document, no, str, rs);
    });
    EXPECT_EQ(documentLocked.rststr, svrPath_ + "Console\\RunTimeData\\grid\\grd_locked_mtn.txt 文件只读!");
    Outcome documentSaved = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_document_save(G(), "Console\\RunTimeData\\grid\\grd_text_mtn.txt", document, no, str, rs);
    });
    EXPECT_EQ(documentSaved.result, 1) << documentSaved.rststr;
    EXPECT_EQ(read(runTimeData_ / "grid" / "grd_text_mtn.txt"), "doc");
}

// Every name below must behave exactly as a missing file for both open and save, and nothing
// outside RunTimeData may change.
TEST_P(ServerFiles, NamesLeadingOutOfTheServersFilesAreNotFound) {
    write(install_ / "Console" / "secret.txt", "secret");
    write(runTimeData_ / "grid" / "ok.txt", "ok");
    // A link inside grid that points out of the installation.
    fs::create_symlink("/etc/hostname", runTimeData_ / "grid" / "out.txt");
    // A link inside grid that points up to Console, where secret.txt sits outside RunTimeData.
    fs::create_symlink(install_ / "Console", runTimeData_ / "grid" / "up");
    // The list covers parent steps, absolute Unix and drive paths, an embedded NUL that the
    // explicit length keeps, both links, a folder name and the empty name.
    const std::string names[] = {
        "..\\..\\etc\\passwd",
        "Console\\RunTimeData\\..\\secret.txt",
        "Console\\RunTimeData\\grid\\..\\..\\secret.txt",
        "Console\\secret.txt",
        "/etc/passwd",
        install_.string() + "/Console/RunTimeData/grid/ok.txt",
        "C:\\Console\\RunTimeData\\grid\\ok.txt",
        std::string("Console\\RunTimeData\\grid\\ok.txt\0.rept", 36),
        "Console\\RunTimeData\\grid\\out.txt",
        "Console\\RunTimeData\\grid\\up\\secret.txt",
        "Console\\RunTimeData\\grid",
        "",
    };
    Variant content = bytes("overwritten");
    for (const std::string& name : names) {
        Outcome opened = open(name);
        EXPECT_EQ(opened.result, 0) << name;
        EXPECT_EQ(opened.rststr, missing(name)) << name;
        EXPECT_TRUE(opened.rstrs.isEmpty()) << name;
        Outcome saved = save(name, content);
        EXPECT_EQ(saved.rststr, missing(name)) << name;
    }
    // The save attempts above left both real files untouched.
    EXPECT_EQ(read(install_ / "Console" / "secret.txt"), "secret");
    EXPECT_EQ(read(runTimeData_ / "grid" / "ok.txt"), "ok");
    // Relative steps that stay inside are fine.
    EXPECT_EQ(text(open("Console\\RunTimeData\\Report\\..\\grid\\ok.txt").rstrs), "ok");

    // The bag's SvrPath names no folder of the server's: it is not read.
    globalBag().SetParam("SvrPath", Variant(install_.string() + "/Console\\"));
    // If SvrPath were used, "secret.txt" would resolve to Console/secret.txt; a result of 0 shows
    // it is not.
    EXPECT_EQ(open("secret.txt").result, 0);
}

TEST_P(ServerFiles, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    const fs::path file = runTimeData_ / "grid" / "grd_big_mtn.txt";
    write(file, "old layout");
    const std::string name = "Console\\RunTimeData\\grid\\grd_big_mtn.txt";
    const std::string shownPath = svrPath_ + name;
    const orvex::server::ServerFilePath resolved = orvex::server::resolveServerFile(svrPath_, name);
    ASSERT_FALSE(resolved.disk.empty());
    // The pool is emptied before fork so the child inherits no pooled connection.
    orvex::ado::ConnectionPool::instance().clear();
    // Forking keeps the file-size limit inside the child, so the parent can still read the file
    // and run the checks.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file system takes at most 64 bytes of any file from this process: a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            // 100000 bytes exceed the 64-byte limit, so the write fails part-way through.
            orvex::server::replaceServerFile(resolved, bytes(std::string(100000, 'n')), "missing", "read-only");
        } catch (const std::exception& e) {
            // _exit skips the test framework's exit handlers in the child; the exit code reports 0
            // for the expected message, 2 for any other message and 1 when nothing was thrown.
            _exit(std::string(e.what()) == "Cannot create file " + shownPath ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded, 2: another message";
    // The failed replace left the old contents and no temporary file beside them.
    EXPECT_EQ(read(file), "old layout");
    EXPECT_EQ(filesIn(runTimeData_ / "grid"), 1u);
}

TEST_P(ServerFiles, GetListNamesTheMatchingFilesWithoutTheirLastExtension) {
    // The set covers a Chinese name under two extensions, a double extension, no extension and a
    // leading dot.
    for (const char* name : {"人员名单.rept", "人员名单.txt", "a.b.rept", "noext", ".hidden.rept"})
        write(runTimeData_ / "Report" / name, "");
    // A folder whose name matches *.rept is never listed.
    fs::create_directories(runTimeData_ / "Report" / "folder.rept");
    const auto list = [&](const std::string& pattern) {
        Outcome listed =
            callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_file_getlist(G(), pattern, no, str, rs); });
        EXPECT_EQ(listed.result, 1) << listed.rststr;
        EXPECT_EQ(listed.rows()->fields().at(0).name, "FileName");
        EXPECT_EQ(listed.rows()->fields().at(0).definedSize, 255);
        std::vector<std::string> names = listed.column("FileName");
        // The order of the listed rows is not fixed, so names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(list("Console\\RunTimeData\\Report\\*.rept"), (std::vector<std::string>{"a.b", "人员名单"}));
    // With "*" both 人员名单 files list under the same name, and duplicates are kept.
    EXPECT_EQ(list("Console\\RunTimeData\\Report\\*"), (std::vector<std::string>{"", "a.b", "人员名单", "人员名单"}));
    // A missing folder, or a pattern that leads out of the server's files, still succeeds with an
    // empty list, since the lambda asserts a result of 1.
    EXPECT_TRUE(list("Console\\RunTimeData\\NoSuch\\*.rept").empty());
    EXPECT_TRUE(list("..\\..\\etc\\*").empty());

    Outcome created =
        callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_file_new(G(), "Console\\RunTimeData\\x", no, str, rs); });
    EXPECT_EQ(created.result, 0);
    // Creating a file is refused with a fixed message, and nothing is written.
    EXPECT_EQ(created.rststr, "请程序员编写代码");
    EXPECT_FALSE(fs::exists(runTimeData_ / "x"));
}

TEST_P(ServerFiles, EveryFileCallNeedsASession) {
    write(runTimeData_ / "grid" / "ok.txt", "ok");
    // A token that names no session makes the call fail before the file is read.
    globalBag().SetParam("Session", Variant("not-a-session"));
    Outcome refused = open("Console\\RunTimeData\\grid\\ok.txt");
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.rststr, "会话无效或已过期，请重新登录");
}

// This suite is instantiated on SQLite only.
INSTANTIATE_TEST_SUITE_P(SQLite, ServerFiles, ::testing::Values(TestDatabase::SQLite), testDatabaseName);

}  // namespace
