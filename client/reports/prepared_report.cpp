#include "client/reports/prepared_report.h"

// The deadline is fixed when this is called, not when the stop is first asked.
std::function<bool()> writingSliceFromNow() {
    return [end = std::chrono::steady_clock::now() + kWritingSlice] { return std::chrono::steady_clock::now() >= end; };
}

const PreparedPage& PreparedReport::page(std::size_t index) {
    // An empty stop never answers true, so the whole page is written before it is returned.
    writePage(index, {});
    return pages.at(index);
}

bool PreparedReport::writePage(std::size_t index, const std::function<bool()>& stop) {
    PreparedPage& page = pages.at(index);
    if (page.written || !writer) return true;
    // What the page holds so far is counted again by the writer.
    heldBytes -= page.heldBytes;
    try {
        // heldBytes excludes this page here, so the writer counts the page's old and new objects
        // once against the bound.
        page.written = writer->write(index, page, heldBytes, heldElsewhere ? heldElsewhere() : 0, stop);
    } catch (...) {
        // This puts back whatever the page counts after the failed write.
        heldBytes += page.heldBytes;
        throw;
    }
    heldBytes += page.heldBytes;
    // The count only matters for a page still being written in slices.
    if (page.written) page.bandsWritten = 0;
    return page.written;
}

void PreparedReport::forgetPage(std::size_t index) {
    PreparedPage& page = pages.at(index);
    // Without a writer a page could never be written again, so its objects stay.
    if (!writer) return;
    heldBytes -= page.heldBytes;
    page.heldBytes = 0;
    page.bandsWritten = 0;
    page.objects = {};
    page.written = false;
}

PreparedPage PreparedReport::pageApart(std::size_t index) const {
    const PreparedPage& own = pages.at(index);
    if (own.written) return own;
    // Only the size and orientation are copied, leaving objects empty and written false so
    // writeApart starts from the page's beginning.
    PreparedPage page;
    page.size = own.size;
    page.sizeMm = own.sizeMm;
    page.landscape = own.landscape;
    page.written = false;
    return page;
}

bool PreparedReport::writeApart(std::size_t index, PreparedPage& page, const std::function<bool()>& stop) {
    if (page.written || !writer) return true;
    // heldBytes is neither lowered nor raised here: the apart page's holdings stay in
    // page.heldBytes only.
    page.written = writer->write(index, page, heldBytes, heldElsewhere ? heldElsewhere() : 0, stop);
    return page.written;
}

std::vector<const PreparedObject*> PreparedPage::byName(const QString& memoName) const {
    std::vector<const PreparedObject*> found;
    for (const PreparedObject& object : objects)
        if (object.view && object.view->Name == memoName) found.push_back(&object);
    return found;
}

const PreparedObject* PreparedPage::findText(const QString& text) const {
    for (const PreparedObject& object : objects)
        if (object.text == text) return &object;
    return nullptr;
}
