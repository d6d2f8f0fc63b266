/*
 * Builds and runs the query-condition dialog. The constructor makes one edit per declared query
 * field plus the OK and cancel buttons. The RunQueryDialog overloads hand the caption, incoming
 * parameters, global parameter string and defaults to the dialog. They then call InitDialog and
 * show the dialog modally. btn_okClick collects the filled edits into the result bag, and the
 * caller's Params are replaced only when the result is 1.
 */
#include "client/windows/query_dialog.h"

#include <memory>
#include <tuple>

#include <QKeyEvent>
#include <QPushButton>
#include <QString>

#include "client/controls/ovcombobox.h"
#include "client/windows/edit_preparation.h"

using orvex::Variant;

TQueryDialog::TQueryDialog(const WindowDeclaration& declaration, QWidget* owner) : QDialog(owner) {
    setObjectName(QString::fromStdString("frm_" + declaration.table + "_gbf"));
    setWindowTitle(QString::fromStdString(declaration.queryCaption));
    edits_ = makeDeclaredEdits(this, declaration.queryFields);
    std::tie(ok_, cancel_) = makeDialogButtons(this, static_cast<int>(edits_.size()), QStringLiteral("&Y确认"), "btn_ok", QStringLiteral("&C取消"), "btn_cancel");
    connect(ok_, &QPushButton::clicked, this, &TQueryDialog::btn_okClick);
    connect(cancel_, &QPushButton::clicked, this, &TQueryDialog::btn_cancelClick);
}

bool TQueryDialog::InitDialog() {
    // Any close other than OK, Escape included, reads as cancel (2).
    dialogResult_ = 2;
    result_.SetData(incoming_);
    TOvParameters defaults;
    if (defaults_.isRecordset()) defaults.SetData(defaults_);
    // Cleared so that a repeated InitDialog rebuilds exactly one entry per edit, keeping
    // closedLists_ index-aligned with edits_.
    closedLists_.clear();
    for (auto& edit : edits_) {
        // With a global parameter string the edit is prepared from the server together with the
        // defaults; without one, a default simply sets the value and disables the edit.
        if (!global_.isEmpty()) {
            PrepareDeclaredEdit(edit, global_, defaults);
        } else if (BagHasKey(defaults, edit.declaration().column)) {
            edit.setValue(defaults.GetParam(edit.declaration().column));
            edit.setEnabled(false);
        }
        std::optional<QStringList> listed;
        // The list is copied before setCanNew(true) below opens the edit; only a server-prepared
        // memory edit that refuses new values gets one.
        if (auto* memory = qobject_cast<TOvMemoryEdit*>(edit.control()); memory && !global_.isEmpty() && !memory->_CanNew()) {
            listed.emplace();
            for (int item = 0; item < memory->count(); ++item) listed->append(memory->itemText(item));
        }
        closedLists_.push_back(std::move(listed));
        edit.setEmptyAllowed(true);
        // A condition is part of a value as often as a whole one: a closed list offers its
        // values here and refuses no text.
        edit.setCanNew(true);
        edit.hideNewButton();
    }
    return true;
}

void TQueryDialog::btn_okClick() {
    if (!ok_->isEnabled()) return;
    // Commits the text still being typed before it is read.
    ok_->setFocus(Qt::OtherFocusReason);
    // The seed from the incoming string is dropped, so the result holds only the edits filled now,
    // each under its column.
    result_.Clear();
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        Variant value = edits_[i].value();
        // An empty edit adds no key at all.
        if (value.isEmpty()) continue;
        // A value that matches a listed item in another letter case takes the listed spelling:
        // "abc" becomes "ABC" when only "ABC" is listed.
        if (i < closedLists_.size() && closedLists_[i])
            if (const auto spelling = ClosedListSpelling(*closedLists_[i], QString::fromStdString(value.toText())))
                value = Variant(spelling->toStdString());
        result_.SetParam(edits_[i].declaration().column, value);
    }
    dialogResult_ = 1;
    accept();
}

void TQueryDialog::btn_cancelClick() {
    dialogResult_ = 2;
    reject();
}

void TQueryDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape goes through the cancel button, so it takes the same path as a click.
        cancel_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

int RunQueryDialog(const WindowDeclaration& declaration, const Variant& Caption, Variant& Params) {
    return RunQueryDialog(declaration, Variant(), Caption, Variant(), Params);
}

int RunQueryDialog(const WindowDeclaration& declaration, const Variant& Caption, const Variant& Defaults,
                   Variant& Params) {
    return RunQueryDialog(declaration, Variant(), Caption, Defaults, Params);
}

int RunQueryDialog(const WindowDeclaration& declaration, const Variant& GlobalParamstr, const Variant& Caption,
                   const Variant& Defaults, Variant& Params) {
    // The unique_ptr frees the dialog when this overload returns.
    auto dialog = std::make_unique<TQueryDialog>(declaration);
    return RunQueryDialog(*dialog, GlobalParamstr, Caption, Defaults, Params);
}

int RunQueryDialog(TQueryDialog& dialog, const Variant& GlobalParamstr, const Variant& Caption,
                   const Variant& Defaults, Variant& Params) {
    // The caption replaces the one set from the declaration; the setters run before InitDialog,
    // which reads them.
    dialog.setWindowTitle(QString::fromStdString(Caption.toText()));
    dialog.SetParams(Params);
    dialog.SetGlobalParamstr(GlobalParamstr);
    dialog.SetDefaults(Defaults);
    // If InitDialog returns false the dialog is not shown, and the result is whatever InitDialog
    // left.
    if (dialog.InitDialog()) dialog.exec();
    const int result = dialog.DialogResult();
    // Params change only on OK; a cancel leaves the caller's string as it was.
    if (result == 1) Params = dialog.ResultParams().GetData();
    return result;
}
