/*
 * The constructor adds a search glyph button and an ellipsis glyph button and shows the label
 * after the entry. keyPressEvent takes over plain Enter, Space, Up, Down and "/" and hands every
 * other key to DBEditKeyPress. reference_ holds the text at entering or at the last Enter, so
 * Enter calls out only for a new, non-empty code.
 */
#include "client/controls/ovlookupedit.h"

#include <QKeyEvent>

TOvCustomDBlookUpEdit::TOvCustomDBlookUpEdit(QWidget* parent) : TOvCustomDBEdit(parent) {
    for (int i = 0; i < 2; ++i) {
        TVisibleEditButton* button = _EditButtons()->Add();
        button->set_Width(18);
        button->set_Style(TEditButtonStyle::ebsGlyph);
        button->set_GlyphKind(i == 0 ? TGlyphKind::gkSearch : TGlyphKind::gkEllipsis);
        if (i == 0) button->set_Cursor(Qt::PointingHandCursor);
    }
    _AftLabel()->setWidth(60);
    _AftLabel()->setPercent(true);
    _AftLabel()->setColor(clActiveBorder);
    _AftLabel()->setVisible(true);
}

void TOvCustomDBlookUpEdit::DoEnter() {
    TOvCustomDBEdit::DoEnter();
    reference_ = text();
}

void TOvCustomDBlookUpEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    // The callbacks may delete the entry; the guard is checked after each one before the entry is
    // touched again.
    QPointer<TOvCustomDBlookUpEdit> self(this);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        const QString previous = reference_;
        reference_ = text();
        // Example: entered with "A01", Enter without an edit calls nothing; after typing "A02" it
        // calls the search button's handler and _OnCallByEnter. Navigation follows in both cases.
        if (reference_ != previous && !reference_.isEmpty()) {
            TVisibleEditButton* first = _EditButtons()->Items(0);
            bool handled = false;
            // The first button's handler runs only with _EnterAttr set; its handled result is not
            // used.
            if (enterAttr_ && first->_OnClick) first->_OnClick(first, handled);
            if (self && _OnCallByEnter) _OnCallByEnter(this, reference_);
        }
        if (self) NavigationKeyDown(event);
        event->accept();
        return;
    }
    if (key == Qt::Key_Space && plain) {
        if (_OnCallBySpace) _OnCallBySpace(this);
        if (!self) return;
        // After the callback, Space clears the prompt, the label and the value before moving on.
        set_Prompt(QString());
        _AftLabel()->setText(QString());
        ClearValue();
        NavigationKeyDown(event);
        event->accept();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && plain) {
        NavigationKeyDown(event);
        event->accept();
        return;
    }
    // Slash counts as a query only in an empty entry or when the whole text is selected; otherwise
    // it is typed as usual.
    if (key == Qt::Key_Slash && plain && (text().isEmpty() || selectedText() == text())) {
        if (_OnCallByQueryAll) _OnCallByQueryAll(this);
        if (!self) return;
        set_Prompt(QString());
        event->accept();
        return;
    }
    DBEditKeyPress(event);
}
