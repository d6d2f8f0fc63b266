// The dossier server's type library, its entry points and its object, in-process and through
// orvex-host: every interface at its slots and dispatch identifiers, each answering a call by slot
// and by dispatch identifier, and a failure answering S_OK with result 0 and the message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/registry.h"
#include "tests/com/com_environment.h"
#include "tests/com/server_library_fixture.h"
#include "tlb/quillan_tlb.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

// The library's identity and its single class come first; the later checks then find interfaces by
// name and methods by slot through the library's own tables.
TEST(QuillanTypeLibrary, HasTheSevenInterfacesWithTheirSlotsAndDispatchIdentifiers) {
    const TypeLibrary& library = QuillanTypeLibrary();
    EXPECT_STREQ(library.name, "Quillan");
    EXPECT_EQ(toString(library.libid), "{94F73538-1520-46E5-8D48-B60E517D4049}");
    ASSERT_EQ(library.classes.size(), 1u);
    EXPECT_EQ(toString(library.classes[0].clsid), "{90D88B2F-3059-47C6-BC0E-B7C26CC8155F}");
    EXPECT_EQ(library.progId(library.classes[0]), "Quillan.CoQuillan");
    EXPECT_EQ(library.classes[0].defaultInterface, Ido_dossier_catalog::iid);
    // The designed interfaces in their order, each with its number of methods; a table added
    // later comes in anywhere without moving them.
    const std::vector<std::pair<const char*, std::size_t>> designed{
        {"Ido_dossier_catalog", 18}, {"Ido_interior_catalog", 18}, {"Ido_interior_his", 15},
        {"Ido_interior_inout_his", 1}, {"Ido_interior_out_sum", 1}, {"Ido_interior_in_sum", 1},
        {"Ido_interior_overin_sum", 1}};
    // The search start carries forward, so each find_if begins just past the previous match. If
    // Ido_interior_his came before Ido_interior_catalog, its search would start after
    // Ido_interior_catalog, reach the end and fail as missing or out of order.
    auto next = library.interfaces.begin();
    for (const auto& [name, methods] : designed) {
        // Wrapping the designed name in std::string makes the match a comparison of text.
        next = std::find_if(next, library.interfaces.end(),
                            [&](const InterfaceInfo* info) { return info->name == std::string(name); });
        ASSERT_NE(next, library.interfaces.end()) << name << " missing or out of order";
        EXPECT_EQ((*next)->methods.size(), methods) << name;
        // Step past the match so the next designed interface has to come strictly later.
        ++next;
    }
    struct Case {
        const InterfaceInfo& info;
        int slot;
        const char* method;
        DISPID dispid;
    };
    // Dispatch identifiers do not follow slot order. In Ido_dossier_catalog, slot 7 carries 301
    // while slot 10 carries 101, so both numbers are checked for each sampled method.
    const Case cases[] = {
        {Ido_dossier_catalog::typeInfo(), 7, "coali", 301},   {Ido_dossier_catalog::typeInfo(), 9, "upkind", 303},
        {Ido_dossier_catalog::typeInfo(), 10, "Insert", 101}, {Ido_dossier_catalog::typeInfo(), 24, "LoadExcel", 115},
        {Ido_interior_catalog::typeInfo(), 8, "inreg", 302},  {Ido_interior_catalog::typeInfo(), 9, "move", 303},
        {Ido_interior_catalog::typeInfo(), 21, "GetPropertyStr", 112},
        {Ido_interior_his::typeInfo(), 7, "Insert", 101},     {Ido_interior_his::typeInfo(), 21, "LoadExcel", 115},
        {Ido_interior_overin_sum::typeInfo(), 7, "do_interior_overin_sum", 101},
    };
    for (const Case& c : cases) {
        // findBySlot gives null for a slot with no method; the ASSERT ends the test before that
        // null is dereferenced.
        const MethodInfo* method = c.info.findBySlot(c.slot);
        ASSERT_NE(method, nullptr) << c.info.name << " slot " << c.slot;
        EXPECT_STREQ(method->name, c.method) << c.info.name;
        EXPECT_EQ(method->dispid, c.dispid) << c.info.name << "." << c.method;
    }
}

