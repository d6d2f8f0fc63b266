#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "client/reports/report_document.h"

// The prepared report: pages of placed objects with their computed texts, in pixels at 96 dots per
// inch from the page's top-left corner. Tests read it; the preview, printing and PDF export paint
// it. A value; it keeps the template it was prepared from alive, so `view` stays valid.

struct PreparedObject {
    const TOvMemoView* view = nullptr;  // style: font, frame, colours, alignment
    const TOvSecView* band = nullptr;   // the band that placed it
    QRectF rect;
    QString text;      // as shown: values through the memo's display format
    QString computed;  // values as they are
};

struct PreparedPage {
    QSizeF size;  // pixels
    QSizeF sizeMm;
    bool landscape = false;
    std::vector<PreparedObject> objects;

    // The objects placed by memos of that name, in placing order.
    std::vector<const PreparedObject*> byName(const QString& memoName) const;
    // The first object whose shown text equals the text, or none.
    const PreparedObject* findText(const QString& text) const;
};

struct PreparedReport {
    std::shared_ptr<const ReportDocument> document;
    std::vector<PreparedPage> pages;
    // What the preparation counted towards its bound: the pages, their objects and their texts.
    std::size_t heldBytes = 0;

    bool empty() const { return pages.empty(); }
};
