// Compiles the readable source form of a report template into its .rept file:
//   rept_compile <source.rept.txt> <output.rept>
// The output is written to a temporary file and renamed, so a failed build leaves no half file.
#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include "client/reports/rept_format.h"
#include "client/reports/rept_source.h"
#include "platform/formats.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: rept_compile <source.rept.txt> <output.rept>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "rept_compile: cannot read %s\n", argv[1]);
        return 1;
    }
    try {
        const ReptSource source = parseReptSource(QString::fromUtf8(in.readAll()));
        // A fixed change date keeps the compiled file the same from build to build.
        const orvex::DateTime stamp = orvex::formats::encodeDate(2026, 1, 1);
        ReportDocument document = source.document;
        document.Info.Created = stamp;
        const std::string bytes = writeRept(document, source.sectionNames, stamp);
        readRept(bytes);  // what we write must read back
        QSaveFile out(QString::fromLocal8Bit(argv[2]));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
            !out.commit()) {
            std::fprintf(stderr, "rept_compile: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
