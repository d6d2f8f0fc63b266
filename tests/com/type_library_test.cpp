// The shape of Tessaly's type library and the library's four entry points.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/registration.h"
#include "platform/registry.h"
#include "tests/com/server_library_fixture.h"
#include "tests/shared/registry_fixture.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

// One interface as tlb/tessaly.def declares it, read from the file's text: its methods by name
// and dispatch identifier in the order of their slots.
struct DeclaredMethod {
    std::string name;
    DISPID dispid;
    int slot;  // 0: the next slot after the one before
};
// iid holds the identifier text with its quotes removed.
struct DeclaredInterface {
    std::string name;
    std::string iid;
    std::vector<DeclaredMethod> methods;
};

// The members of the standard operation families in slot order, as the servers' callers expect
// them: eleven common ones, then those of form A, B or C.
std::vector<DeclaredMethod> familyMembers(char form) {
    // The eleven common members carry dispatch identifiers 101 to 111. Form A adds 112 and 113,
    // form B adds 112 to 115, and any other letter gets C's single LoadExcel at 115. Form C thus
    // gives 12 members, all with slot 0.
    std::vector<DeclaredMethod> members{{"Insert", 101, 0},  {"Update", 102, 0},      {"Delete", 103, 0},
                                        {"IsEqual", 104, 0}, {"Query", 105, 0},       {"QueryBlurBy", 106, 0},
                                        {"QueryMatchBy", 107, 0}, {"Search", 108, 0}, {"Locate", 109, 0},
                                        {"LocateByAK", 110, 0}, {"ExchgOrdno", 111, 0}};
    const std::vector<DeclaredMethod> own =
        form == 'A'   ? std::vector<DeclaredMethod>{{"GetSelected", 112, 0}, {"GetDefault", 113, 0}}
        : form == 'B' ? std::vector<DeclaredMethod>{{"GetPropertyStr", 112, 0}, {"GetSelected", 113, 0},
                                                    {"GetDefault", 114, 0}, {"LoadExcel", 115, 0}}
                      : std::vector<DeclaredMethod>{{"LoadExcel", 115, 0}};
    members.insert(members.end(), own.begin(), own.end());
    return members;
}

// The arguments of a macro use, split at the commas outside parentheses and quotes, trimmed.
std::vector<std::string> macroArguments(const std::string& text) {
    // It starts with one empty argument, so text with no comma gives one argument and empty text
    // gives one empty string.
    std::vector<std::string> arguments(1);
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        // Parentheses and commas inside a quoted string neither change the depth nor split the
        // argument.
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '(') ++depth;
        if (!quoted && c == ')') --depth;
        // A comma at depth 0 starts the next argument and is not kept.
        if (!quoted && depth == 0 && c == ',') {
            arguments.emplace_back();
            continue;
        }
        arguments.back() += c;
    }
    for (std::string& argument : arguments) {
        const auto first = argument.find_first_not_of(" \t\n");
        const auto last = argument.find_last_not_of(" \t\n");
        // An all-blank argument becomes empty; otherwise it keeps the characters from first to
        // last inclusive.
        argument = first == std::string::npos ? std::string() : argument.substr(first, last - first + 1);
    }
    return arguments;
}

