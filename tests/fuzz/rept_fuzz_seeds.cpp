// Writes report templates into a folder, as the starting corpus of the template reader's fuzzer:
// every source form given on the command line, compiled.
//   rept_fuzz_seeds FOLDER SOURCE.rept.txt...

#include <fstream>
#include <iostream>
#include <sstream>

#include "client/reports/rept_format.h"
#include "client/reports/rept_source.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: rept_fuzz_seeds FOLDER SOURCE...\n";
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i]);
        std::stringstream text;
        text << in.rdbuf();
        const ReptSource source = parseReptSource(QString::fromStdString(text.str()));
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(i) + ".rept", std::ios::binary)
            << writeRept(source.document, source.sectionNames, {45000.25});
    }
    return 0;
}