// The C++ interfaces lay their methods out at the table's slots (the compiler stores a virtual
// member pointer as 1 + the byte offset in the table).
TEST(QuillanTypeLibrary, CppInterfacesLayTheirMethodsOutAtTheSlots) {
    // The first word of the member pointer is 1 + the byte offset. With 8-byte pointers, a stored
    // 57 gives (57 - 1) / 8 = slot 7.
    const auto slotOf = [](auto pointer) {
        std::uintptr_t words[2];
        // A member pointer that is not two words wide stops the build here, rather than being read
        // wrongly.
        static_assert(sizeof(pointer) == sizeof(words));
        std::memcpy(words, &pointer, sizeof words);
        return static_cast<int>((words[0] - 1) / sizeof(void*));
    };
    int checked = 0;
// ORVEX_INTERFACE and ORVEX_END_INTERFACE expand to nothing and ORVEX_METHOD to one slot check and
// one count, so including the def file checks each declared method once.
#define ORVEX_INTERFACE(I, IIDTEXT, T)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) \
    EXPECT_EQ(slotOf(&I::M), slot) << #I "." #M;          \
    ++checked;
#define ORVEX_END_INTERFACE(I)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
    // The count of checked methods must equal the library's method count; otherwise the def file
    // and the built library disagree on how many methods there are.
    std::size_t methods = 0;
    for (const InterfaceInfo* info : QuillanTypeLibrary().interfaces) methods += info->methods.size();
    EXPECT_EQ(static_cast<std::size_t>(checked), methods);
}

enum class Where { InProcess, Remote };
// Gives readable parameter names in failure messages; it sits in the same namespace as Where so
// the test framework can find it.
void PrintTo(Where where, std::ostream* out) { *out << (where == Where::InProcess ? "in-process" : "remote"); }

class QuillanBoundary : public ::testing::TestWithParam<Where> {
protected:
    // Runs once before the suite's first test and serves both parameter values.
    static void SetUpTestSuite() { registerQuillanProxies(); }
    // InProcess passes an empty host to CreateRemote; Remote passes the address of the host kept
    // by ComEnvironment.
    std::string host() const { return GetParam() == Where::InProcess ? "" : ComEnvironment::instance().host().address(); }
    // The global parameters that every call below passes as its first argument.
    Variant G() const { return ComEnvironment::instance().G(); }
};

TEST_P(QuillanBoundary, ActivatesByClassIdentifierAndProgIdWithEveryInterface) {
    // The object must come out the same whether activated by class identifier or by ProgID, and
    // each must answer QueryInterface for every interface the library lists.
    for (ComPtr<IUnknown> object : {CreateRemote(CLASS_CoQuillan, host()), CreateRemote("Quillan.CoQuillan", host())}) {
        ASSERT_TRUE(object);
        for (const InterfaceInfo* info : QuillanTypeLibrary().interfaces) {
            void* pointer = nullptr;
            ASSERT_EQ(object->QueryInterface(info->iid, &pointer), S_OK) << info->name;
            // QueryInterface hands back a raw pointer carrying its own reference, which ComPtr
            // does not own, so it is released at once.
            static_cast<IUnknown*>(pointer)->Release();
        }
    }
    // Three activations in a row must give distinct objects; the first and third are not compared
    // with each other.
    ComPtr<IUnknown> first = CreateRemote(CLASS_CoQuillan, host());
    ComPtr<IUnknown> second = CreateRemote(CLASS_CoQuillan, host());
    ComPtr<IUnknown> third = CreateRemote(CLASS_CoQuillan, host());
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(second.get(), third.get());
}

