#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include "client/reports/report_document.h"

class QPainter;

// How a memo's text is laid out in its rectangle, the same for the page's layout, the screen, the
// paper and a PDF. Main thread (fonts).

// The font a memo's text is drawn in.
QFont MemoFont(const TOvMemoView& view);

// The height a memo of its width needs to show the whole text: the lines it wraps to (a line a
// paragraph when it does not wrap) within the frame's insets.
double MemoTextHeight(const TOvMemoView& view, const QString& text);

// Draws the text within the memo's rectangle. A text that fits is drawn as the memo aligns it;
// one that does not shows the lines that fit whole, the last of them ending in "…", so a value
// is never printed shorter without a mark.
void DrawMemoText(QPainter& painter, const TOvMemoView& view, const QString& text, const QRectF& memo);