// The interfaces of the def file in its order. Every binding must be a built transaction
// function: a method the server does not carry out fails the parse.
std::vector<DeclaredInterface> declaredInterfaces(const char* path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::string text, line;
    while (std::getline(file, line)) {
        // Line comments are removed before joining, so a macro use that is commented out is never
        // matched.
        if (const auto comment = line.find("//"); comment != std::string::npos) line.erase(comment);
        text += line + "\n";
    }
    std::vector<DeclaredInterface> interfaces;
    // The leading word boundary stops ORVEX_INTERFACE from matching inside ORVEX_END_INTERFACE.
    // Capture 1 is the macro name and capture 2 the family letter.
    const std::regex use(R"(\b(ORVEX_INTERFACE|ORVEX_FAMILY_([ABC])|ORVEX_METHOD)\()");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), use); it != std::sregex_iterator(); ++it) {
        const std::size_t open = it->position() + it->length();
        std::size_t close = open;
        // The loop stops one past the matching ')'. For "X(a)" with open at 2, close ends at 4,
        // and substr(2, 4 - 1 - 2) is "a".
        for (int depth = 1; depth > 0; ++close) depth += text[close] == '(' ? 1 : text[close] == ')' ? -1 : 0;
        const std::vector<std::string> args = macroArguments(text.substr(open, close - 1 - open));
        const std::string macro = (*it)[1];
        if (macro == "ORVEX_INTERFACE") {
            // The identifier argument is quoted text; dropping its first and last character
            // removes the quotes.
            interfaces.push_back({args.at(0), args.at(1).substr(1, args.at(1).size() - 2), {}});
            continue;
        }
        EXPECT_FALSE(interfaces.empty()) << macro << " before any interface";
        // After the failed expectation, the use is skipped so back() is never called on an empty
        // list.
        if (interfaces.empty()) continue;
        DeclaredInterface& current = interfaces.back();
        // Each member macro repeats its interface's name as the first argument, and it must be the
        // interface opened last.
        EXPECT_EQ(args.at(0), current.name) << macro << " inside " << current.name;
        const std::string& binding = args.back();
        // rfind at position 0 tests a prefix: the binding must start with ORVEX_BUILT.
        EXPECT_EQ(binding.rfind("ORVEX_BUILT", 0), 0u) << current.name << ": " << binding;
        if (macro == "ORVEX_METHOD") {
            // A method use gives its name, dispatch identifier and slot as the second to fourth
            // arguments; std::stoi throws on a non-number.
            current.methods.push_back({args.at(1), static_cast<DISPID>(std::stoi(args.at(2))), std::stoi(args.at(3))});
        } else {
            // A family use expands into its members in their fixed order, all with slot 0.
            for (const DeclaredMethod& member : familyMembers((*it)[2].str()[0])) current.methods.push_back(member);
        }
    }
    return interfaces;
}

TEST(TessalyTypeLibrary, HasTheDefFilesInterfacesInOrderWithTheirMethods) {
    const TypeLibrary& library = TessalyTypeLibrary();
    EXPECT_STREQ(library.name, "Tessaly");
    EXPECT_STREQ(library.helpString, "Tessaly Library");
    EXPECT_EQ(toString(library.libid), "{ACDE037E-7C7D-405E-827F-158F675957F3}");
    EXPECT_EQ(library.lcid, 0x0409u);
    ASSERT_EQ(library.classes.size(), 1u);
    EXPECT_EQ(toString(library.classes[0].clsid), "{B5511DD8-8982-4EC6-BBCC-5E811A87D5DC}");
    EXPECT_EQ(library.progId(library.classes[0]), "Tessaly.CoTessaly");
    EXPECT_EQ(library.classes[0].defaultInterface, Ism_datadic::iid);

    // The library is the def file's declarations, read here apart from the macros that build it.
    const std::vector<DeclaredInterface> declared = declaredInterfaces(ORVEX_TESSALY_DEF);
    ASSERT_FALSE(declared.empty());
    // Equal counts first, then an index-by-index comparison, so order matters as much as content.
    ASSERT_EQ(library.interfaces.size(), declared.size());
    std::map<std::string, std::vector<std::string>> iids;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const InterfaceInfo& info = *library.interfaces[i];
        const DeclaredInterface& expected = declared[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(info.name, expected.name);
        EXPECT_EQ(toString(info.iid), expected.iid);
        // The help text drops the name's first character: Ism_opr gives "sm_opr Dispatch interface
        // for CoTessaly Object".
        EXPECT_EQ(std::string(info.helpString), std::string(info.name + 1) + " Dispatch interface for CoTessaly Object");
        // Names are gathered per identifier for the duplicate check after the loop.
        iids[toString(info.iid)].push_back(info.name);
        ASSERT_EQ(info.methods.size(), expected.methods.size());
        for (std::size_t m = 0; m < info.methods.size(); ++m) {
            const DeclaredMethod& method = expected.methods[m];
            EXPECT_EQ(info.methods[m].name, method.name);
            EXPECT_EQ(info.methods[m].dispid, method.dispid) << method.name;
            // Every interface's methods fill the slots from the first after IDispatch's, one each.
            EXPECT_EQ(info.methods[m].slot, static_cast<int>(7 + m)) << method.name;
            // A slot the def file states explicitly must agree with the running position as well.
            if (method.slot) {
                EXPECT_EQ(info.methods[m].slot, method.slot) << method.name;
            }
            // Every method's last parameter is named result.
            EXPECT_STREQ(info.methods[m].params.back().name, "result");
        }
    }
    // Each interface has an identifier of its own: a copied GUID would make two interfaces one.
    for (const auto& [iid, names] : iids) {
        std::string shared;
        for (const std::string& name : names) shared += " " + name;
        EXPECT_EQ(names.size(), 1u) << "the interfaces" << shared << " share the identifier " << iid;
    }
}

