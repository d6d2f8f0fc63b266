#pragma once

#include <functional>

#include <QPointer>
#include <QStringList>

#include "client/controls/ovcustomwincontrol.h"

class TPopupGlossary;

// The glossary entry: a comma-separated list of glossary words. Its button drops down the pick
// list; the words checked there are merged into the text; a second button (Insert) asks the window
// for a new glossary word. Main thread only.
class TOvCustomGlossaryEdit : public TOvCustomDBEdit {
    Q_OBJECT
public:
    explicit TOvCustomGlossaryEdit(QWidget* parent = nullptr);

    // Adds a word with its state text (cut to 8 GBK bytes) unless the word list holds it already
    // (compared without surrounding blanks); returns false then. An editable entry then shows the
    // pick list's checked words.
    bool AddItem(const QString& text, const QString& state);
    void ClearItems();
    // Glossary entries are never refused as empty.
    bool CheckNotEmpty() override { return true; }
    const QStringList& Words() const { return words_; }
    QString WordState(int index) const { return states_.value(index); }

    bool _NewButtonVisible() const;
    void set_NewButtonVisible(bool visible);
    bool _NewButtonEnable() const;
    void set_NewButtonEnable(bool enable);
    QString _NewButtonHelpStr() const;
    void set_NewButtonHelpStr(const QString& hint);
    std::function<void(QObject* sender)> _OnNewItemsEvent;

    // The pick list; created on first use.
    TPopupGlossary* PickList();
    bool PickListOpen() const { return open_; }
    void CloseUp(bool accept) override;

protected:
    orvex::Variant ReadValue() override;
    void OpenDropDown() override;
    void CloseDropDown() override;
    void RefreshFromLink() override;
    void ButtonClicked(int index) override;
    void ShowValue(const orvex::Variant& value) override;
    void PostText() override;
    bool DoExit() override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void showGuarded(const QString& text);
    QString merged(const QString& picked) const;

    orvex::Variant value_;
    QStringList words_;
    QStringList states_;
    QPointer<TPopupGlossary> pickList_;
    bool open_ = false;
    bool guarded_ = false;
};

class TOvGlossaryEdit : public TOvCustomGlossaryEdit {
    Q_OBJECT
public:
    explicit TOvGlossaryEdit(QWidget* parent = nullptr) : TOvCustomGlossaryEdit(parent) {}
};