// One call of an interface method: by its slot through the C++ interface, or by its dispatch
// identifier with the arguments in the table's order (rstno, rststr and rstrs last).
struct Call {
    // The defaults are markers a call should or should not overwrite: result starts at -1, and
    // rstno stays 77 when the server leaves it alone, as the checks expect.
    std::int32_t result = -1;
    std::int32_t rstno = 77;
    std::string rststr = "stale";
    Variant rstrs = Variant("stale");
    // Reads row 0 of the recordset in rstrs at the named column; the caller must know the call
    // returned at least one row.
    std::string text(const char* field) const {
        auto rs = rstrs.recordset();
        return rs->cell(0, rs->fieldIndex(field)).toText();
    }
};

// byDispid queries I, appends the three trailing arguments and calls Invoke. It reads them back
// from the same vector, because Invoke writes the out values into it. With inputs {G, bag}, tail
// is 2, so rstno sits at 2, rststr at 3 and rstrs at 4.
template <class I>
Call byDispid(const ComPtr<IUnknown>& object, DISPID dispid, std::vector<Variant> inputs) {
    ComPtr<I> target;
    EXPECT_EQ(object.query(target), S_OK);
    const std::size_t tail = inputs.size();
    inputs.insert(inputs.end(), {Variant(std::int32_t{77}), Variant(), Variant()});
    Variant answer;
    Call call;
    EXPECT_EQ(target->Invoke(dispid, inputs, answer), S_OK);
    call.result = answer.toInt32();
    call.rstno = inputs[tail].toInt32();
    // An empty rststr variant reads as an empty text rather than being converted.
    call.rststr = inputs[tail + 1].isEmpty() ? "" : inputs[tail + 1].text();
    call.rstrs = inputs[tail + 2];
    return call;
}

