#pragma once

// Report templates too big to be sensible, written as the template file holds them.
#include <string>

#include "client/reports/rept_format.h"

namespace bench {

// A report title band, empty.
inline TOvSecView titleBand() {
    TOvSecView band;
    band.Name = QStringLiteral("Title");
    band.Type = stReportTitle;
    band.Height = 20;
    return band;
}

// A template of about `megabytes` MB: pages of one band of a thousand short memos each, the pages
// copied from one written page (the page block is the bytes between the printer's name and the
// dictionary mark).
inline std::string hugeTemplate(int megabytes) {
    ReportDocument document;
    document.Pages.emplace_back();
    TOvSecView band = titleBand();
    for (int m = 0; m < 1000; ++m) {
        TOvMemoView memo;
        memo.Name = QStringLiteral("M%1").arg(m);
        memo.Left = m % 7 * 100;
        memo.Width = 100;
        memo.Height = 20;
        memo.Memo = QStringLiteral("第%1项").arg(m);
        band.Views.push_back(memo);
    }
    document.Pages.front().Bands.push_back(std::move(band));
    const std::string one = writeRept(document, {}, orvex::DateTime{45000});
    // Version, page block version, the empty printer name (u16 0, u8 0): 5 bytes; after the page: the
    // dictionary (254, u16 0, 252), an empty section table, seven empty texts, an empty password,
    // the mark, the flag and two dates.
    const std::size_t head = 5, tail = 4 + 1 + 7 * 2 + 2 + 1 + 1 + 16;
    const std::string page = one.substr(head, one.size() - head - tail);
    std::string bytes = one.substr(0, head);
    while (bytes.size() < static_cast<std::size_t>(megabytes) << 20) bytes += page;
    bytes += one.substr(one.size() - tail);
    return bytes;
}

}  // namespace bench