TEST(TessalyTypeLibrary, KeepsTheDesignedInterfacesInTheirOrder) {
    // The interfaces the clients are built against, each with its number of methods; a table
    // added later comes in anywhere without moving them.
    const std::vector<std::pair<const char*, std::size_t>> designed{
        {"Ism_datadic", 14}, {"Ism_datadic_desc", 15}, {"Ism_glossary", 14}, {"Ism_glossary_desc", 13},
        {"Ism_opr", 20}, {"Ism_opr_desktop", 13}, {"Ism_opr_tools", 13}, {"Ism_opr_subsystem", 13},
        {"Ism_pgm", 14}, {"Ism_subsystem", 13}, {"Ism_subsystem_pgm", 13}, {"Ism_partaker", 12},
        {"Ism_events", 13}, {"Ism_events_publish", 13}, {"Ism_events_notify", 15}, {"Ism_seqno", 16},
        {"Ism_vpd_list", 15}, {"Ism_voucher_def", 13}, {"Ism_voucher_ref", 13}, {"Ism_segment", 13},
        {"Ism_segment_desc", 13}, {"Ism_sysctrl", 18}, {"Ism_sysctrl_desc", 13}, {"Ism_parameter", 12},
        {"Ism_document", 16}, {"Ism_system", 1}, {"Ism_file", 4}, {"Ism_sql", 2}};
    const auto& interfaces = TessalyTypeLibrary().interfaces;
    // Same forward search as for Quillan: each designed interface must come after the one before
    // it, with others allowed in between.
    auto next = interfaces.begin();
    for (const auto& [name, methods] : designed) {
        next = std::find_if(next, interfaces.end(), [&](const InterfaceInfo* info) { return info->name == std::string(name); });
        ASSERT_NE(next, interfaces.end()) << name << " missing or out of order";
        EXPECT_EQ((*next)->methods.size(), methods) << name;
        ++next;
    }
}

