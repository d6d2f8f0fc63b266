#include "client/windows/edit_preparation.h"

#include <utility>
#include <vector>

#include <QEvent>
#include <QFocusEvent>
#include <QObject>

#include <QString>
#include <QWidget>

#include "client/calls/ufo_datadic.h"
#include "client/controls/ovcombobox.h"
#include "client/controls/ovglossaryedit.h"
#include "client/forms/application.h"
#include "client/forms/ufo_glossary.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

// Watches the dictionary edits of a dialog: entering one empty suggests the dictionary's most
// used value, which stays a suggestion (TOvMemoryEdit::ShowSuggestion) until the user takes it.
class DictionaryPrefill : public QObject {
public:
    DictionaryPrefill(QObject* owner, std::vector<DeclaredEdit> edits, std::function<Variant()> global)
        : QObject(owner), edits_(std::move(edits)), global_(std::move(global)) {
        for (auto& edit : edits_) edit.control()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the user entering the edit counts: focus given back when the dialog is active again
        // (after a message box, say) is no entry, or a failed call's message would come back each
        // time it is closed.
        if (event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // A failed call is told here and the focus stays where the user put it; it must not
            // run on through the focus change that sent this event.
            orvex::client::Guarded([&] {
                for (auto& edit : edits_) {
                    auto* memory = qobject_cast<TOvMemoryEdit*>(edit.control());
                    // Only a field with no text at all is empty: blanks are the user's, judged
                    // as he left them.
                    if (edit.control() != watched || !memory || !memory->currentText().isEmpty()) continue;
                    Variant last;
                    GetLastDataDicValue(global_(), edit.declaration().dictionary, last);
                    if (!last.isEmpty() && !last.isNull()) memory->ShowSuggestion(QString::fromStdString(last.toText()));
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<DeclaredEdit> edits_;
    std::function<Variant()> global_;
};

// The text of a row's field, without surrounding blanks; "" when the rows have no such field.
std::string trimmedCell(const orvex::Recordset& rows, std::size_t row, const char* field) {
    const int index = rows.fieldIndex(field);
    return index < 0 ? std::string() : utl_public::VarToTrimmedText(rows.cell(row, index).toText());
}

void prepareDictionary(DeclaredEdit& edit, const Variant& global) {
    const DictionaryList list = ReadDictionaryList(global, edit.declaration().dictionary);
    edit.setCanNew(list.open);
    edit.setChoices(list.values);
}

void prepareGlossary(DeclaredEdit& edit, const Variant& global) {
    auto* glossary = qobject_cast<TOvCustomGlossaryEdit*>(edit.control());
    if (!glossary) return;
    glossary->set_NewButtonVisible(true);
    glossary->ClearItems();
    Variant items;
    if (!GetGlossaryItems(global, edit.declaration().dictionary, items) || !items.isRecordset()) return;
    for (std::size_t row = 0; row < items.recordset()->recordCount(); ++row)
        glossary->AddItem(QString::fromStdString(trimmedCell(*items.recordset(), row, "name")),
                          QString::fromStdString(trimmedCell(*items.recordset(), row, "selected")));
}

}  // namespace

DictionaryList ReadDictionaryList(const Variant& GlobalParamstr, const std::string& dictionary) {
    DictionaryList list;
    list.open = DataDicCanNew(GlobalParamstr, dictionary);
    Variant items;
    if (!GetDataDicItems(GlobalParamstr, dictionary, items) || !items.isRecordset()) return list;
    for (std::size_t row = 0; row < items.recordset()->recordCount(); ++row)
        list.values.push_back(trimmedCell(*items.recordset(), row, "name"));
    list.read = true;
    return list;
}

void PrepareDeclaredEdit(DeclaredEdit& edit, const Variant& GlobalParamstr, const TOvParameters& fixed) {
    if (edit.declaration().kind == EditKind::Memory) prepareDictionary(edit, GlobalParamstr);
    if (edit.declaration().kind == EditKind::Glossary) prepareGlossary(edit, GlobalParamstr);
    std::vector<DeclaredEdit> one{edit};
    FixDeclaredEdits(one, fixed);
}

void FixDeclaredEdits(std::vector<DeclaredEdit>& edits, const TOvParameters& fixed) {
    for (auto& edit : edits)
        if (BagHasKey(fixed, edit.declaration().column)) {
            edit.setValue(fixed.GetParam(edit.declaration().column));
            edit.setEnabled(false);
        }
}

void ConnectNewGlossaryWord(const DeclaredEdit& edit, QWidget* owner, const Variant& GlobalParamstr,
                            const TOvParameters& fixed) {
    auto* glossary = qobject_cast<TOvCustomGlossaryEdit*>(edit.control());
    if (!glossary) return;
    const EditDeclaration declaration = edit.declaration();
    glossary->_OnNewItemsEvent = [glossary, declaration, owner, GlobalParamstr, fixed](QObject*) {
        orvex::client::Guarded([&] {
            std::string word;
            PickGlossaryItem(owner, GlobalParamstr, declaration.label + "维护", declaration.dictionary, word);
            DeclaredEdit again(declaration, glossary);
            // Reloading the pick list resets the edit's words; without a new word they stay as
            // they were.
            const Variant before = again.value();
            PrepareDeclaredEdit(again, GlobalParamstr, fixed);
            again.setValue(word.empty() ? before : Variant(word));
        });
    };
}

void PrepareDictionaryEdits(std::vector<DeclaredEdit>& edits, const Variant& GlobalParamstr) {
    const TOvParameters none;
    for (auto& edit : edits)
        if (edit.declaration().kind == EditKind::Memory) PrepareDeclaredEdit(edit, GlobalParamstr, none);
}

void PrefillDictionaryEditsOnEntry(QObject* owner, const std::vector<DeclaredEdit>& edits,
                                   std::function<Variant()> global) {
    std::vector<DeclaredEdit> dictionaries;
    for (const auto& edit : edits)
        if (edit.declaration().kind == EditKind::Memory) dictionaries.push_back(edit);
    new DictionaryPrefill(owner, std::move(dictionaries), std::move(global));
}
