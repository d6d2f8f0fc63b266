// What a proxy accepts of an answer: the table of a method decides the count and kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tlb/proxy_answer.h"
#include "tlb/tessaly_tlb.h"

using orvex::Variant;
using orvex::tlb::answerFits;

namespace {

// Ism_opr.GetPropertyStr(GlobalParamstr, rid, [out] propstr, [out] rstno, [out] rststr, [out] rstrs).
const orvex::com::MethodInfo& getPropertyStr() { return *Ism_opr::typeInfo().findByName("GetPropertyStr"); }

// Six values in the order of GetPropertyStr's parameters: an empty GlobalParamstr, rid 7, text for
// propstr, rstno 0, empty rststr text and an empty rstrs; each case copies it and spoils one
// position.
std::vector<Variant> wellFormed() {
    return {Variant(), Variant(std::int32_t{7}), Variant("张三"), Variant(std::int32_t{0}), Variant(""), Variant()};
}

// One row of the table: the arguments as the proxy receives them back, the method's returned
// value, and whether answerFits must accept them.
struct AnswerCase {
    const char* behaviour;
    std::vector<Variant> args;
    Variant result;
    bool fits;
};

// Each vector below differs from wellFormed in one place only, so a failing row points at one
// rule; wideNumber, for instance, puts 2^40 into rstno, which the method declares as a 32-bit
// integer.
TEST(ProxyAnswer, AcceptsOnlyTheCountAndKindsTheMethodPromises) {
    std::vector<Variant> missingOutput = wellFormed();
    missingOutput.pop_back();
    std::vector<Variant> textAsNumber = wellFormed();
    textAsNumber[3] = Variant("0");
    std::vector<Variant> numberAsText = wellFormed();
    numberAsText[2] = Variant(std::int32_t{1});
    std::vector<Variant> wideNumber = wellFormed();
    wideNumber[3] = Variant(std::int64_t{1} << 40);
    std::vector<Variant> extra = wellFormed();
    extra.push_back(Variant());
    // rid is an input, so text in its place is expected to fit: only the count, the outputs and
    // the result are judged.
    std::vector<Variant> inputChanged = wellFormed();
    inputChanged[1] = Variant("inputs are not checked");
    const AnswerCase cases[] = {
        {"a well-formed answer", wellFormed(), Variant(std::int32_t{1}), true},
        {"an input the host changed is not the proxy's concern", inputChanged, Variant(std::int32_t{1}), true},
        {"an output missing", missingOutput, Variant(std::int32_t{1}), false},
        {"an argument too many", extra, Variant(std::int32_t{1}), false},
        {"text where rstno is a number", textAsNumber, Variant(std::int32_t{1}), false},
        {"a number where propstr is text", numberAsText, Variant(std::int32_t{1}), false},
        {"an integer beyond 32 bits", wideNumber, Variant(std::int32_t{1}), false},
        {"a result that is text", wellFormed(), Variant("1"), false},
        {"a result that is empty", wellFormed(), Variant(), false},
        {"a result beyond 32 bits", wellFormed(), Variant(std::int64_t{1} << 33), false},
    };
    for (const AnswerCase& c : cases) {
        EXPECT_EQ(answerFits(getPropertyStr(), c.args, c.result), c.fits) << c.behaviour;
    }
}

TEST(ProxyAnswer, AnUnknownDispatchIdentifierNeverFits) {
    // The same answer fits when the method is looked up by its own dispid, and is refused for
    // 9999, which the test takes to be unknown to Ism_opr.
    EXPECT_TRUE(answerFits(Ism_opr::typeInfo(), getPropertyStr().dispid, wellFormed(), Variant(std::int32_t{1})));
    EXPECT_FALSE(answerFits(Ism_opr::typeInfo(), 9999, wellFormed(), Variant(std::int32_t{1})));
}

}  // namespace
