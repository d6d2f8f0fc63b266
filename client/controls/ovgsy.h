#pragma once

#include <QFrame>

#include "platform/variant.h"

class QListWidget;
class QPushButton;
class TOvCustomDBEdit;

// The glossary pick list: every word of one glossary as a check list, with OK and Cancel; the
// checked words make up the value, a comma-separated text. TPopupGlossary is the form that drops
// down from the glossary edit without taking the focus; the edit forwards its keys. Main thread.
class TGlossary : public QFrame {
    Q_OBJECT
public:
    explicit TGlossary(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Appends a word, checked when the state text is exactly "选中".
    void AddItem(const QString& text, const QString& state);
    void ClearItems();
    // Keeps the value and checks exactly the words its comma text lists (without regard to case).
    virtual void SetValue(const orvex::Variant& value);
    // The checked words in list order joined with ","; the empty text when none is checked.
    virtual orvex::Variant GetValue() const;
    bool GetFlat() const { return flat_; }
    void SetFlat(bool flat);

    QListWidget* CheckList() const { return list_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    orvex::Variant given_;
    QListWidget* list_;
    QPushButton* cancel_;
    QPushButton* ok_;
    bool flat_ = false;
};

class TPopupGlossary : public TGlossary {
    Q_OBJECT
public:
    explicit TPopupGlossary(TOvCustomDBEdit* owner);

    bool OkCaptionIsConfirm() const;
    // Each new value starts a new pick: a cancel of an earlier one no longer counts.
    void SetValue(const orvex::Variant& value) override;
    // Cancelled, the value given last; otherwise the checked words.
    orvex::Variant GetValue() const override;
    bool Cancelled() const { return cancelled_; }
    int GetWidth() const { return width(); }
    // A positive width makes the client width the width less twice the border width.
    void SetWidth(int width);
    // Handles a key as the buttons do: Enter or "o" accepts, Escape or "c" cancels. Returns false
    // when the key means nothing here.
    bool HandleKey(int key, QChar character);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void clickTag(int tag);

    TOvCustomDBEdit* owner_;
    bool cancelled_ = false;
};
