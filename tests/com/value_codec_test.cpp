// A received value made into a variant: a record set may take the message's bytes over instead of
// copying them, and then reads, refuses and outlives the message as a copying decode does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/com/value_codec.h"
#include "platform/recordset.h"

using namespace orvex;

namespace {

std::shared_ptr<Recordset> sampleSet() {
    auto rs = std::make_shared<Recordset>(std::vector<FieldDef>{
        {"rid", AdoType::adInteger, 4}, {"name", AdoType::adVarChar, 60}, {"amount", AdoType::adDouble, 8}});
    for (int i = 0; i < 150; ++i)
        rs->appendRow({i, i % 9 == 0 ? Variant::null() : Variant("档案名称 " + std::to_string(i)), i * 0.5});
    return rs;
}

TEST(ValueCodec, ARecordSetTakenFromAReceivedValueOutlivesItAndReadsAsACopiedOne) {
    const std::shared_ptr<Recordset> original = sampleSet();
    const std::string bytes = original->encode();
    auto received = std::make_unique<remoting::Value>();
    com::toWire(Variant(original), *received);
    const Variant copied = com::fromWire(*received);
    const Variant taken = com::fromWire(std::move(*received));
    EXPECT_TRUE(received->data().empty());  // taken over, not copied
    received.reset();  // the message is gone; the set keeps the bytes it took
    const Recordset copy = *taken.recordset();
    for (const Recordset* rs : {static_cast<const Recordset*>(taken.recordset().get()), &copy}) {
        ASSERT_EQ(rs->recordCount(), original->recordCount());
        for (std::size_t row = 0; row < rs->recordCount(); ++row)
            for (std::size_t f = 0; f < rs->fieldCount(); ++f)
                EXPECT_EQ(rs->cell(row, f), copied.recordset()->cell(row, f)) << row << " " << f;
        EXPECT_EQ(rs->encode(), bytes);
    }
}

TEST(ValueCodec, ATakenRecordSetIsRefusedAndBudgetedAsACopiedOne) {
    const auto outcome = [](remoting::Value& wire, bool take, DecodeBudget& budget) -> std::string {
        try {
            take ? com::fromWire(std::move(wire), budget) : com::fromWire(wire, budget);
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    };
    remoting::Value whole;
    com::toWire(Variant(sampleSet()), whole);
    const std::string bytes = whole.data();
    std::string badText = bytes;
    badText[badText.find("名称 75")] = '\xFF';
    for (const std::string& damaged : {badText, bytes + "x"}) {
        remoting::Value copied, taken;
        copied.set_type(whole.type());
        copied.set_data(damaged);
        taken = copied;
        DecodeBudget unbounded;
        const std::string copiedError = outcome(copied, false, unbounded);
        EXPECT_NE(copiedError.find("Invalid record set data at byte"), std::string::npos) << copiedError;
        EXPECT_EQ(outcome(taken, true, unbounded), copiedError);
    }

    // What the copying decode takes of a budget is enough for the taking one, a byte less is not.
    std::size_t needed = 0;
    {
        SharedDecodeBound bound(std::size_t{1} << 30);
        DecodeBudget measure(bound.limit(), &bound);
        ASSERT_EQ(outcome(whole, false, measure), "");
        needed = bound.used();
    }
    remoting::Value first = whole, second = whole;
    DecodeBudget enough(needed), tooLittle(needed - 1);
    EXPECT_EQ(outcome(first, true, enough), "");
    EXPECT_NE(outcome(second, true, tooLittle).find("MiB, the bound of one call"), std::string::npos);
}

}  // namespace