TEST_P(QuillanBoundary, EveryInterfaceAnswersBySlotAndByDispatchIdentifier) {
    // The counter lives across both parameter runs, so the in-process run uses QB-1 and the remote
    // run QB-2. The second run therefore never meets the dossier the first created.
    static int round = 0;
    const std::string number = "QB-" + std::to_string(++round);
    ComPtr<IUnknown> object = CreateRemote(CLASS_CoQuillan, host());

    // Ido_dossier_catalog: checkrow (slot 8) creates the dossier, checkrow by 302 finds it.
    ComPtr<Ido_dossier_catalog> dossiers;
    ASSERT_EQ(object.query(dossiers), S_OK);
    Call created;
    ASSERT_EQ(dossiers->checkrow(G(), bag({{"fnumber", Variant(number)}, {"name", "边界卷"}}), created.rstno, created.rststr,
                                 created.rstrs, created.result),
              S_OK);
    // Streaming rststr puts the server's message into the failure report.
    ASSERT_EQ(created.result, 1) << created.rststr;
    // A successful checkrow leaves rstno at the value the caller passed in.
    EXPECT_EQ(created.rstno, 77);
    // rid comes back as text; std::stoi turns it into the key the file row links to, and throws if
    // it is not a number.
    const std::int32_t dossier = std::stoi(created.text("rid"));
    // Dispatch identifier 302 finds the dossier by fnumber alone and must report the same rid.
    Call found = byDispid<Ido_dossier_catalog>(object, 302, {G(), bag({{"fnumber", Variant(number)}})});
    ASSERT_EQ(found.result, 1) << found.rststr;
    EXPECT_EQ(found.text("rid"), std::to_string(dossier));

    // Ido_interior_catalog: Insert (slot 10), GetPropertyStr by 112.
    ComPtr<Ido_interior_catalog> files;
    ASSERT_EQ(object.query(files), S_OK);
    Call file;
    // The file row links to the dossier through the rid read above.
    ASSERT_EQ(files->Insert(G(), bag({{"fnumber", Variant(number)}, {"name", "边界文件"}, {"dossier", Variant(dossier)},
                                      {"finter", Variant(std::int32_t{0})}}),
                            file.rstno, file.rststr, file.rstrs, file.result),
              S_OK);
    ASSERT_EQ(file.result, 1) << file.rststr;
    const std::int32_t fileRid = std::stoi(file.text("rid"));
    // A second query of the same interface; the dispatch call below goes through it.
    ComPtr<Ido_interior_catalog> sameFiles;
    ASSERT_EQ(object.query(sameFiles), S_OK);
    // The third argument is left empty and receives the file's name, which is read back from
    // propertyArgs[2] once Invoke returns.
    std::vector<Variant> propertyArgs{G(), Variant(fileRid), Variant(), Variant(std::int32_t{0}), Variant(), Variant()};
    Variant answer;
    ASSERT_EQ(sameFiles->Invoke(112, propertyArgs, answer), S_OK);
    EXPECT_EQ(answer.toInt32(), 1);
    EXPECT_EQ(propertyArgs[2].text(), "边界文件");

    // Ido_interior_his: a failing Locate (slot 15) answers S_OK, 0 and the message; Query (105)
    // of the same row answers no row.
    ComPtr<Ido_interior_his> lendings;
    ASSERT_EQ(object.query(lendings), S_OK);
    Call missing;
    // The key 987654 is expected to be absent. The call still answers S_OK, with result 0 and the
    // message in rststr, and leaves rstno untouched.
    ASSERT_EQ(lendings->Locate(G(), 987654, missing.rstno, missing.rststr, missing.rstrs, missing.result), S_OK);
    EXPECT_EQ(missing.result, 0);
    EXPECT_EQ(missing.rststr, "按照主键进行[借阅历史(do_interior_his)]的记录定位时，未定位到记录，可能记录已被别人删除!");
    EXPECT_EQ(missing.rstno, 77);
    // Query of the same key does not fail: it answers 1 with an empty recordset.
    Call none = byDispid<Ido_interior_his>(object, 105, {G(), Variant(std::int32_t{987654})});
    EXPECT_EQ(none.result, 1) << none.rststr;
    EXPECT_EQ(none.rstrs.recordset()->recordCount(), 0u);

    // The four reports: the header by slot 7, the rows by 101.
    ComPtr<Ido_interior_inout_his> journal;
    ComPtr<Ido_interior_out_sum> outSum;
    ComPtr<Ido_interior_in_sum> inSum;
    ComPtr<Ido_interior_overin_sum> overinSum;
    ASSERT_EQ(object.query(journal), S_OK);
    ASSERT_EQ(object.query(outSum), S_OK);
    ASSERT_EQ(object.query(inSum), S_OK);
    ASSERT_EQ(object.query(overinSum), S_OK);
    // One Call per report, all filled by slot with the header section requested.
    Call heads[4];
    ASSERT_EQ(journal->do_interior_inout_his(G(), bag({{"sectionname", "MacSec"}}), heads[0].rstno, heads[0].rststr,
                                             heads[0].rstrs, heads[0].result),
              S_OK);
    ASSERT_EQ(outSum->do_interior_out_sum(G(), bag({{"sectionname", "MacSec"}}), heads[1].rstno, heads[1].rststr,
                                          heads[1].rstrs, heads[1].result),
              S_OK);
    ASSERT_EQ(inSum->do_interior_in_sum(G(), bag({{"sectionname", "MacSec"}}), heads[2].rstno, heads[2].rststr,
                                        heads[2].rstrs, heads[2].result),
              S_OK);
    ASSERT_EQ(overinSum->do_interior_overin_sum(G(), bag({{"sectionname", "MacSec"}}), heads[3].rstno, heads[3].rststr,
                                                heads[3].rstrs, heads[3].result),
              S_OK);
    // Each header recordset carries the expected LabelProp text in its first row.
    for (const Call& head : heads) {
        EXPECT_EQ(head.result, 1) << head.rststr;
        EXPECT_EQ(head.text("LabelProp"), "制表人");
    }
    // The row section is keyed by this run's dossier number; each report is reached through
    // dispatch identifier 101.
    const Variant rowsBag = bag({{"sectionname", "MastSec"}, {"fnumber", Variant(number)}});
    EXPECT_EQ(byDispid<Ido_interior_inout_his>(object, 101, {G(), rowsBag}).result, 1);
    EXPECT_EQ(byDispid<Ido_interior_out_sum>(object, 101, {G(), rowsBag}).result, 1);
    EXPECT_EQ(byDispid<Ido_interior_in_sum>(object, 101, {G(), rowsBag}).result, 1);
    EXPECT_EQ(byDispid<Ido_interior_overin_sum>(object, 101, {G(), rowsBag}).result, 1);
}

