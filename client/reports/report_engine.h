#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include <QString>

#include "client/reports/prepared_report.h"
#include "client/reports/report_expression.h"
#include "platform/recordset_view.h"

// The banded report engine: lays the template's bands out on pages over their data sets and gives
// the prepared pages. Page header and footer on every page, report title and summary once,
// master/detail/sub-detail data bands with their headers and footers, group headers and footers on
// a condition's change (a group header without a condition holds all the rows as one group), page
// breaks where a band does not fit or asks for a new page. The bands are
// laid out first and the texts computed page by page after, so "TOTALPAGES" is known to every
// page. One engine prepares one report at a time; main thread or any single thread.

// A failure while preparing; the message names the memo.
class ReportError : public std::runtime_error {
public:
    ReportError(const QString& memoName, const QString& message);
    QString memoName;
};

// A layout stopped because its `going` answered false (the operator cancelled it).
class ReportStopped : public std::runtime_error {
public:
    ReportStopped() : std::runtime_error("stopped") {}
};

// The most one preparation holds: its pages, their placed objects and the texts they keep, counted
// as each object is placed. A report of a million records of six short memos holds about 900 MB;
// a template of long texts on a band of many records is refused at the bound, before it exhausts
// the desktop's memory.
inline constexpr std::size_t kMaxPreparedBytes = std::size_t{1} << 30;

// What the report brings to a preparation.
struct ReportEnvironment {
    // The bound of what the preparation holds, in bytes, together with heldElsewhere.
    std::size_t maxPreparedBytes = kMaxPreparedBytes;
    // What prepared reports still open (the previews on the desktop) hold already.
    std::size_t heldElsewhere = 0;
    // The data set of a band by its exact name (sections); none when there is no such section.
    std::function<const orvex::RecordsetView*(const QString& name)> findDataSet;
    // Report variables defined by the macro section: name to value text.
    std::vector<std::pair<QString, QString>> macroVariables;
    QString operatorName, company;
    // Asked first for every name; true when it gave the value.
    std::function<bool(const QString& name, ReportValue& value)> onGetValue;
    // The height a memo needs to show its whole text in its width. Set, a band grows to the tallest
    // text of its memos (no taller than a page holds), the memos that reach its bottom with it;
    // unset, every band keeps its height.
    std::function<double(const TOvMemoView& memo, const QString& text)> memoHeight;
    // Asked as each band is laid out, so that a long layout can turn the event loop and be
    // cancelled: false stops it with ReportStopped. Unset, the layout runs in one piece.
    std::function<bool()> going;
    // Raised for each band output, with the objects it placed (grid mode reads them).
    std::function<void(const TOvSecView& band, const PreparedObject* objects, std::size_t count)> onBandOutput;
};

class ReportEngine {
public:
    // Prepares the document's pages, every one written; throws ReportError. The result shares the
    // document.
    PreparedReport prepare(std::shared_ptr<const ReportDocument> document, const ReportEnvironment& environment);
    // Lays the document's pages out and writes none: PreparedReport::page() writes a page when it
    // is asked for. The report keeps the environment, so the data sets it finds and the functions it
    // calls must stay as they are while the report lives. Throws ReportError.
    PreparedReport layOut(std::shared_ptr<const ReportDocument> document, ReportEnvironment environment);
};
