// The shape of Tessaly's type library and the library's four entry points.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>

#include "platform/com/com_ptr.h"
#include "platform/com/registration.h"
#include "platform/registry.h"
#include "tests/com/server_library_fixture.h"
#include "tests/shared/registry_fixture.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

TEST(TessalyTypeLibrary, HasTheTwentyEightInterfacesInOrderWithTheirMethodCounts) {
    const TypeLibrary& library = TessalyTypeLibrary();
    EXPECT_STREQ(library.name, "Tessaly");
    EXPECT_STREQ(library.helpString, "Tessaly Library");
    EXPECT_EQ(toString(library.libid), "{ACDE037E-7C7D-405E-827F-158F675957F3}");
    EXPECT_EQ(library.lcid, 0x0409u);
    ASSERT_EQ(library.classes.size(), 1u);
    EXPECT_EQ(toString(library.classes[0].clsid), "{B5511DD8-8982-4EC6-BBCC-5E811A87D5DC}");
    EXPECT_EQ(library.progId(library.classes[0]), "Tessaly.CoTessaly");
    EXPECT_EQ(library.classes[0].defaultInterface, Ism_datadic::iid);

    const std::vector<std::pair<const char*, std::size_t>> expected{
        {"Ism_datadic", 14}, {"Ism_datadic_desc", 15}, {"Ism_glossary", 14}, {"Ism_glossary_desc", 13},
        {"Ism_opr", 19}, {"Ism_opr_desktop", 13}, {"Ism_opr_tools", 13}, {"Ism_opr_subsystem", 13},
        {"Ism_pgm", 14}, {"Ism_subsystem", 13}, {"Ism_subsystem_pgm", 13}, {"Ism_partaker", 12},
        {"Ism_events", 13}, {"Ism_events_publish", 13}, {"Ism_events_notify", 15}, {"Ism_seqno", 16},
        {"Ism_vpd_list", 15}, {"Ism_voucher_def", 13}, {"Ism_voucher_ref", 13}, {"Ism_segment", 13},
        {"Ism_segment_desc", 13}, {"Ism_sysctrl", 18}, {"Ism_sysctrl_desc", 13}, {"Ism_parameter", 12},
        {"Ism_document", 16}, {"Ism_system", 1}, {"Ism_file", 4}, {"Ism_sql", 2}};
    ASSERT_EQ(library.interfaces.size(), expected.size());
    std::size_t methods = 0;
    std::set<std::string> iids;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const InterfaceInfo& info = *library.interfaces[i];
        EXPECT_STREQ(info.name, expected[i].first);
        EXPECT_EQ(info.methods.size(), expected[i].second) << info.name;
        EXPECT_EQ(std::string(info.helpString), std::string(info.name + 1) + " Dispatch interface for CoTessaly Object");
        iids.insert(toString(info.iid));
        for (std::size_t m = 0; m < info.methods.size(); ++m) {
            EXPECT_EQ(info.methods[m].slot, static_cast<int>(7 + m)) << info.name << "." << info.methods[m].name;
            EXPECT_STREQ(info.methods[m].params.back().name, "result");
        }
        methods += info.methods.size();
    }
    EXPECT_EQ(methods, 356u);
    EXPECT_EQ(iids.size(), 28u);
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
    EXPECT_EQ(Ism_pgm::typeInfo().findByDispid(301), nullptr);

    // Directions: variant and integer inputs unflagged, named texts [in], SearchValue unflagged.
    const MethodInfo& search = *Ism_opr::typeInfo().findByName("Search");
    EXPECT_EQ(search.params[1].flags, PARAMFLAG_NONE);
    const MethodInfo& save = *Ism_file::typeInfo().findByName("Save");
    EXPECT_EQ(save.params[1].flags, PARAMFLAG_FIN);
    EXPECT_EQ(save.params[2].flags, PARAMFLAG_FIN | PARAMFLAG_FOUT);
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
    EXPECT_EQ(checked, 356);
}

TEST(TessalyTypeLibrary, DumpListsInterfacesMethodsSlotsAndDispids) {
    std::ostringstream dump;
    TessalyTypeLibrary().dump(dump);
    const std::string text = dump.str();
    for (const char* line : {
             "interface Ism_opr {9FC4429D-7307-4FA3-AA96-F6AB35DD6B2E} \"sm_opr Dispatch interface for CoTessaly Object\" methods 19",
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
    EXPECT_EQ(factory->CreateInstance(static_cast<IUnknown*>(first), IUnknown::iid, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    static_cast<IUnknown*>(first)->Release();
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    static_cast<IUnknown*>(second)->Release();
    EXPECT_EQ(canUnloadNow_(), S_OK);
    factory->LockServer(true);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    factory->LockServer(false);
    EXPECT_EQ(canUnloadNow_(), S_OK);
    factory->Release();
}

TEST_F(TessalyLibrary, RegistersAndUnregistersItsRecords) {
    ASSERT_EQ(register_(), S_OK);
    Registry hkcr(RegistryRoot::ClassesRoot);
    const std::string clsidKey = "CLSID\\{B5511DD8-8982-4EC6-BBCC-5E811A87D5DC}";
    struct Value {
        std::string key, name, value;
    };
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
    EXPECT_EQ(clsidFromProgId("Tessaly.CoTessaly"), CLASS_CoTessaly);
    EXPECT_TRUE(isAutomationInterface(Ism_sql::iid));

    ASSERT_EQ(unregister_(), S_OK);
    EXPECT_FALSE(inprocServerPath(CLASS_CoTessaly));
    EXPECT_FALSE(clsidFromProgId("Tessaly.CoTessaly"));
    EXPECT_FALSE(isAutomationInterface(Ism_sql::iid));
    EXPECT_FALSE(hkcr.keyExists("TypeLib\\{ACDE037E-7C7D-405E-827F-158F675957F3}"));
    EXPECT_EQ(unregister_(), S_OK);  // nothing left to remove is no failure
}

}  // namespace

// A parameter list may be as long as a method needs: the expansion walks any number of elements.
#define ORVEX_TEST_COUNT_P(x) +1
#define ORVEX_TEST_FORTY                                                                                        \
    P(a1), P(a2), P(a3), P(a4), P(a5), P(a6), P(a7), P(a8), P(a9), P(a10), P(a11), P(a12), P(a13), P(a14),      \
        P(a15), P(a16), P(a17), P(a18), P(a19), P(a20), P(a21), P(a22), P(a23), P(a24), P(a25), P(a26), P(a27), \
        P(a28), P(a29), P(a30), P(a31), P(a32), P(a33), P(a34), P(a35), P(a36), P(a37), P(a38), P(a39), P(a40)
static_assert(0 ORVEX_PP_EACH(ORVEX_TEST_COUNT_, ORVEX_TEST_FORTY) == 40, "every element is expanded once");
static_assert(0 ORVEX_PP_EACH(ORVEX_TEST_COUNT_, P(only)) == 1, "a list of one");

TEST(InterfaceMacros, ExpandParameterListsOfAnyLength) {
    EXPECT_EQ(0 ORVEX_PARAMS_EACH(ORVEX_TEST_COUNT_, (P(a), P(b), P(c), P(d), P(e), P(f), P(g), P(h))), 8);
}
