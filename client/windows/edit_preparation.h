#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/windows/declared_edits.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QObject;
class QWidget;

// How the edits of the add/edit and query dialogs are made ready from the server, edit by edit:
// the lists they offer and the value a caller fixes. Main thread only; a failed server call has
// been shown once and leaves the list empty.

// A dictionary's list as its edits offer it: whether the user may add values to it (open), and its
// values, the most used first, without surrounding blanks. read is false when the values could not
// be read (the failure shown once); open is then as the server said, false when it could not say.
struct DictionaryList {
    bool open = false;
    bool read = false;
    std::vector<std::string> values;
};
DictionaryList ReadDictionaryList(const orvex::Variant& GlobalParamstr, const std::string& dictionary);

// A dictionary edit (Memory): whether it takes values outside its list, and its list, the most
// used value first. A glossary edit: its new-word button shown and its pick list, the glossary's
// words with their state. Then, for every kind, a value the bag fixes for its column is shown
// and the edit disabled.
void PrepareDeclaredEdit(DeclaredEdit& edit, const orvex::Variant& GlobalParamstr, const TOvParameters& fixed);

// Each edit whose column the bag holds shows the bag's value and is disabled.
void FixDeclaredEdits(std::vector<DeclaredEdit>& edits, const TOvParameters& fixed);

// The new-word button of a glossary edit opens the glossary window for the edit's glossary
// (PickGlossaryItem, owned by owner); when it closes the edit is prepared again, so the words
// added there are in its pick list, and the word added last, if any, becomes its value (without
// one, the edit keeps the value it had).
void ConnectNewGlossaryWord(const DeclaredEdit& edit, QWidget* owner, const orvex::Variant& GlobalParamstr,
                            const TOvParameters& fixed);

// Each dictionary edit: whether new values may be typed and its list from the server (a failed
// read leaves it empty).
void PrepareDictionaryEdits(std::vector<DeclaredEdit>& edits, const orvex::Variant& GlobalParamstr);
// Entering a dictionary edit while it holds no text suggests the dictionary's most used value
// (GetLastDataDicValue), read through the GlobalParamstr global gives at that time: shown
// selected, so typing replaces it, and no value of the field until the user takes it
// (TOvMemoryEdit::ShowSuggestion); the watching object belongs to owner.
void PrefillDictionaryEditsOnEntry(QObject* owner, const std::vector<DeclaredEdit>& edits,
                                   std::function<orvex::Variant()> global);
