/*
 * Tests the file-backed registry, where each root's hive is a .reg text file named after the root,
 * inside a folder taken from the ORVEX_REGISTRY environment variable. The fixture gives each test
 * a fresh temporary folder and points the variable at it. fromDisk copies a hive elsewhere so that
 * a second Registry has to parse it from its bytes alone. The tests cover round trips of each
 * value type, case-insensitive names, writes the file format cannot hold, hand-made exports,
 * concurrent writers in threads and processes, corrupt or unreadable hives, and the journal and
 * staging folders through which hives are replaced as a whole.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace orvex {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode and returns its bytes unchanged, so CRLF pairs, a byte order mark
// and escapes can be compared exactly with the expected text.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Binary mode keeps CRLF and BOM bytes as given. The temporary stream closes at the end of the
// statement, so the file is complete before the next line reads it.
void writeFile(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Masks with 07777 to keep only the permission and special bits, so a private folder compares
// equal to 0700 and a private file to 0600. A failed stat is recorded as a test failure, and the
// zeroed struct then yields 0.
unsigned fileMode(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

// Turns a RegistryError into its message, and a normal return into the fixed text "(no
// RegistryError)", so one table can expect both failures and successes. Exceptions of any other
// type are not caught and fail the test.
std::string message(const std::function<void()>& action) {
    try {
        action();
    } catch (const RegistryError& e) {
        return e.what();
    }
    return "(no RegistryError)";
}

// Each test gets its own registry folder.
class RegistryTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in the array itself, so afterwards pattern holds the name of the
    // folder it created.
    void SetUp() override {
        char pattern[] = "/tmp/orvex-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Every Registry built after this line resolves its hive inside the fresh folder, until a
        // test calls use again.
        use(dir_);
    }
    // Removing the folder also removes the fromDisk copies and the per-case settings folders that
    // tests create inside it.
    void TearDown() override {
        ::unsetenv("ORVEX_REGISTRY");
        fs::remove_all(dir_);
    }
    // The third argument 1 overwrites any earlier value. Tests that switch folders must switch
    // back to dir_ so that hive() and later accessors point at the same place.
    static void use(const fs::path& folder) { ::setenv("ORVEX_REGISTRY", folder.c_str(), 1); }
    // For example, the local machine hive resolves to dir_/HKEY_LOCAL_MACHINE.reg, the name
    // TheHiveIsAPrivateRegFile expects.
    fs::path hive(RegistryRoot root) const { return dir_ / (std::string(registryRootName(root)) + ".reg"); }

    // An accessor that knows nothing but the file: the hive is copied to a new folder, so it is
    // parsed from its bytes.
    Registry fromDisk(RegistryRoot root) {
        // The counter gives each call its own empty folder (copy1, copy2, and so on), so copy_file
        // never meets an existing target.
        const fs::path copy = dir_ / ("copy" + std::to_string(++copies_));
        fs::create_directory(copy);
        fs::copy_file(hive(root), copy / hive(root).filename());
        // The variable points at the copy only while the accessor is built. Restoring it right
        // after keeps hive() and the writer's later accessors on the test's folder.
        use(copy);
        Registry registry(root);
        use(dir_);
        return registry;
    }

    // The test's private temporary folder: created in SetUp and removed with everything under it
    // in TearDown.
    fs::path dir_;
    // Counts fromDisk calls so that each copy gets a unique folder name.
    int copies_ = 0;
};

TEST_F(RegistryTest, EveryValueTypeSurvivesTheFile) {
    // Only the member that fits type is used: text for both string kinds, number for DWord, bytes
    // for Binary. behaviour labels the failure output.
    struct Case {
        const char* behaviour;
        std::string name;
        RegistryValueType type;
        std::string text;
        std::uint32_t number;
        std::vector<std::uint8_t> bytes;
    };
    using T = RegistryValueType;
    // 300 bytes need 900 characters of hex, which forces the writer to wrap over many lines within
    // the width checked at the end. Multiplying by 7 and casting to a byte wraps modulo 256,
    // giving many different byte values rather than a run of zeros.
    std::vector<std::uint8_t> long_bytes(300);
    for (std::size_t i = 0; i < long_bytes.size(); ++i) long_bytes[i] = static_cast<std::uint8_t>(i * 7);
    // The names and texts contain quotes, backslashes, '=', ']', line breaks, tabs and characters
    // outside the BMP. The writer must escape or encode each of these so that the parser reads it
    // back unchanged. The empty name is the key's default value.
    const std::vector<Case> cases = {
        {"plain text", "Plain", T::String, "hello", 0, {}},
        {"Chinese name and text", "服务器", T::String, "中文注册表值", 0, {}},
        {"quotes", "Quoted", T::String, R"(say "hi" "")", 0, {}},
        {"backslashes, trailing one too", "Path", T::String, R"(C:\Program Files\Orvex\)", 0, {}},
        {"= and ] in the text", "Tricky", T::String, "a=b]\n[HKEY_CURRENT_USER\\x]", 0, {}},
        {"empty text", "Empty", T::String, "", 0, {}},
        {"line breaks", "Lines", T::String, "one\ntwo\r\nthree\n", 0, {}},
        {"tab and a character outside the BMP", "Emoji", T::String, "a\tb 😀", 0, {}},
        {"default value", "", T::String, "the default", 0, {}},
        {"quotes, backslash, = and ] in the name", R"(we"ird\na=me])", T::String, "x", 0, {}},
        {"expandable text", "Home", T::ExpandString, R"(%ORVEX_HOME%\bin)", 0, {}},
        {"expandable Chinese text with a line break", "Note", T::ExpandString, "第一行\n%X%😀", 0, {}},
        {"empty expandable text", "NoExpand", T::ExpandString, "", 0, {}},
        {"dword zero", "Zero", T::DWord, "", 0, {}},
        {"dword ten", "Port", T::DWord, "", 10, {}},
        {"dword all ones", "Max", T::DWord, "", 0xFFFFFFFF, {}},
        {"no bytes", "Nothing", T::Binary, "", 0, {}},
        {"a few bytes", "Few", T::Binary, "", 0, {0x00, 0x01, 0xFF}},
        {"bytes wrapped over many lines", "Long", T::Binary, "", 0, long_bytes},
    };

    // The second argument true creates every missing key along the path.
    Registry writer(RegistryRoot::CurrentUser);
    ASSERT_TRUE(writer.openKey(R"(Software\Orvex\Values)", true));
    for (const Case& c : cases) {
        switch (c.type) {
        case T::String: writer.writeString(c.name, c.text); break;
        case T::ExpandString: writer.writeExpandString(c.name, c.text); break;
        case T::DWord: writer.writeInteger(c.name, c.number); break;
        case T::Binary: writer.writeBinary(c.name, c.bytes); break;
        }
    }

    // The values are read from a copied file, so they must come from the file's text and not from
    // anything the writer keeps in memory.
    Registry reader = fromDisk(RegistryRoot::CurrentUser);
    ASSERT_TRUE(reader.openKey(R"(Software\Orvex\Values)", false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // ASSERT ends the test on a type mismatch, because the typed read below would throw for
        // the wrong type.
        ASSERT_EQ(reader.valueType(c.name), c.type);
        switch (c.type) {
        case T::String:
        // Both text kinds are read through readString, which returns an expandable text exactly as
        // written, without substituting its %...% parts.
        case T::ExpandString: EXPECT_EQ(reader.readString(c.name), c.text); break;
        case T::DWord: EXPECT_EQ(reader.readInteger(c.name), c.number); break;
        case T::Binary: EXPECT_EQ(reader.readBinary(c.name), c.bytes); break;
        }
    }
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    // valueNames must list the values in the order they were first written, default value
    // included, rather than sorted.
    EXPECT_EQ(reader.valueNames(), names);

    // A line break cannot stay inside quotes: such a text is written as its UTF-16 bytes, and every
    // line of the file stays within the width exports use.
    const std::string text = readFile(hive(RegistryRoot::CurrentUser));
    // A text with a line break is stored as hex(1), its UTF-16 bytes written as comma-separated
    // hex, instead of as a quoted string.
    EXPECT_NE(text.find("\n\"Lines\"=hex(1):6f,00,6e,00,65,00,0a,00,"), std::string::npos) << text;
    // The default value is written with @ in place of a quoted name.
    EXPECT_NE(text.find("\n@=\"the default\"\n"), std::string::npos);
    // Every backslash in a quoted text is doubled, the trailing one too, so the closing quote is
    // not read as escaped.
    EXPECT_NE(text.find("\n\"Path\"=\"C:\\\\Program Files\\\\Orvex\\\\\"\n"), std::string::npos);
    std::istringstream lines(text);
    // No line may exceed 80 bytes, so long hex data has to continue onto further lines.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheCaseFirstWritten) {
    Registry registry(RegistryRoot::CurrentUser);
    // Leading and trailing backslashes are accepted and do not create empty key names.
    ASSERT_TRUE(registry.openKey(R"(\Software\Orvex\)", true));
    registry.writeString("ServerName", "first");
    // The doubled backslash acts as a single separator, and the path matches the existing key
    // whatever its case.
    ASSERT_TRUE(registry.openKey(R"(SOFTWARE\\orvex)", true));
    registry.writeString("SERVERNAME", "second");
    // currentPath echoes the path as given in this call (normalised), not the spelling stored in
    // the file.
    EXPECT_EQ(registry.currentPath(), R"(SOFTWARE\orvex)");

    Registry reader = fromDisk(RegistryRoot::CurrentUser);
    EXPECT_TRUE(reader.keyExists(R"(software\ORVEX)"));
    ASSERT_TRUE(reader.openKey("software", false));
    EXPECT_EQ(reader.subKeyNames(), std::vector<std::string>{"Orvex"});
    ASSERT_TRUE(reader.openKey(R"(software\orvex)", false));
    // The second write replaced the first value, and the name keeps its first spelling.
    EXPECT_EQ(reader.valueNames(), std::vector<std::string>{"ServerName"});
    EXPECT_EQ(reader.readString("servername"), "second");
    const std::string text = readFile(hive(RegistryRoot::CurrentUser));
    // The file holds the key and value names in their first-written case, with the latest data.
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Orvex]\n\"ServerName\"=\"second\"\n"), std::string::npos);
}

TEST_F(RegistryTest, OpeningAnAbsentKeyWithoutCreateWritesNothing) {
    Registry registry(RegistryRoot::LocalMachine);
    // Opening without create must not create the hive file either, which is why the folder is
    // expected to stay empty below.
    EXPECT_FALSE(registry.openKey(R"(Software\Absent)", false));
    EXPECT_FALSE(registry.hasCurrentKey());
    EXPECT_FALSE(registry.keyExists(R"(Software\Absent)"));
    EXPECT_TRUE(fs::is_empty(dir_));

    // A failed open leaves the open key as it was.
    ASSERT_TRUE(registry.openKey("Software", true));
    // A failed open leaves the previously opened key current.
    EXPECT_FALSE(registry.openKey(R"(Software\Absent)", false));
    EXPECT_EQ(registry.currentPath(), "Software");
}

TEST_F(RegistryTest, ReadsOfTheWrongTypeAndWithoutAKeyThrow) {
    Registry registry(RegistryRoot::CurrentUser);
    // Both reads and writes need an open key and fail with the same message without one.
    EXPECT_EQ(message([&] { registry.readString("X"); }), "No registry key is open");
    EXPECT_EQ(message([&] { registry.writeInteger("X", 1); }), "No registry key is open");
    ASSERT_TRUE(registry.openKey("Types", true));
    registry.writeInteger("X", 1);
    registry.writeBinary("Bytes", {1});
    registry.writeExpandString("Expand", "%A%");

    struct Case {
        const char* behaviour;
        std::function<void()> read;
        const char* error;
    };
    // For an absent value, readString returns empty text, while readInteger and readBinary throw
    // the same error as a type mismatch.
    const std::vector<Case> cases = {
        {"text of a dword", [&] { registry.readString("X"); }, "Invalid data type for 'X'"},
        {"text of binary", [&] { registry.readString("Bytes"); }, "Invalid data type for 'Bytes'"},
        {"integer of binary", [&] { registry.readInteger("Bytes"); }, "Invalid data type for 'Bytes'"},
        {"integer of an absent value", [&] { registry.readInteger("Absent"); }, "Invalid data type for 'Absent'"},
        {"binary of a dword", [&] { registry.readBinary("X"); }, "Invalid data type for 'X'"},
        {"binary of an absent value", [&] { registry.readBinary("Absent"); }, "Invalid data type for 'Absent'"},
        {"text of an absent value is empty", [&] { EXPECT_EQ(registry.readString("Absent"), ""); }, "(no RegistryError)"},
        {"text of an expandable text", [&] { EXPECT_EQ(registry.readString("Expand"), "%A%"); }, "(no RegistryError)"},
    };
    for (const Case& c : cases) EXPECT_EQ(message(c.read), c.error) << c.behaviour;
}

TEST_F(RegistryTest, WritesOfNamesOrTextsTheFileCannotHoldAreRefused) {
    Registry registry(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.openKey("Refused", true));
    const std::string before = readFile(hive(RegistryRoot::CurrentUser));
    // Names with a line break are refused before anything is written.
    EXPECT_EQ(message([&] { registry.writeString("a\nb", "x"); }), "Invalid value name 'a\nb'");
    // These bytes are not valid UTF-8, and the write is refused rather than stored as is.
    EXPECT_EQ(message([&] { registry.writeString("Gbk", "\xD6\xD0"); }), "The text for 'Gbk' is not valid UTF-8");
    EXPECT_EQ(message([&] { registry.openKey("Bad\nKey", true); }), "Invalid key name 'Bad\nKey'");
    // A single backslash names the root itself, which deleteKey refuses.
    EXPECT_EQ(message([&] { registry.deleteKey(R"(\)"); }), "The root key cannot be deleted");
    // None of the refusals above may change the hive: its bytes must match those read before them.
    EXPECT_EQ(readFile(hive(RegistryRoot::CurrentUser)), before);
}

TEST_F(RegistryTest, DeleteKeyRemovesTheSubtree) {
    Registry registry(RegistryRoot::ClassesRoot);
    for (const char* path : {R"(A\B\C)", R"(A\B\D)", R"(A\E)"}) {
        ASSERT_TRUE(registry.openKey(path, true));
        // Each key's default value holds its own path, so the surviving key can be told apart
        // after the delete.
        registry.writeString("", path);
    }
    // The path matches regardless of case, and deleting B also removes C and D under it.
    EXPECT_TRUE(registry.deleteKey(R"(a\b)"));
    // Deleting a path that is already gone returns false rather than throwing, and so does
    // deleting a child of the removed key.
    EXPECT_FALSE(registry.deleteKey(R"(a\b)"));
    EXPECT_FALSE(registry.deleteKey(R"(a\b\c)"));

    Registry reader = fromDisk(RegistryRoot::ClassesRoot);
    EXPECT_FALSE(reader.keyExists(R"(A\B)"));
    EXPECT_FALSE(reader.keyExists(R"(A\B\C)"));
    ASSERT_TRUE(reader.openKey("A", false));
    EXPECT_EQ(reader.subKeyNames(), std::vector<std::string>{"E"});
    ASSERT_TRUE(reader.openKey(R"(A\E)", false));
    // The sibling E under A is untouched, and its default value still reads back.
    EXPECT_EQ(reader.readString(""), R"(A\E)");
}

TEST_F(RegistryTest, ValuesAndEmptyKeysAreDeletedAndKeptAsAsked) {
    Registry registry(RegistryRoot::CurrentUser);
    // Creating Empty\Child also creates Empty. Neither key gets any values.
    ASSERT_TRUE(registry.openKey(R"(Empty\Child)", true));
    ASSERT_TRUE(registry.openKey("Values", true));
    registry.writeString("Keep", "k");
    registry.writeInteger("Drop", 1);
    // deleteValue matches names regardless of case and returns false once there is nothing left to
    // delete.
    EXPECT_TRUE(registry.deleteValue("DROP"));
    EXPECT_FALSE(registry.deleteValue("Drop"));

    Registry reader = fromDisk(RegistryRoot::CurrentUser);
    EXPECT_TRUE(reader.keyExists(R"(Empty\Child)"));
    ASSERT_TRUE(reader.openKey("Values", false));
    EXPECT_EQ(reader.valueNames(), std::vector<std::string>{"Keep"});
    // A key without values is still written as its header line followed by a blank line, so it
    // survives a reload.
    EXPECT_NE(readFile(hive(RegistryRoot::CurrentUser)).find("\n[HKEY_CURRENT_USER\\Empty\\Child]\n\n"),
              std::string::npos);
}

TEST_F(RegistryTest, TheHiveIsAPrivateRegFile) {
    // This folder does not exist yet. The first write creates it and its parent.
    const fs::path folder = dir_ / "new" / "registry";
    use(folder);
    const fs::path file = folder / "HKEY_LOCAL_MACHINE.reg";
    Registry registry(RegistryRoot::LocalMachine);
    ASSERT_TRUE(registry.openKey(R"(Software\Orvex)", true));
    registry.writeInteger("Port", 10);

    EXPECT_EQ(registry.filePath(), file);
    // The folder is created private to the owner (0700) and the hive file private (0600).
    EXPECT_EQ(fileMode(folder), 0700u);
    EXPECT_EQ(fileMode(file), 0600u);
    // Exact file layout: the header, a blank line, then every key in order, including the
    // intermediate Software, each followed by a blank line. The DWord 10 is written as eight
    // lower-case hex digits, 0000000a.
    EXPECT_EQ(readFile(file),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\Software]\n\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Orvex]\n\"Port\"=dword:0000000a\n\n");

    // Wider permissions someone gave the file do not survive the next write.
    ::chmod(file.c_str(), 0644);
    // A write rewrites the file with mode 0600, so the 0644 set above does not last.
    registry.writeInteger("Port", 11);
    EXPECT_EQ(fileMode(file), 0600u);
    // The companion lock file, named after the hive plus ".lock", is private as well.
    EXPECT_EQ(fileMode(fs::path(file) += ".lock"), 0600u);
}

TEST_F(RegistryTest, ReadsWhatExportsLookLike) {
    // CRLF lines, a byte order mark, comments, upper-case hex, wrapped hex data, keys written twice.
    writeFile(hive(RegistryRoot::CurrentUser),
              "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
              "\r\n"
              "; exported by hand\r\n"
              "[HKEY_CURRENT_USER\\Software\\Orvex]\r\n"
              "@=\"default\"\r\n"
              "\"Path\"=hex(2):25,00,41,00,\\\r\n"
              "  25,00,5c,00,00,00\r\n"
              "\"Blob\"=hex:0A,0b,\\\r\n"
              "  0c\r\n"
              "\"Count\"=DWORD:FFFFFFFE\r\n"
              "\r\n"
              "[hkey_current_user\\software\\ORVEX]\r\n"
              "\"Later\"=\"x\"\r\n");
    // The hive was written by hand, never by a Registry, so every value read below comes from
    // parsing that text.
    Registry registry(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.openKey(R"(Software\Orvex)", false));
    EXPECT_EQ(registry.readString(""), "default");
    EXPECT_EQ(registry.valueType("Path"), RegistryValueType::ExpandString);
    // hex(2) data is read as the UTF-16 bytes of an expandable text. The expected result shows
    // that its terminating zero character is not kept.
    EXPECT_EQ(registry.readString("Path"), R"(%A%\)");
    EXPECT_EQ(registry.readBinary("Blob"), (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
    // The upper-case DWORD keyword and hex digits are accepted, and the value reads as an unsigned
    // 32-bit number.
    EXPECT_EQ(registry.readInteger("Count"), 0xFFFFFFFEu);
    // The second header spells the same key in another case, so its value joins the key above.
    EXPECT_EQ(registry.readString("Later"), "x");
    ASSERT_TRUE(registry.openKey("Software", false));
    // Software exists because Orvex lies under it, even though the file has no header line for
    // Software.
    EXPECT_EQ(registry.subKeyNames(), std::vector<std::string>{"Orvex"});
}

TEST_F(RegistryTest, AnotherWritersChangesAreSeenByTheNextRead) {
    const fs::path file = hive(RegistryRoot::CurrentUser);
    Registry registry(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.openKey("Shared", true));
    registry.writeString("Name", "mine");
    ASSERT_EQ(registry.readString("Name"), "mine");

    // Edited in place, as an editor that rewrites the file would.
    writeFile(file,
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Shared]\n\"Name\"=\"edited on disk\"\n\n"
              "[HKEY_CURRENT_USER\\Shared\\New]\n\n");
    // The next read reparses the file, so an outside edit shows at once, including the new subkey.
    EXPECT_EQ(registry.readString("Name"), "edited on disk");
    EXPECT_EQ(registry.subKeyNames(), std::vector<std::string>{"New"});

    // A write starts from the edited file, not from what this process saw before.
    registry.writeString("Other", "o");
    EXPECT_EQ(fromDisk(RegistryRoot::CurrentUser).keyExists(R"(Shared\New)"), true);

    // Once the hive file is gone, the same accessor finds neither the value nor the key.
    fs::remove(file);
    EXPECT_FALSE(registry.valueExists("Name"));
    EXPECT_FALSE(registry.keyExists("Shared"));
}

TEST_F(RegistryTest, ACorruptHiveIsReportedAndNeverReplaced) {
    struct Case {
        const char* behaviour;
        std::string text;
        int line;
        const char* reason;
    };
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    const std::vector<Case> cases = {
        {"bad header", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n", 1, "the first line is not"},
        {"neither key nor value", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"1\"\ngarbage\n", 5, "neither a key nor a value"},
        {"bad escape", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"x\\n\"\n", 4, "a backslash in a quoted text"},
        {"unclosed quote", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=\"x\n", 4, "not closed"},
        {"bad hex", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,zz\n", 4, "bad hex byte 'zz'"},
        {"bad hex on a continuation line", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\\n  02,1G\n", 5,
         "bad hex byte '1G'"},
        {"odd UTF-16 bytes", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex(2):41,00,42\n", 4, "no UTF-16 text"},
        {"bad dword", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=dword:12345678a\n", 4, "1 to 8 hex digits"},
        {"unsupported type", header + "[HKEY_CURRENT_USER\\A]\n\"a\"=hex(7):00,00\n", 4, "unsupported value type"},
        {"value before a key", header + "\"a\"=\"1\"\n", 3, "a value before the first key"},
        {"key of another root", header + "[HKEY_LOCAL_MACHINE\\A]\n", 3, "is not under HKEY_CURRENT_USER"},
        {"unclosed key", header + "[HKEY_CURRENT_USER\\A\n", 3, "must end with ']'"},
    };
    const fs::path file = hive(RegistryRoot::CurrentUser);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        writeFile(file, c.text);
        // A fresh accessor per case, so nothing parsed from an earlier case's file is reused.
        Registry registry(RegistryRoot::CurrentUser);
        // Every error must begin with the file path and the line, and the case's reason follows
        // somewhere after it.
        const std::string expected =
            "Registry file '" + file.string() + "' is corrupt at line " + std::to_string(c.line) + ": ";
        // Reading, opening, creating and deleting each parse the file first. Each must report the
        // corruption rather than work on a partial hive.
        const std::vector<std::function<void()>> operations = {
            [&] { registry.keyExists("A"); },
            [&] { registry.openKey("A", false); },
            [&] { registry.openKey("B", true); },
            [&] { registry.deleteKey("A"); },
        };
        for (const auto& operation : operations) {
            const std::string error = message(operation);
            EXPECT_EQ(error.substr(0, expected.size()), expected);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
        // A corrupt hive is never rewritten, not even by the create or delete attempts.
        EXPECT_EQ(readFile(file), c.text);
    }

    // A hive that was open before it went bad refuses value writes too; other hives keep working.
    Registry registry(RegistryRoot::CurrentUser);
    writeFile(file, header);
    // The empty path opens the root key while the file is still valid.
    ASSERT_TRUE(registry.openKey("", false));
    // The file goes bad after the key was opened. The next value write and read must both parse it
    // again and fail.
    writeFile(file, "garbage\n");
    EXPECT_NE(message([&] { registry.writeString("a", "b"); }).find("corrupt at line 1"), std::string::npos);
    EXPECT_NE(message([&] { registry.readString("a"); }).find("corrupt at line 1"), std::string::npos);
    // The failed write left the corrupt text in place.
    EXPECT_EQ(readFile(file), "garbage\n");
    // A separate root has its own file, so the local machine hive keeps working while the current
    // user hive is corrupt.
    Registry other(RegistryRoot::LocalMachine);
    ASSERT_TRUE(other.openKey("Fine", true));
    other.writeString("a", "b");
    EXPECT_EQ(other.readString("a"), "b");
}

TEST_F(RegistryTest, AnUnreadableHiveIsReported) {
    // A folder standing where the hive file belongs cannot be read as a file, and the error must
    // quote the hive's path.
    fs::create_directory(hive(RegistryRoot::CurrentUser));
    Registry registry(RegistryRoot::CurrentUser);
    const std::string error = message([&] { registry.keyExists("A"); });
    EXPECT_NE(error.find("'" + hive(RegistryRoot::CurrentUser).string() + "'"), std::string::npos) << error;
}

TEST_F(RegistryTest, TheFolderComesFromTheEnvironment) {
    // The fixture set the variable, so the folder is exactly dir_.
    EXPECT_EQ(registryDirectory(), dir_);
    ::setenv("ORVEX_REGISTRY", "", 1);
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(registryDirectory(), fs::path("/home/someone/.config/orvex/registry"));
    ::setenv("HOME", savedHome.c_str(), 1);
}

// Each call opens its own accessor and writes count values named prefix plus index. It throws on
// failure so that a forked child can turn the failure into an exit status.
void writeMany(const std::string& prefix, int count) {
    Registry registry(RegistryRoot::CurrentUser);
    if (!registry.openKey(R"(Software\Shared)", true)) throw RegistryError("cannot open");
    for (int i = 0; i < count; ++i) registry.writeString(prefix + std::to_string(i), prefix + " value " + std::to_string(i));
}

// Checks both the exact number of names and each value, so a lost write or an extra value fails
// the test.
void expectAll(const std::vector<std::string>& prefixes, int count) {
    Registry registry(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.openKey(R"(Software\Shared)", false));
    EXPECT_EQ(registry.valueNames().size(), prefixes.size() * count);
    for (const std::string& prefix : prefixes)
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(registry.readString(prefix + std::to_string(i)), prefix + " value " + std::to_string(i));
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceBothKeepTheirWrites) {
    int start[2];
    // The pipe is a start gate: the child blocks on reading one byte until the parent writes it,
    // so both begin writing at nearly the same moment.
    ASSERT_EQ(::pipe(start), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char go;
        // Status 2 marks a broken gate, 1 a throwing write, and 0 success.
        int status = ::read(start[0], &go, 1) == 1 ? 0 : 2;
        try {
            writeMany("child", 200);
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    ASSERT_EQ(::write(start[1], "g", 1), 1);
    writeMany("parent", 200);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(start[0]);
    ::close(start[1]);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // 200 values from each process must all be present, so neither rewrite of the shared file
    // dropped the other's values.
    expectAll({"parent", "child"}, 200);
}

TEST_F(RegistryTest, ThreadsWritingAtOnceAllKeepTheirWrites) {
    const std::vector<std::string> prefixes = {"a", "b", "c", "d"};
    std::vector<std::thread> threads;
    // Four threads, each with its own accessor, write 50 values each. expectAll then requires all
    // 200.
    for (const std::string& prefix : prefixes) threads.emplace_back(writeMany, prefix, 50);
    for (std::thread& thread : threads) thread.join();
    expectAll(prefixes, 50);
}

// The settings' journal names the staging folder whose hives are to replace the folder's. One
// left by a run stopped between its renames is finished by the next reader; any other journal,
// planted or torn, is set aside and nothing it names is touched: no folder outside, no settings
// file, not the settings folder itself, no hive brought in from elsewhere.
TEST_F(RegistryTest, TheSettingsJournalActsOnlyOnAStagingFolderOfItsOwnInsideTheFolder) {
    // A fresh accessor per call. Building it is where a reader finds the journal and acts on it.
    const auto valueNow = [&] {
        Registry registry(RegistryRoot::CurrentUser);
        registry.openKey("Software", false);
        return registry.readString("Who");
    };
    // The planted folder holds a complete hive that says "planted", plus an unrelated
    // inner/keep.txt. A changed value or a missing file reveals that the journal was acted on.
    const auto planted = [](const fs::path& folder) {
        fs::create_directories(folder / "inner");
        writeFile(folder / "HKEY_CURRENT_USER.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                                    "[HKEY_CURRENT_USER\\Software]\r\n\"Who\"=\"planted\"\r\n");
        writeFile(folder / "inner/keep.txt", "keep");
    };
    struct Case {
        const char* behaviour;
        // Creates whatever the case needs and returns the text to be written as the journal.
        std::function<std::string(const fs::path& settings, const fs::path& outside)> plant;  // the journal's text
        // True only for a journal naming a real staging folder directly inside the settings
        // folder.
        bool finished = false;  // the journal is ours: the staged hive stands in place afterwards
    };
    const std::vector<Case> cases{
        {"a folder above the settings", [&](const fs::path&, const fs::path& outside) { planted(outside / "victim"); return "../victim\n"; }},
        {"an absolute folder", [&](const fs::path&, const fs::path& outside) { planted(outside / "victim"); return (outside / "victim").string() + "\n"; }},
        {"the settings folder itself", [](const fs::path&, const fs::path&) { return std::string(".\n"); }},
        {"a settings file", [](const fs::path&, const fs::path&) { return std::string("HKEY_CURRENT_USER.reg\n"); }},
        {"a staging name that links to a folder outside",
         [&](const fs::path& settings, const fs::path& outside) {
             // The staging name is a directory link pointing outside, so following it would bring
             // in the planted hive.
             planted(outside / "victim");
             fs::create_directory_symlink(outside / "victim", settings / ".settings-staged-abc123");
             return ".settings-staged-abc123\n";
         }},
        {"a staging folder whose hive is a link",
         [&](const fs::path& settings, const fs::path& outside) {
             planted(outside / "victim");
             fs::create_directory(settings / ".settings-staged-abc123");
             // A real staging folder, but its hive is a link to a file outside.
             fs::create_symlink(outside / "victim/HKEY_CURRENT_USER.reg", settings / ".settings-staged-abc123/HKEY_CURRENT_USER.reg");
             return ".settings-staged-abc123\n";
         }},
        {"a staging folder inside a staging folder",
         [&](const fs::path& settings, const fs::path&) {
             // Staging folders nested one level deeper than the settings folder's own.
             planted(settings / ".settings-staged-abc123/.settings-staged-def456");
             return ".settings-staged-abc123/.settings-staged-def456\n";
         }},
        {"a torn journal without its line break",
         [&](const fs::path& settings, const fs::path&) {
             planted(settings / ".settings-staged-abc123");
             // Without the closing line break the journal counts as torn, even though the name is
             // valid.
             return ".settings-staged-abc123";
         }},
        {"a torn journal cut inside the name",
         [&](const fs::path& settings, const fs::path&) {
             planted(settings / ".settings-staged-abc123");
             // The line break is present, but the name is cut short, so it names no staging
             // folder.
             return ".settings-sta\n";
         }},
        {"an empty journal", [](const fs::path&, const fs::path&) { return std::string(); }},
        {"a stopped replacement of our own",
         [&](const fs::path& settings, const fs::path&) {
             // The one case acted on: a real folder with the staging prefix directly inside the
             // settings folder, and a journal ending in a line break. Removing inner leaves only
             // the hive in it.
             planted(settings / ".settings-staged-abc123");
             fs::remove_all(settings / ".settings-staged-abc123/inner");
             return ".settings-staged-abc123\n";
         },
         true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each case gets fresh settings and outside folders, so no case sees what an earlier one
        // left behind.
        const fs::path settings = dir_ / ("case" + std::to_string(++number)), outside = dir_ / ("outside" + std::to_string(number));
        fs::create_directories(outside);
        use(settings);
        {
            // The braces end the writer's life before the journal is planted, so only valueNow's
            // accessor meets the journal.
            Registry registry(RegistryRoot::CurrentUser);
            registry.openKey("Software", true);
            registry.writeString("Who", "the user");
        }
        const std::string before = readFile(settings / "HKEY_CURRENT_USER.reg");
        // The journal is named .settings-replace and sits in the settings folder.
        writeFile(settings / ".settings-replace", c.plant(settings, outside));

        // The first read after planting must either finish the replacement, reading "planted", or
        // reject it and keep the user's value.
        EXPECT_EQ(valueNow(), c.finished ? "planted" : "the user");
        EXPECT_FALSE(fs::exists(settings / ".settings-replace"));
        // A rejected journal is renamed to .settings-replace.rejected. A finished one leaves no
        // such file.
        EXPECT_EQ(fs::exists(settings / ".settings-replace.rejected"), !c.finished);
        if (!c.finished) {
            EXPECT_EQ(readFile(settings / "HKEY_CURRENT_USER.reg"), before);
        }
        // Whatever the journal named outside must still hold both its files.
        if (fs::exists(outside / "victim")) {
            EXPECT_EQ(readFile(outside / "victim/inner/keep.txt"), "keep");
            EXPECT_TRUE(fs::exists(outside / "victim/HKEY_CURRENT_USER.reg"));
        }
        if (c.finished) {
            // Finishing the replacement removes the staging folder.
            EXPECT_FALSE(fs::exists(settings / ".settings-staged-abc123"));
        }
    }
    use(dir_);
}

// A journal that is no plain file cannot hold up or fill a program that opens the settings: a
// FIFO (no writer ever comes), a link to /dev/zero (endless), a dangling link, a folder, a large
// file, and a plain journal whose rejected name is taken by a folder. Each is set aside under a
// free name, nothing it names is touched, and the settings read as they were. Each opening runs
// in a child process with a hang guard (an alarm that ends it), so a hang fails the case rather
// than the whole run.
TEST_F(RegistryTest, ASettingsJournalThatIsNoPlainFileIsSetAsideAndTheProgramGoesOn) {
    struct Case {
        const char* behaviour;
        std::function<void(const fs::path& settings)> plant;
        // The path, relative to the settings folder, where the journal must stand after being set
        // aside.
        const char* setAsideAs;  // where the journal stands afterwards
    };
    const std::vector<Case> cases{
        {"a FIFO", [](const fs::path& s) { ASSERT_EQ(::mkfifo((s / ".settings-replace").c_str(), 0600), 0); },
         ".settings-replace.rejected"},
        {"a link to /dev/zero", [](const fs::path& s) { fs::create_symlink("/dev/zero", s / ".settings-replace"); },
         ".settings-replace.rejected"},
        {"a link to nothing", [](const fs::path& s) { fs::create_symlink(s / "gone", s / ".settings-replace"); },
         ".settings-replace.rejected"},
        {"a folder",
         [](const fs::path& s) {
             // A journal that is a folder with content; that content must survive being set aside.
             fs::create_directories(s / ".settings-replace/inner");
             writeFile(s / ".settings-replace/inner/keep.txt", "keep");
         },
         ".settings-replace.rejected"},
        {"a large file", [](const fs::path& s) { writeFile(s / ".settings-replace", std::string(5 << 20, 'x') + "\n"); },
         ".settings-replace.rejected"},
        {"a folder in the rejected journal's place",
         [](const fs::path& s) {
             // The usual rejected name is taken by a folder, so the journal must go to the next
             // free name, .settings-replace.rejected.1.
             fs::create_directories(s / ".settings-replace.rejected/inner");
             writeFile(s / ".settings-replace.rejected/inner/keep.txt", "keep");
             writeFile(s / ".settings-replace", "../elsewhere\n");
         },
         ".settings-replace.rejected.1"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // A fresh settings folder per case, named forms1, forms2, and so on.
        const fs::path settings = dir_ / ("forms" + std::to_string(++number));
        use(settings);
        {
            Registry registry(RegistryRoot::CurrentUser);
            registry.openKey("Software", true);
            registry.writeString("Who", "the user");
        }
        const std::string before = readFile(settings / "HKEY_CURRENT_USER.reg");
        // The journal is planted after the valid hive was written, so the settings themselves are
        // intact.
        c.plant(settings);
        // Two programs one after the other: the first must not hold the folder's locks forever.
        for (int program = 0; program < 2; ++program) {
            // Each program opening runs in its own child process, so a hang or crash fails only
            // this case.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::alarm(60);  // the hang guard
                // 3 would mean the child ended without setting a status. 2 means it threw, 1 means
                // it read the wrong value, 0 means success.
                int status = 3;
                try {
                    Registry registry(RegistryRoot::CurrentUser);
                    status = registry.openKey("Software", false) && registry.readString("Who") == "the user" ? 0 : 1;
                } catch (...) {
                    status = 2;
                }
                ::_exit(status);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // When the child did not exit normally, a signal ended it, for example the alarm after
            // 60 seconds.
            ASSERT_TRUE(WIFEXITED(status)) << "program " << program << " ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0) << "program " << program;
        }
        struct stat info {};
        // lstat looks at the name itself, so a link left at the journal's name still counts as
        // standing.
        EXPECT_NE(::lstat((settings / ".settings-replace").c_str(), &info), 0) << "the journal still stands";
        EXPECT_EQ(::lstat((settings / c.setAsideAs).c_str(), &info), 0) << "nothing set aside as " << c.setAsideAs;
        EXPECT_EQ(readFile(settings / "HKEY_CURRENT_USER.reg"), before);
        // In the folder case, the folder's file must have moved along intact with the set-aside
        // journal.
        if (fs::exists(settings / ".settings-replace.rejected/inner")) {
            EXPECT_EQ(readFile(settings / ".settings-replace.rejected/inner/keep.txt"), "keep");
        }
    }
    use(dir_);
}

// A replacement is refused unless its files wait in a staging folder of the folder's own: the
// folder itself, a folder elsewhere and a made-up name change nothing.
TEST_F(RegistryTest, AReplacementFromAnythingButItsOwnStagingFolderIsRefused) {
    {
        Registry registry(RegistryRoot::CurrentUser);
        registry.openKey("Software", true);
        registry.writeString("Who", "the user");
    }
    // The hive bytes before any attempt. Each refused replacement must leave them unchanged.
    const std::string before = readFile(hive(RegistryRoot::CurrentUser));
    fs::create_directories(dir_ / "elsewhere");
    writeFile(dir_ / "elsewhere/HKEY_CURRENT_USER.reg", "x");
    // The candidate sources are the settings folder itself, a folder beside it holding a hive, a
    // staging-like name that makeRegistryStaging never made, and a folder outside it.
    for (const fs::path& staged : {dir_, dir_ / "elsewhere", dir_ / ".settings-staged-abc", fs::path("/tmp")}) {
        SCOPED_TRACE(staged.string());
        // The replacement runs with the folder's lock held, and a new lock is taken for each
        // attempt.
        const RegistryFolderLock lock(dir_);
        EXPECT_NE(message([&] { replaceRegistryFiles(dir_, staged); }).find("no staging folder"), std::string::npos);
        EXPECT_EQ(readFile(hive(RegistryRoot::CurrentUser)), before);
        // A refused replacement leaves no journal behind for a later reader to act on.
        EXPECT_FALSE(registryReplacementPending(dir_));
    }
    // The hive in the outside folder was neither moved nor deleted.
    EXPECT_TRUE(fs::exists(dir_ / "elsewhere/HKEY_CURRENT_USER.reg"));
    // A real staging folder is made directly inside the settings folder, private to the owner.
    const fs::path staged = makeRegistryStaging(dir_);
    EXPECT_EQ(staged.parent_path(), dir_);
    EXPECT_EQ(fileMode(staged), 0700u);
}

// A rename that fails (here the hive's name taken by a folder) keeps the journal and the file not
// yet in place and fails, in the replacement and in each reader's recovery, until it succeeds.
TEST_F(RegistryTest, ARenameThatFailsKeepsTheJournalAndFailsUntilTheReplacementIsFinished) {
    {
        Registry registry(RegistryRoot::ClassesRoot);
        registry.openKey("CLSID", true);
        registry.writeString("Old", "1");
    }
    // Each staged hive is a complete file that is to replace the live one of the same name.
    const fs::path staged = makeRegistryStaging(dir_);
    writeFile(staged / "HKEY_CLASSES_ROOT.reg", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\CLSID]\r\n\"New\"=\"1\"\r\n");
    writeFile(staged / "HKEY_CURRENT_USER.reg", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n\"New\"=\"1\"\r\n");
    // A folder at the current user hive's path makes that rename fail.
    fs::create_directories(hive(RegistryRoot::CurrentUser) / "in the way");
    {
        const RegistryFolderLock lock(dir_);
        // The error names the hive that could not be put in place.
        EXPECT_NE(message([&] { replaceRegistryFiles(dir_, staged); }).find("Cannot put in place"), std::string::npos);
    }
    // After the failure the journal still stands, and the staged file that could not move stays in
    // the staging folder.
    EXPECT_TRUE(registryReplacementPending(dir_));
    EXPECT_TRUE(fs::exists(staged / "HKEY_CURRENT_USER.reg"));
    // Building an accessor for any root, even one whose hive is not involved, runs the recovery
    // and fails while the rename still fails.
    EXPECT_NE(message([] { Registry registry(RegistryRoot::LocalMachine); }).find("Cannot put in place"), std::string::npos);
    EXPECT_TRUE(registryReplacementPending(dir_));

    // Once the folder in the way is gone, the next accessor completes the replacement.
    fs::remove_all(hive(RegistryRoot::CurrentUser));
    Registry user(RegistryRoot::CurrentUser), classes(RegistryRoot::ClassesRoot);
    EXPECT_FALSE(registryReplacementPending(dir_));
    // Completing the replacement removes both the journal and the staging folder.
    EXPECT_FALSE(fs::exists(staged));
    ASSERT_TRUE(user.openKey("Software", false));
    EXPECT_TRUE(user.valueExists("New"));
    ASSERT_TRUE(classes.openKey("CLSID", false));
    EXPECT_TRUE(classes.valueExists("New"));
    // The classes root hive was replaced as a whole, so its old value is gone.
    EXPECT_FALSE(classes.valueExists("Old"));
}

}  // namespace
}  // namespace orvex
