#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.h"
#include "platform/formats.h"
#include "platform/recordset.h"
#include "tests/platform/utf8_samples.h"

using namespace orvex;

namespace {

// One field of every type, a row of values, a row of Nulls and a row of empty values.
Recordset everyType() {
    Recordset rs({
        {"i1", AdoType::adTinyInt, 1},        {"u1", AdoType::adUnsignedTinyInt, 1},
        {"i2", AdoType::adSmallInt, 2},       {"u2", AdoType::adUnsignedSmallInt, 2},
        {"i4", AdoType::adInteger, 4},        {"u4", AdoType::adUnsignedInt, 4},
        {"i8", AdoType::adBigInt, 8},         {"u8", AdoType::adUnsignedBigInt, 8},
        {"r4", AdoType::adSingle, 4},         {"r8", AdoType::adDouble, 8},
        {"cy", AdoType::adCurrency, 8},       {"dec", AdoType::adDecimal, 19},
        {"num", AdoType::adNumeric, 19},      {"dt", AdoType::adDate, 8},
        {"dbd", AdoType::adDBDate, 6},        {"dbt", AdoType::adDBTime, 6},
        {"dts", AdoType::adDBTimeStamp, 16},  {"b", AdoType::adBoolean, 2},
        {"bstr", AdoType::adBSTR, 0},         {"guid", AdoType::adGUID, 38},
        {"ch", AdoType::adChar, 10},          {"wch", AdoType::adWChar, 10},
        {"vc", AdoType::adVarChar, 255},      {"lvc", AdoType::adLongVarChar, kLongFieldSize},
        {"vwc", AdoType::adVarWChar, 50},     {"lvwc", AdoType::adLongVarWChar, kLongFieldSize},
        {"bin", AdoType::adBinary, 4},        {"vbin", AdoType::adVarBinary, 16},
        {"lvbin", AdoType::adLongVarBinary, kLongFieldSize, false},
    });
    const DateTime when = formats::encodeDateTime({2026, 12, 13}, {15, 30, 5, 0});
    rs.appendRow({std::int8_t{-128}, std::uint8_t{255}, std::int16_t{-32768}, std::uint16_t{65535}, INT32_MIN,
                  UINT32_MAX, INT64_MIN, UINT64_MAX, 1.5f, -0.1, Currency{-922337203685477580},
                  Decimal::fromString("-79228162514264337593543950335"), Decimal::fromString("0.0000001"), when,
                  when, when, when, true, "wide 宽", "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "abc", "中文",
                  "信息 \"quoted\" ;\\", std::string(100000, 'x'), "ｗｉｄｅ", "长文本", ByteArray{0, 1, 2, 255},
                  ByteArray{}, ByteArray(70000, 0xAB)});
    std::vector<Variant> nulls(rs.fieldCount(), Variant::null());
    nulls.back() = ByteArray{};
    rs.appendRow(nulls);
    std::vector<Variant> empties(rs.fieldCount(), Variant::null());
    for (std::size_t i = 0; i < rs.fieldCount(); ++i) {
        if (isTextType(rs.fields()[i].type)) empties[i] = Variant("");
        if (isBinaryType(rs.fields()[i].type)) empties[i] = Variant(ByteArray{});
        if (rs.fields()[i].type == AdoType::adBoolean) empties[i] = Variant(false);
        if (rs.fields()[i].type == AdoType::adInteger) empties[i] = Variant(0);
    }
    rs.appendRow(empties);
    return rs;
}

void expectSame(const Recordset& a, const Recordset& b) {
    ASSERT_EQ(a.fields(), b.fields());
    ASSERT_EQ(a.isOpen(), b.isOpen());
    ASSERT_EQ(a.recordCount(), b.recordCount());
    for (std::size_t row = 0; row < a.recordCount(); ++row)
        for (std::size_t f = 0; f < a.fieldCount(); ++f)
            EXPECT_EQ(a.cell(row, f), b.cell(row, f)) << "row " << row << " field " << a.fields()[f].name;
}

std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// A set of every type with one row of values, one of Nulls and one of empty values, as clients
// already in use encode it (short texts and byte arrays in place of the long ones above).
const std::string kEarlierEncoding = fromHex(
    "4f525301011d000000020069311000010000000102007531110001000000010200693202000200000001020075321200"
    "020000000102006934030004000000010200753413000400000001020069381400080000000102007538150008000000"
    "0102007234040004000000010200723805000800000001020063790600080000000103006465630e0013000000010300"
    "6e756d830013000000010200647407000800000001030064626485000600000001030064627486000600000001030064"
    "7473870010000000010100620b0002000000010400627374720800000000000104006775696448002600000001020063"
    "6881000a00000001030077636882000a0000000102007663c800ff0000000103006c7663c900ffffff7f010300767763"
    "ca00320000000104006c767763cb00ffffff7f01030062696e8000040000000104007662696ecc00100000000105006c"
    "7662696ecd00ffffff7f0003000000018001ff01008001ffff010000008001ffffffff01000000000000008001ffffff"
    "ffffffffff010000c03f019a9999999999b9bf0134333333333333f301ffffffffffffffffffffffff00010100000000"
    "0100000000000000070001960724ab34a4e640010000000020a4e640010000960724abe43f01960724ab34a4e6400101"
    "01080000007769646520e5aebd01260000007b36423239464334302d434134372d313036372d423331442d3030444430"
    "313036363244417d01030000006162630106000000e4b8ade696870112000000e4bfa1e681af202271756f7465642220"
    "3b5c0120000000612074657874206c6f6e676572207468616e206669667465656e206279746573010c000000efbd97ef"
    "bd89efbd84efbd850109000000e995bfe69687e69cac0104000000000102ff01000000000102000000abcd0000000000"
    "000000000000000000000000000000000000000000000001000000000000000001000000000000000000000000000000"
    "000100010000000001000000000100000000010000000001000000000100000000010000000001000000000100000000"
    "01000000000100000000");

template <typename T>
void poke(std::string& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

}  // namespace

TEST(RecordsetCodec, RoundTripsEveryTypeNullsAndEmptyValuesExactly) {
    const Recordset original = everyType();
    const Recordset back = Recordset::decode(original.encode());
    expectSame(original, back);
    EXPECT_EQ(back.cell(0, 8).type(), VarType::Single);
    EXPECT_EQ(back.cell(1, 0).type(), VarType::Null);
    EXPECT_EQ(back.cell(2, 22).type(), VarType::Text);
    EXPECT_EQ(back.encode(), original.encode());
}

TEST(RecordsetCodec, DecodesWhatEarlierClientsEncodeAndEncodesItByteForByte) {
    const Recordset decoded = Recordset::decode(kEarlierEncoding);
    ASSERT_EQ(decoded.recordCount(), 3u);
    ASSERT_EQ(decoded.fieldCount(), 29u);
    EXPECT_EQ(decoded.cell(0, 4), Variant(INT32_MIN));
    EXPECT_EQ(decoded.cell(0, 7), Variant(UINT64_MAX));
    EXPECT_EQ(decoded.cell(0, 11).decimal().toString(), "-79228162514264337593543950335");
    EXPECT_EQ(decoded.cell(0, 21), Variant("中文"));
    EXPECT_EQ(decoded.cell(0, 23), Variant("a text longer than fifteen bytes"));
    EXPECT_EQ(decoded.cell(0, 26), Variant(ByteArray{0, 1, 2, 255}));
    EXPECT_TRUE(decoded.cell(1, 0).isNull());
    EXPECT_EQ(decoded.cell(2, 22), Variant(""));
    EXPECT_EQ(decoded.encode(), kEarlierEncoding);
    // Built row by row from the decoded values, the set encodes to the same bytes.
    Recordset rebuilt(decoded.fields());
    for (std::size_t row = 0; row < decoded.recordCount(); ++row) {
        std::vector<Variant> values;
        for (std::size_t f = 0; f < decoded.fieldCount(); ++f) values.push_back(decoded.cell(row, f));
        rebuilt.appendRow(values);
    }
    EXPECT_EQ(rebuilt.encode(), kEarlierEncoding);
}

TEST(RecordsetCodec, ADecodedSetReadsChangesAndCopiesAsTheSetItCameFrom) {
    // Enough rows for several blocks and a partial last one, read out of order.
    Recordset original({{"n", AdoType::adInteger, 4}, {"name", AdoType::adVarChar, 40}, {"d", AdoType::adDecimal, 19}});
    for (int i = 0; i < 200; ++i)
        original.appendRow({i, i % 7 == 0 ? Variant::null() : Variant("名称 " + std::to_string(i)),
                            Decimal::fromString(std::to_string(i) + ".5")});
    Recordset decoded = Recordset::decode(original.encode());
    for (std::size_t row : {199u, 0u, 64u, 63u, 128u, 130u})
        for (std::size_t f = 0; f < 3; ++f) EXPECT_EQ(decoded.cell(row, f), original.cell(row, f)) << row << " " << f;
    const Recordset copy = decoded;
    decoded.moveTo(71);
    decoded.setValue("name", Variant("changed"));
    decoded.post();
    original.moveTo(71);
    original.setValue("name", Variant("changed"));
    original.post();
    decoded.moveTo(5);
    decoded.deleteRow();
    original.moveTo(5);
    original.deleteRow();
    expectSame(original, decoded);
    EXPECT_EQ(decoded.encode(), original.encode());
    EXPECT_EQ(copy.recordCount(), 200u);
    EXPECT_EQ(copy.cell(71, 1), Variant("名称 71"));
    EXPECT_EQ(copy.cell(5, 0), Variant(5));
}

TEST(RecordsetCodec, RoundTripsEmptyAndClosedSets) {
    const Recordset noRows({{"a", AdoType::adVarChar, 5}});
    expectSame(noRows, Recordset::decode(noRows.encode()));
    const Recordset closed;
    expectSame(closed, Recordset::decode(closed.encode()));
    EXPECT_FALSE(Recordset::decode(closed.encode()).isOpen());
}

TEST(RecordsetCodec, RefusesToEncodeWhatItsFormCannotCarry) {
    // A field name's length travels in 16 bits: the longest goes through, one byte more is refused
    // rather than cut (which would give bytes that no longer decode).
    const Recordset longest({{std::string(65535, 'x'), AdoType::adInteger, 4}});
    EXPECT_EQ(Recordset::decode(longest.encode()).fields()[0].name.size(), 65535u);
    const Recordset tooLong({{std::string(65536, 'x'), AdoType::adInteger, 4}});
    try {
        (void)tooLong.encode();
        ADD_FAILURE() << "a 65,536-byte field name was encoded";
    } catch (const RecordsetError& e) {
        EXPECT_NE(std::string(e.what()).find("（65536）超过了传输格式允许的 65535"), std::string::npos)
            << e.what();
    }
    std::string chinese;
    for (int i = 0; i < 21846; ++i) chinese += "字";  // 65,538 bytes in 21,846 characters
    EXPECT_THROW((void)Recordset({{chinese, AdoType::adInteger, 4}}).encode(), RecordsetError);
}

TEST(RecordsetCodec, EveryTruncationIsRefused) {
    Recordset rs({{"name", AdoType::adVarChar, 20}, {"n", AdoType::adInteger, 4}, {"d", AdoType::adDecimal, 19}});
    rs.appendRow({"信息", 7, Decimal::fromString("1.25")});
    rs.appendRow({Variant::null(), Variant::null(), Variant::null()});
    const std::string bytes = rs.encode();
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_THROW(Recordset::decode(std::string_view(bytes).substr(0, size)), RecordsetError) << size;
}

namespace {

// A small encoded set spoilt in every way the decoder tells apart, with what its message says;
// corruptCases fills the table (returning nothing, so that its layout check may stop the test).
struct CorruptCase {
    const char* what;
    std::string bytes;
    const char* expected;
};

void corruptCases(std::vector<CorruptCase>& cases) {
    Recordset rs({{"name", AdoType::adVarChar, 20}, {"flag", AdoType::adBoolean, 2}, {"d", AdoType::adDecimal, 19}});
    rs.appendRow({"ab", true, Decimal::fromString("1")});
    const std::string good = rs.encode();
    // Offsets in the encoding above: header 0-8, field headers 9-44, row count 45, then the row:
    // marker 49, text length 50, text 54, marker 56, boolean 57, marker 58, decimal 59-72 (scale at 71).
    ASSERT_EQ(good.size(), 73u);
    const std::size_t fieldCount = 5, firstNameSize = 9, firstType = 15, rowCount = 45, firstMarker = 49,
                      textSize = 50, textData = 54, boolValue = 57, decimalScale = 71;

    const auto corrupt = [&](const char* what, auto change, const char* expected) {
        std::string bytes = good;
        change(bytes);
        cases.push_back({what, bytes, expected});
    };
    corrupt("empty input", [](std::string& b) { b.clear(); }, "truncated");
    corrupt("wrong magic", [](std::string& b) { b[0] = 'X'; }, "not an encoded record set");
    corrupt("unknown flags", [](std::string& b) { b[4] = 7; }, "unknown flags");
    corrupt("field count beyond the data", [&](std::string& b) { poke<std::uint32_t>(b, fieldCount, 0xFFFFFFFF); },
            "more fields than the data can hold");
    corrupt("name longer than the data", [&](std::string& b) { poke<std::uint16_t>(b, firstNameSize, 0xFFFF); },
            "truncated");
    corrupt("unknown field type", [&](std::string& b) { poke<std::uint16_t>(b, firstType, 999); },
            "unknown field type 999");
    corrupt("row count beyond the data", [&](std::string& b) { poke<std::uint32_t>(b, rowCount, 0x7FFFFFFF); },
            "more rows than the data can hold");
    corrupt("text length beyond the data", [&](std::string& b) { poke<std::uint32_t>(b, textSize, 0xFFFFFFF0); },
            "truncated");
    corrupt("text that is no UTF-8", [&](std::string& b) { b[textData] = '\xC3'; }, "not valid UTF-8");
    corrupt("boolean of 2", [&](std::string& b) { b[boolValue] = 2; }, "boolean");
    corrupt("decimal scale 29", [&](std::string& b) { b[decimalScale] = 29; }, "scale");
    corrupt("bad value marker", [&](std::string& b) { b[firstMarker] = 9; }, "invalid value marker");
    corrupt("trailing bytes", [](std::string& b) { b += "xyz"; }, "3 bytes after the end");
}

}  // namespace

TEST(RecordsetCodec, CorruptInputsGiveClearErrors) {
    std::vector<CorruptCase> cases;
    corruptCases(cases);
    for (const CorruptCase& c : cases) {
        try {
            Recordset::decode(c.bytes);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const RecordsetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

namespace {

// What decoding `bytes` ends in: "" when it is accepted, else the message.
template <typename Bytes>
std::string decodeOutcome(Bytes&& bytes) {
    try {
        Recordset::decode(std::forward<Bytes>(bytes));
        return "";
    } catch (const RecordsetError& e) {
        return e.what();
    }
}

}  // namespace

// A field of several kinds (as SQLite answers a column holding a blob among texts and numbers)
// carries each value in its own kind; a value's type the form does not know, or another field of
// several kinds, is refused where it stands.
TEST(RecordsetCodec, AFieldOfSeveralKindsCarriesEachValueInItsOwn) {
    Recordset mixed({{"id", AdoType::adInteger, 4}, {"any", AdoType::adVariant, 0}});
    const std::vector<Variant> values = {Variant("单位"),           Variant(ByteArray{0xe5, 0x8d, 0x95}),
                                         Variant(std::int64_t{99999999999}), Variant(1.5),
                                         Variant::null(),           Variant(true),
                                         Variant(Currency{12345}),  Variant(std::int32_t{7})};
    for (std::size_t i = 0; i < values.size(); ++i) mixed.appendRow({Variant(static_cast<std::int32_t>(i)), values[i]});
    const Recordset back = Recordset::decode(mixed.encode());
    expectSame(mixed, back);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(back.cell(i, 1).type(), values[i].type()) << i;
    EXPECT_THROW(mixed.appendRow({Variant(9), Variant(std::make_shared<Recordset>())}), RecordsetError);

    // The value's type sits after the marker of the first row's second field.
    Recordset one({{"any", AdoType::adVariant, 0}});
    one.appendRow({Variant(std::int32_t{5})});
    const std::string bytes = one.encode();
    const std::size_t typeAt = bytes.size() - 4 - 2;
    for (const std::uint16_t bad : {std::uint16_t{0}, std::uint16_t{12}, std::uint16_t{999}}) {
        std::string corrupt = bytes;
        poke(corrupt, typeAt, bad);
        EXPECT_NE(decodeOutcome(corrupt).find("unknown value type " + std::to_string(bad)), std::string::npos) << bad;
    }
    EXPECT_NE(decodeOutcome(bytes.substr(0, typeAt + 1)).find("truncated in a value's type"), std::string::npos);
}

TEST(RecordsetCodec, ADecodeThatTakesItsBytesOverAgreesWithOneThatCopies) {
    Recordset blocks({{"n", AdoType::adInteger, 4}, {"name", AdoType::adVarChar, 40}, {"b", AdoType::adBoolean, 2}});
    for (int i = 0; i < 200; ++i)
        blocks.appendRow({i, i % 7 == 0 ? Variant::null() : Variant("名称 " + std::to_string(i)), i % 2 == 0});
    for (const Recordset& original : {everyType(), blocks}) {
        const std::string bytes = original.encode();
        std::string received = bytes;
        auto taken = std::make_unique<Recordset>(Recordset::decode(std::move(received)));
        const Recordset copy = *taken;
        taken.reset();  // the set that took the bytes over is gone; its copy shares them
        expectSame(original, copy);
        EXPECT_EQ(copy.encode(), bytes);
    }

    // The same refusals with the same messages, offsets included; a text within the last bytes
    // of the set is checked as well as one further in.
    std::vector<CorruptCase> cases;
    corruptCases(cases);
    const std::string bytes = blocks.encode();
    for (std::size_t size = 0; size < bytes.size(); ++size)
        cases.push_back({"truncated", bytes.substr(0, size), "Invalid record set data at byte"});
    std::string lastTextSpoilt = bytes;
    lastTextSpoilt[bytes.size() - 3] = '\xFF';  // inside the last row's name, before its boolean
    cases.push_back({"last text", lastTextSpoilt, "not valid UTF-8"});
    for (const CorruptCase& c : cases) {
        const std::string copied = decodeOutcome(std::string_view(c.bytes));
        EXPECT_NE(copied.find(c.expected), std::string::npos) << c.what << ": " << copied;
        EXPECT_EQ(decodeOutcome(std::string(c.bytes)), copied) << c.what;
    }

    // A budget refuses exactly as before: what the copying decode needs is enough, a byte less is not.
    SharedDecodeBound bound(std::size_t{1} << 30);
    DecodeBudget measure(bound.limit(), &bound);
    (void)Recordset::decode(std::string_view(bytes), measure);
    const std::size_t needed = bound.used();
    DecodeBudget enough(needed), tooLittle(needed - 1);
    EXPECT_EQ(Recordset::decode(std::string(bytes), enough).encode(), bytes);
    EXPECT_THROW((void)Recordset::decode(std::string(bytes), tooLittle), DecodeLimitError);
}

TEST(RecordsetCodec, ATextIsRefusedExactlyWhenItIsNoUtf8) {
    // Texts of every length around the check's 32-byte blocks, built mostly from the pieces of
    // UTF-8, so that both valid texts and every kind of fault occur; the byte-wise check is the
    // reference.
    std::mt19937 random(7);
    int refused = 0, accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::size_t size = random() % 100;
        const std::string text = samples::utf8ishText(random, size);
        Recordset rs({{"t", AdoType::adLongVarChar, kLongFieldSize}, {"n", AdoType::adInteger, 4}});
        rs.appendRow({std::string(size, 'x'), 1});
        std::string bytes = rs.encode();
        const std::size_t at = bytes.size() - 5 - size;  // the text, then the integer's marker and value
        bytes.replace(at, size, text);
        const bool valid = codepage::isValidUtf8(text);
        try {
            const Recordset back = Recordset::decode(bytes);
            EXPECT_TRUE(valid) << "accepted " << ::testing::PrintToString(text);
            EXPECT_EQ(back.cell(0, 0).text(), text);
            ++accepted;
        } catch (const RecordsetError& e) {
            EXPECT_FALSE(valid) << "refused " << ::testing::PrintToString(text);
            EXPECT_NE(std::string(e.what()).find("not valid UTF-8"), std::string::npos) << e.what();
            ++refused;
        }
    }
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
}

TEST(RecordsetCodec, AmongManyRowsTheFirstFaultIsTheOneNamed) {
    // Rows of several texts between other cells, most far from the end of the set, where the
    // texts are checked together; some texts spoilt, sometimes a boolean too. The set is refused
    // exactly when a text is no UTF-8 or the boolean is spoilt, naming the first such cell.
    std::mt19937 random(5);
    int refused = 0, accepted = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Recordset rs({{"a", AdoType::adVarChar, 0}, {"n", AdoType::adInteger, 4}, {"b", AdoType::adVarWChar, 0},
                      {"flag", AdoType::adBoolean, 2}, {"c", AdoType::adLongVarChar, kLongFieldSize}});
        std::vector<std::vector<std::string>> texts;
        const auto whole = [&random](std::size_t size) {
            std::string text = samples::utf8ishText(random, size, 0);
            while (!codepage::isValidUtf8(text)) text.pop_back();  // a character cut at the end
            return text;
        };
        for (int row = 0; row < 60; ++row) {
            texts.push_back({whole(random() % 24), whole(random() % 40), whole(random() % 70)});
            rs.appendRow({std::string(texts.back()[0].size(), 'x'), row, std::string(texts.back()[1].size(), 'x'), true,
                          std::string(texts.back()[2].size(), 'x')});
        }
        std::string bytes = rs.encode();
        // Where each cell lies: a text is a marker, a length and its bytes; the integer 5 bytes,
        // the boolean 2.
        std::size_t at = bytes.size();
        for (const auto& row : texts) at -= 5 + row[0].size() + 5 + 5 + row[1].size() + 2 + 5 + row[2].size();
        std::size_t firstFault = 0;
        const std::size_t spoilt = random() % 4;
        for (std::size_t row = 0; row < texts.size(); ++row) {
            for (std::size_t t = 0; t < 3; ++t) {
                std::string& text = texts[row][t];
                if (!text.empty() && random() % 200 < spoilt)
                    text[random() % text.size()] = static_cast<char>(0x80 + random() % 0x80);
                at += 5;
                bytes.replace(at, text.size(), text);
                at += text.size();
                if (!firstFault && !codepage::isValidUtf8(text)) firstFault = at;
                if (t == 0) at += 5;
                if (t == 1) {
                    if (random() % 1000 < spoilt) bytes[at + 1] = 2;
                    if (!firstFault && bytes[at + 1] == 2) firstFault = at + 2;
                    at += 2;
                }
            }
        }
        ASSERT_EQ(at, bytes.size());
        const std::string outcome = decodeOutcome(std::string_view(bytes));
        if (!firstFault) {
            EXPECT_EQ(outcome, "");
            ++accepted;
            continue;
        }
        EXPECT_EQ(outcome.substr(0, outcome.find(':')), "Invalid record set data at byte " + std::to_string(firstFault));
        EXPECT_EQ(decodeOutcome(std::string(bytes)), outcome);
        ++refused;
    }
    EXPECT_GT(accepted, 30);
    EXPECT_GT(refused, 30);
}

TEST(RecordsetCodec, RandomGarbageNeverCrashes) {
    std::mt19937 random(42);
    const std::string good = everyType().encode();
    for (int i = 0; i < 2000; ++i) {
        std::string bytes = good.substr(0, random() % 4000);
        for (int flips = 0; flips < 4 && !bytes.empty(); ++flips)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        try {
            Recordset::decode(bytes);
        } catch (const RecordsetError&) {
        }
    }
}
