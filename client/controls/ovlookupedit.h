#pragma once

#include <functional>

#include "client/controls/ovcustomwincontrol.h"

// The lookup entry: a code entry that hands the typed code to the window on Enter, with two extra
// buttons and keys for searching (Space, "/"). Main thread only.

using TCallByEnterEvent = std::function<void(QObject* sender, const QString& queryCode)>;
using TCallBySpaceEvent = std::function<void(QObject* sender)>;
using TCallByQueryAllEvent = std::function<void(QObject* sender)>;

class TOvCustomDBlookUpEdit : public TOvCustomDBEdit {
    Q_OBJECT
public:
    explicit TOvCustomDBlookUpEdit(QWidget* parent = nullptr);

    // The entry's text, the same as _Prompt.
    QString _QueryCode() const { return _Prompt(); }
    void set_QueryCode(const QString& code) { set_Prompt(code); }
    bool _EnterAttr() const { return enterAttr_; }
    void set_EnterAttr(bool value) { enterAttr_ = value; }
    // The text at entering or at the last Enter.
    const QString& ReferenceText() const { return reference_; }

    TCallByEnterEvent _OnCallByEnter;
    TCallBySpaceEvent _OnCallBySpace;
    TCallByQueryAllEvent _OnCallByQueryAll;

protected:
    void DoEnter() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool enterAttr_ = true;
    QString reference_;
};

class TOvLookUpEdit : public TOvCustomDBlookUpEdit {
    Q_OBJECT
public:
    explicit TOvLookUpEdit(QWidget* parent = nullptr) : TOvCustomDBlookUpEdit(parent) {}
};