// Runs every QuillanBoundary test twice, with the suffixes InProcess and Remote in the test names.
INSTANTIATE_TEST_SUITE_P(Both, QuillanBoundary, ::testing::Values(Where::InProcess, Where::Remote),
                         [](const ::testing::TestParamInfo<Where>& info) {
                             return std::string(info.param == Where::InProcess ? "InProcess" : "Remote");
                         });

// The library's entry points, loaded as a host loads it.
class QuillanLibrary : public ServerLibraryTest {
protected:
    // load runs TempRegistry::SetUp itself, so this override needs no call to the base SetUp.
    void SetUp() override { load(ORVEX_QUILLAN_LIBRARY); }
};

TEST_F(QuillanLibrary, ClassFactoryMakesObjectsOfItsClassOnlyAndTheLibraryUnloadsWhenTheyAreGone) {
    // A non-null marker shows that a refused class clears the out pointer.
    void* object = reinterpret_cast<void*>(1);
    // CoTessaly belongs to the other server library, so this library's entry point refuses it.
    EXPECT_EQ(getClassObject_(CLASS_CoTessaly, IClassFactory::iid, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(getClassObject_(CLASS_CoQuillan, IClassFactory::iid, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);
    // Holding only the factory does not keep the library loaded.
    EXPECT_EQ(canUnloadNow_(), S_OK);
    void* dossiers = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, Ido_dossier_catalog::iid, &dossiers), S_OK);
    // A live object keeps the library loaded until it is released.
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    static_cast<IUnknown*>(dossiers)->Release();
    EXPECT_EQ(canUnloadNow_(), S_OK);
    // LockServer(true) pins the library until the matching LockServer(false).
    factory->LockServer(true);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    factory->LockServer(false);
    factory->Release();
    EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(QuillanLibrary, RegistersAndUnregistersItsRecords) {
    ASSERT_EQ(register_(), S_OK);
    Registry hkcr(RegistryRoot::ClassesRoot);
    const std::string clsidKey = "CLSID\\{90D88B2F-3059-47C6-BC0E-B7C26CC8155F}";
    // The registered in-process path is dereferenced right after registration, when it should be
    // present.
    const std::string path = *inprocServerPath(CLASS_CoQuillan);
    EXPECT_NE(path.find("libQuillan.so"), std::string::npos);
    struct Value {
        std::string key, name, value;
    };
    for (const Value& v : std::vector<Value>{
             {clsidKey, "", "CoClass of CoQuillan"},
             {clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
             {clsidKey + "\\ProgID", "", "Quillan.CoQuillan"},
             {clsidKey + "\\TypeLib", "", "{94F73538-1520-46E5-8D48-B60E517D4049}"},
             {clsidKey + "\\Version", "", "1.0"},
             {"Quillan.CoQuillan\\Clsid", "", "{90D88B2F-3059-47C6-BC0E-B7C26CC8155F}"},
         }) {
        // The key must exist before its value is read, so a missing key ends the test.
        ASSERT_TRUE(hkcr.openKey(v.key, false)) << v.key;
        EXPECT_EQ(hkcr.readString(v.name), v.value) << v.key;
    }
    // Unregistering removes both the class's server path and the ProgID-to-class mapping.
    ASSERT_EQ(unregister_(), S_OK);
    EXPECT_FALSE(inprocServerPath(CLASS_CoQuillan));
    EXPECT_FALSE(clsidFromProgId("Quillan.CoQuillan"));
}

}  // namespace