TEST(TessalyTypeLibrary, PlacesMembersAtTheirSlotsAndDispatchIdentifiers) {
    struct Case {
        const InterfaceInfo& info;
        int slot;
        const char* method;
        DISPID dispid;
    };
    const Case cases[] = {
        {Ism_sysctrl_desc::typeInfo(), 17, "ExchgOrdno", 111},   {Ism_sysctrl::typeInfo(), 18, "GetPropertyStr", 112},
        {Ism_parameter::typeInfo(), 18, "LoadExcel", 115},       {Ism_opr::typeInfo(), 18, "GetPropertyStr", 112},
        {Ism_pgm::typeInfo(), 18, "GetSelected", 112},           {Ism_pgm::typeInfo(), 20, "CanBeRun", 302},
        {Ism_opr::typeInfo(), 22, "Login", 301},                 {Ism_opr::typeInfo(), 25, "QueryOpr", 304},
        {Ism_opr::typeInfo(), 26, "Logout", 305},
        {Ism_seqno::typeInfo(), 21, "LoadExcel", 115},           {Ism_seqno::typeInfo(), 22, "GetVno", 301},
        {Ism_system::typeInfo(), 7, "GetInfo", 101},             {Ism_file::typeInfo(), 10, "GetList", 304},
        {Ism_datadic_desc::typeInfo(), 20, "GetMaxOrdno", 301},  {Ism_document::typeInfo(), 22, "GetList", 303},
    };
    for (const Case& c : cases) {
        const MethodInfo* method = c.info.findBySlot(c.slot);
        ASSERT_NE(method, nullptr) << c.info.name << " slot " << c.slot;
        EXPECT_STREQ(method->name, c.method) << c.info.name;
        EXPECT_EQ(method->dispid, c.dispid) << c.info.name << "." << c.method;
    }
    // Ism_pgm has CanBeRun at 302 but no method at 301, and findByDispid answers null for it.
    EXPECT_EQ(Ism_pgm::typeInfo().findByDispid(301), nullptr);

    // Directions: variant and integer inputs unflagged, named texts [in], SearchValue unflagged.
    const MethodInfo& search = *Ism_opr::typeInfo().findByName("Search");
    // Index 0 is GlobalParamstr, so index 1 is the search's value.
    EXPECT_EQ(search.params[1].flags, PARAMFLAG_NONE);
    const MethodInfo& save = *Ism_file::typeInfo().findByName("Save");
    EXPECT_EQ(save.params[1].flags, PARAMFLAG_FIN);
    EXPECT_EQ(save.params[2].flags, PARAMFLAG_FIN | PARAMFLAG_FOUT);
    // The last parameter is both an out value and the return value.
    EXPECT_EQ(save.params.back().flags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
}

// The C++ interfaces keep the platform's table layout: every method's virtual-table index (read
// from its member pointer, which this compiler stores as 1 + the byte offset) is its slot.
template <typename MemberPointer>
int vtableSlot(MemberPointer pointer) {
    std::uintptr_t words[2];
    static_assert(sizeof(pointer) == sizeof(words));
    std::memcpy(words, &pointer, sizeof words);
    return static_cast<int>((words[0] - 1) / sizeof(void*));
}

TEST(TessalyTypeLibrary, CppInterfacesLayTheirMethodsOutAtTheSlots) {
    int checked = 0;
#define ORVEX_INTERFACE(I, IIDTEXT, T)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) \
    EXPECT_EQ(vtableSlot(&I::M), slot) << #I "." #M;      \
    ++checked;
#define ORVEX_END_INTERFACE(I)
#include "tlb/tessaly.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
    std::size_t methods = 0;
    for (const InterfaceInfo* info : TessalyTypeLibrary().interfaces) methods += info->methods.size();
    EXPECT_EQ(static_cast<std::size_t>(checked), methods);
}

TEST(TessalyTypeLibrary, DumpListsInterfacesMethodsSlotsAndDispids) {
    std::ostringstream dump;
    // Lines are checked as substrings, so other lines and their order are free. The GetInfo line
    // ends at a comma and checks only the start of its signature.
    TessalyTypeLibrary().dump(dump);
    const std::string text = dump.str();
    for (const char* line : {
             "interface Ism_opr {9FC4429D-7307-4FA3-AA96-F6AB35DD6B2E} \"sm_opr Dispatch interface for CoTessaly Object\" methods 20",
             "  slot 26 dispid 305 Logout(VARIANT GlobalParamstr, [out] I4 rstno, [out] BSTR rststr, [out] VARIANT rstrs, "
             "[out,retval] INT result)",
             "  slot 20 dispid 302 CanBeRun(VARIANT GlobalParamstr, VARIANT BloParamstr, [out] I4 flag, [out] I4 rstno, "
             "[out] BSTR rststr, [out] VARIANT rstrs, [out,retval] INT result)",
             "  slot 7 dispid 101 GetInfo([in] BSTR Product, [in] BSTR Version, [out] VARIANT SysParamstr,",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

// The library itself, loaded as a host loads it.
class TessalyLibrary : public ServerLibraryTest {
protected:
    void SetUp() override { load(ORVEX_TESSALY_LIBRARY); }
};

TEST_F(TessalyLibrary, ClassFactoryMakesObjectsOfItsClassOnly) {
    // A non-null marker shows the refused class clears the out pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject_(guid("{00000000-0000-0000-0000-000000000001}"), IClassFactory::iid, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(getClassObject_(CLASS_CoTessaly, IClassFactory::iid, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);
    EXPECT_EQ(canUnloadNow_(), S_OK);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, Ism_sql::iid, &first), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, Ism_sql::iid, &second), S_OK);
    EXPECT_NE(first, second);  // a new object for every activation
    // A non-null outer object asks for aggregation, which the factory refuses.
    EXPECT_EQ(factory->CreateInstance(static_cast<IUnknown*>(first), IUnknown::iid, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    static_cast<IUnknown*>(first)->Release();
    // One object still alive is enough to keep the library loaded.
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    static_cast<IUnknown*>(second)->Release();
    EXPECT_EQ(canUnloadNow_(), S_OK);
    factory->LockServer(true);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    factory->LockServer(false);
    EXPECT_EQ(canUnloadNow_(), S_OK);
    // The factory is released last; canUnloadNow already answered S_OK while it was held.
    factory->Release();
}

TEST_F(TessalyLibrary, RegistersAndUnregistersItsRecords) {
    ASSERT_EQ(register_(), S_OK);
    Registry hkcr(RegistryRoot::ClassesRoot);
    const std::string clsidKey = "CLSID\\{B5511DD8-8982-4EC6-BBCC-5E811A87D5DC}";
    struct Value {
        std::string key, name, value;
    };
    // The same registered path is expected under the type library's linux64 key below.
    const std::string path = *inprocServerPath(CLASS_CoTessaly);
    EXPECT_NE(path.find("libTessaly.so"), std::string::npos);
    for (const Value& v : std::vector<Value>{
             {clsidKey, "", "CoClass of CoTessaly"},
             {clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
             {clsidKey + "\\ProgID", "", "Tessaly.CoTessaly"},
             {clsidKey + "\\TypeLib", "", "{ACDE037E-7C7D-405E-827F-158F675957F3}"},
             {clsidKey + "\\Version", "", "1.0"},
             {"Tessaly.CoTessaly\\Clsid", "", "{B5511DD8-8982-4EC6-BBCC-5E811A87D5DC}"},
             {"TypeLib\\{ACDE037E-7C7D-405E-827F-158F675957F3}\\1.0", "", "Tessaly Library"},
             {"TypeLib\\{ACDE037E-7C7D-405E-827F-158F675957F3}\\1.0\\0\\linux64", "", path},
             {"Interface\\{9FC4429D-7307-4FA3-AA96-F6AB35DD6B2E}", "", "Ism_opr"},
         }) {
        ASSERT_TRUE(hkcr.openKey(v.key, false)) << v.key;
        EXPECT_EQ(hkcr.readString(v.name), v.value) << v.key;
    }
    // After registration, the ProgID resolves to the class, and Ism_sql is recorded as an
    // automation interface.
    EXPECT_EQ(clsidFromProgId("Tessaly.CoTessaly"), CLASS_CoTessaly);
    EXPECT_TRUE(isAutomationInterface(Ism_sql::iid));

    ASSERT_EQ(unregister_(), S_OK);
    EXPECT_FALSE(inprocServerPath(CLASS_CoTessaly));
    EXPECT_FALSE(clsidFromProgId("Tessaly.CoTessaly"));
    EXPECT_FALSE(isAutomationInterface(Ism_sql::iid));
    // Unregistering removes the whole TypeLib tree, not only its version key.
    EXPECT_FALSE(hkcr.keyExists("TypeLib\\{ACDE037E-7C7D-405E-827F-158F675957F3}"));
    EXPECT_EQ(unregister_(), S_OK);  // nothing left to remove is no failure
}

}  // namespace

// A parameter list may be as long as a method needs: the expansion walks any number of elements.
#define ORVEX_TEST_COUNT_P(x) +1
// Forty elements, for the expansion count below.
#define ORVEX_TEST_FORTY                                                                                        \
    P(a1), P(a2), P(a3), P(a4), P(a5), P(a6), P(a7), P(a8), P(a9), P(a10), P(a11), P(a12), P(a13), P(a14),      \
        P(a15), P(a16), P(a17), P(a18), P(a19), P(a20), P(a21), P(a22), P(a23), P(a24), P(a25), P(a26), P(a27), \
        P(a28), P(a29), P(a30), P(a31), P(a32), P(a33), P(a34), P(a35), P(a36), P(a37), P(a38), P(a39), P(a40)
// Each element P(x) becomes ORVEX_TEST_COUNT_P(x), which is +1, so the leading 0 sums to the
// number of elements: 0 + 1 × 40 = 40. A dropped or doubled element stops the build.
static_assert(0 ORVEX_PP_EACH(ORVEX_TEST_COUNT_, ORVEX_TEST_FORTY) == 40, "every element is expanded once");
static_assert(0 ORVEX_PP_EACH(ORVEX_TEST_COUNT_, P(only)) == 1, "a list of one");

TEST(InterfaceMacros, ExpandParameterListsOfAnyLength) {
    // ORVEX_PARAMS_EACH takes the list in parentheses; eight elements must expand to eight +1
    // terms.
    EXPECT_EQ(0 ORVEX_PARAMS_EACH(ORVEX_TEST_COUNT_, (P(a), P(b), P(c), P(d), P(e), P(f), P(g), P(h))), 8);
}
