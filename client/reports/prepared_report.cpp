#include "client/reports/prepared_report.h"

const PreparedPage& PreparedReport::page(std::size_t index) {
    PreparedPage& page = pages.at(index);
    if (page.written || !writer) return page;
    writer->write(index, page, heldBytes, heldElsewhere ? heldElsewhere() : 0);
    page.written = true;
    heldBytes += page.heldBytes;
    return page;
}

void PreparedReport::forgetPage(std::size_t index) {
    PreparedPage& page = pages.at(index);
    if (!page.written || !writer) return;
    heldBytes -= page.heldBytes;
    page.heldBytes = 0;
    page.objects = {};
    page.written = false;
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
