#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "client/windows/declared_edits.h"
#include "platform/recordset.h"
#include "shared/ovparameters.h"

// What an update writes of the row its dialog was filled from: only what the user changed. A
// column the dialog never read from the row is not written; nor is a field the user left alone,
// so the column keeps exactly what it holds, whatever its edit made of it to show it (a date in
// another form, a line break in a one-line edit, trailing blanks, a fraction or a text in a
// number column, a value the edit cannot show at all); a field the user worked on is written as
// its edit gives it, emptied too. A value the program put into an edit (a list's most used value
// offered on entry) counts as a change. The user works on a
// field by editing its text (typing, a paste, a drop, an input-method commit) or by pressing
// Delete or Backspace in it, which asks for it empty even when it already shows nothing.
// One rule per dialog of a part; main thread only; a child of the part.
class WriteBackRule : public QObject {
public:
    explicit WriteBackRule(QObject* parent) : QObject(parent) {}

    // Starts watching the edits for the user's work; each control once, whatever the call count.
    void Watch(const std::vector<DeclaredEdit>& edits);
    // The edits were just filled from rowAsRead (nullptr: emptied, no row read): each gives now
    // what it gave when filled, and none has been worked on.
    void Filled(const std::vector<DeclaredEdit>& edits, std::shared_ptr<orvex::Recordset> rowAsRead);
    // The row was read again after another desk changed it: a field the user left alone, or whose
    // column the other desk changed, takes the new stored value (fill gives it); a field the user
    // worked on whose column is as it was keeps the user's entry, still to be written. rowAsRead
    // is the row read now.
    void Reread(std::vector<DeclaredEdit>& edits, std::shared_ptr<orvex::Recordset> rowAsRead,
                const std::function<void(DeclaredEdit&)>& fill);
    // The row the edits were last filled from; nullptr when none.
    const std::shared_ptr<orvex::Recordset>& RowAsRead() const { return rowAsRead_; }

    // Whether the user left the edit alone since it was filled: not worked on, giving what it gave.
    bool LeftAlone(const DeclaredEdit& edit) const;

    // For an update's values (the edits' values, an emptied edit under its column as ""): takes
    // out each edit's column the row was not read for, and each the user left alone, unless the
    // caller fixes it (callParams).
    void Apply(TOvParameters& values, const std::vector<DeclaredEdit>& edits, const TOvParameters& callParams) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Field {
        std::string column;
        orvex::Variant whenFilled;
        bool workedOn = false;
    };
    Field* fieldOf(const std::string& column);
    const Field* fieldOf(const std::string& column) const;
    void markWorkedOn(QObject* control);

    std::shared_ptr<orvex::Recordset> rowAsRead_;
    std::vector<Field> fields_;
    // The watched controls (an edit, or a combo and its line) and the column each belongs to.
    std::vector<std::pair<QObject*, std::string>> watched_;
};
