// The dossier server's type library and its object, in-process and through orvex-host: every
// interface at its slots and dispatch identifiers, and each method not served yet answering
// S_OK with result 0 and "功能尚未提供".
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "tests/com/com_environment.h"
#include "tlb/quillan_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

TEST(QuillanTypeLibrary, HasTheSevenInterfacesWithTheirSlotsAndDispatchIdentifiers) {
    const TypeLibrary& library = QuillanTypeLibrary();
    EXPECT_STREQ(library.name, "Quillan");
    EXPECT_EQ(toString(library.libid), "{94F73538-1520-46E5-8D48-B60E517D4049}");
    ASSERT_EQ(library.classes.size(), 1u);
    EXPECT_EQ(toString(library.classes[0].clsid), "{90D88B2F-3059-47C6-BC0E-B7C26CC8155F}");
    EXPECT_EQ(library.progId(library.classes[0]), "Quillan.CoQuillan");
    EXPECT_EQ(library.classes[0].defaultInterface, Ido_dossier_catalog::iid);
    const std::vector<std::pair<const char*, std::size_t>> expected{
        {"Ido_dossier_catalog", 18}, {"Ido_interior_catalog", 18}, {"Ido_interior_his", 15},
        {"Ido_interior_inout_his", 1}, {"Ido_interior_out_sum", 1}, {"Ido_interior_in_sum", 1},
        {"Ido_interior_overin_sum", 1}};
    ASSERT_EQ(library.interfaces.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(library.interfaces[i]->name, expected[i].first);
        EXPECT_EQ(library.interfaces[i]->methods.size(), expected[i].second);
    }
    struct Case {
        const InterfaceInfo& info;
        int slot;
        const char* method;
        DISPID dispid;
    };
    const Case cases[] = {
        {Ido_dossier_catalog::typeInfo(), 7, "coali", 301},   {Ido_dossier_catalog::typeInfo(), 9, "upkind", 303},
        {Ido_dossier_catalog::typeInfo(), 10, "Insert", 101}, {Ido_dossier_catalog::typeInfo(), 24, "LoadExcel", 115},
        {Ido_interior_catalog::typeInfo(), 8, "inreg", 302},  {Ido_interior_catalog::typeInfo(), 9, "move", 303},
        {Ido_interior_catalog::typeInfo(), 21, "GetPropertyStr", 112},
        {Ido_interior_his::typeInfo(), 7, "Insert", 101},     {Ido_interior_his::typeInfo(), 21, "LoadExcel", 115},
        {Ido_interior_overin_sum::typeInfo(), 7, "do_interior_overin_sum", 101},
    };
    for (const Case& c : cases) {
        const MethodInfo* method = c.info.findBySlot(c.slot);
        ASSERT_NE(method, nullptr) << c.info.name << " slot " << c.slot;
        EXPECT_STREQ(method->name, c.method) << c.info.name;
        EXPECT_EQ(method->dispid, c.dispid) << c.info.name << "." << c.method;
    }
}

// The C++ interfaces lay their methods out at the table's slots (the compiler stores a virtual
// member pointer as 1 + the byte offset in the table).
TEST(QuillanTypeLibrary, CppInterfacesLayTheirMethodsOutAtTheSlots) {
    const auto slotOf = [](auto pointer) {
        std::uintptr_t words[2];
        static_assert(sizeof(pointer) == sizeof(words));
        std::memcpy(words, &pointer, sizeof words);
        return static_cast<int>((words[0] - 1) / sizeof(void*));
    };
    int checked = 0;
#define ORVEX_INTERFACE(I, IIDTEXT, T)
#define ORVEX_METHOD(I, M, dispid, slot, params, binding) \
    EXPECT_EQ(slotOf(&I::M), slot) << #I "." #M;          \
    ++checked;
#define ORVEX_END_INTERFACE(I)
#include "tlb/quillan.def"
#undef ORVEX_INTERFACE
#undef ORVEX_METHOD
#undef ORVEX_END_INTERFACE
    EXPECT_EQ(checked, 55);
}

enum class Where { InProcess, Remote };
void PrintTo(Where where, std::ostream* out) { *out << (where == Where::InProcess ? "in-process" : "remote"); }

class QuillanBoundary : public ::testing::TestWithParam<Where> {
protected:
    static void SetUpTestSuite() { registerQuillanProxies(); }
    std::string host() const { return GetParam() == Where::InProcess ? "" : ComEnvironment::instance().host().address(); }
    Variant G() const { return ComEnvironment::instance().G(); }
};

TEST_P(QuillanBoundary, ActivatesByClassIdentifierAndProgIdWithEveryInterface) {
    for (ComPtr<IUnknown> object : {CreateRemote(CLASS_CoQuillan, host()), CreateRemote("Quillan.CoQuillan", host())}) {
        ASSERT_TRUE(object);
        for (const InterfaceInfo* info : QuillanTypeLibrary().interfaces) {
            void* pointer = nullptr;
            ASSERT_EQ(object->QueryInterface(info->iid, &pointer), S_OK) << info->name;
            static_cast<IUnknown*>(pointer)->Release();
        }
    }
    ComPtr<IUnknown> first = CreateRemote(CLASS_CoQuillan, host());
    ComPtr<IUnknown> second = CreateRemote(CLASS_CoQuillan, host());
    ComPtr<IUnknown> third = CreateRemote(CLASS_CoQuillan, host());
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(second.get(), third.get());
}

TEST_P(QuillanBoundary, MethodsNotServedYetAnswerOkWithResultZeroBySlotAndByDispid) {
    ComPtr<IUnknown> object = CreateRemote(CLASS_CoQuillan, host());
    ComPtr<Ido_interior_catalog> files;
    ASSERT_EQ(object.query(files), S_OK);
    std::int32_t rstno = 77, result = -1;
    std::string rststr = "stale";
    Variant rstrs("stale");
    ASSERT_EQ(files->outreg(G(), Variant(), rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rststr, "功能尚未提供");
    EXPECT_EQ(rstno, 77);
    EXPECT_TRUE(rstrs.isEmpty());

    ComPtr<Ido_dossier_catalog> dossiers;
    ASSERT_EQ(object.query(dossiers), S_OK);
    std::vector<Variant> args{G(), Variant(), Variant(std::int32_t{0}), Variant(), Variant()};
    Variant answer;
    ASSERT_EQ(dossiers->Invoke(301, args, answer), S_OK);
    EXPECT_EQ(answer.toInt32(), 0);
    EXPECT_EQ(args[3].text(), "功能尚未提供");
}

INSTANTIATE_TEST_SUITE_P(Both, QuillanBoundary, ::testing::Values(Where::InProcess, Where::Remote),
                         [](const ::testing::TestParamInfo<Where>& info) {
                             return std::string(info.param == Where::InProcess ? "InProcess" : "Remote");
                         });

}  // namespace
