// Writes a few valid encodings into a folder, as the starting corpus of the decoder's fuzzer.

#include <fstream>
#include <iostream>

#include "platform/formats.h"
#include "platform/recordset.h"

using namespace orvex;

int main(int argc, char** argv) {
    // Exactly one argument, the folder, is taken; any other count prints the usage and returns 2
    // without writing anything.
    if (argc != 2) {
        std::cerr << "usage: recordset_fuzz_seeds FOLDER\n";
        return 2;
    }
    // One field of each common kind, including long binary and long text fields sized
    // kLongFieldSize, so the corpus starts with values of all these types.
    Recordset bag({{"ParamName", AdoType::adVarChar, 30},
                   {"ParamString", AdoType::adVarChar, 255},
                   {"ParamInteger", AdoType::adInteger, 4},
                   {"ParamFloat", AdoType::adDouble, 8},
                   {"ParamDateTime", AdoType::adDBDate, 6},
                   {"ParamBoolean", AdoType::adBoolean, 2},
                   {"ParamBlob", AdoType::adLongVarBinary, kLongFieldSize},
                   {"ParamMemo", AdoType::adLongVarChar, kLongFieldSize}});
    // The first row is null after its two texts and the second fills all but one field, so each
    // column but ParamName holds both nulls and values.
    bag.appendRow({"dbconnstr", "Provider=SQLite;Data Source=a.db", Variant::null(), Variant::null(), Variant::null(),
                   Variant::null(), Variant::null(), Variant::null()});
    bag.appendRow({"opr", Variant::null(), 5, 2.5, formats::encodeDate(2026, 12, 13), true, ByteArray{1, 2, 3},
                   "长文本"});
    Recordset numbers({{"i1", AdoType::adTinyInt, 1}, {"u8", AdoType::adUnsignedBigInt, 8},
                       {"cy", AdoType::adCurrency, 8}, {"dec", AdoType::adDecimal, 19},
                       {"r4", AdoType::adSingle, 4}, {"w", AdoType::adVarWChar, 10}});
    numbers.appendRow({std::int8_t{-5}, std::uint64_t{7}, Currency{12345}, Decimal::fromString("-1.5"), 0.5f, "宽"});
    // Null everywhere but the wide text, which is empty, so an empty text and a null both appear.
    numbers.appendRow({Variant::null(), Variant::null(), Variant::null(), Variant::null(), Variant::null(), ""});

    // The default set and a one-field set without rows add the smallest encodings.
    const Recordset seeds[] = {bag, numbers, Recordset(), Recordset({{"a", AdoType::adVarChar, 1}})};
    int n = 0;
    for (const Recordset& seed : seeds) {
        // Named seed0 to seed3 in array order; binary mode writes the encoded bytes unchanged.
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary);
        out << seed.encode();
    }
    return 0;
}
