#include "client/windows/write_back_rule.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/codepage.h"

using orvex::Variant;

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return orvex::codepage::asciiLower(a) == orvex::codepage::asciiLower(b);
}

}  // namespace

void WriteBackRule::Watch(const std::vector<DeclaredEdit>& edits) {
    for (const DeclaredEdit& edit : edits) {
        std::vector<QObject*> controls{edit.control()};
        QLineEdit* line = qobject_cast<QLineEdit*>(edit.control());
        if (auto* combo = qobject_cast<QComboBox*>(edit.control())) line = combo->lineEdit();
        if (line && line != edit.control()) controls.push_back(line);
        for (QObject* control : controls) {
            if (std::any_of(watched_.begin(), watched_.end(), [&](const auto& w) { return w.first == control; }))
                continue;
            watched_.emplace_back(control, edit.declaration().column);
            control->installEventFilter(this);
            connect(control, &QObject::destroyed, this, [this, control] {
                std::erase_if(watched_, [control](const auto& w) { return w.first == control; });
            });
            // textEdited is the line's own word for a change the user made, by whatever route;
            // the program's own settings of the text never raise it.
            if (control == line) connect(line, &QLineEdit::textEdited, this, [this, line] { markWorkedOn(line); });
        }
    }
}

void WriteBackRule::Filled(const std::vector<DeclaredEdit>& edits, std::shared_ptr<orvex::Recordset> rowAsRead) {
    rowAsRead_ = std::move(rowAsRead);
    fields_.clear();
    for (const DeclaredEdit& edit : edits) fields_.push_back({edit.declaration().column, edit.value(), false});
}

void WriteBackRule::Reread(std::vector<DeclaredEdit>& edits, std::shared_ptr<orvex::Recordset> rowAsRead,
                           const std::function<void(DeclaredEdit&)>& fill) {
    // Both rows are read from the same grid: a column's values are of one kind, a null for an empty field.
    const auto cell = [](const std::shared_ptr<orvex::Recordset>& row, const std::string& column) {
        const int field = row && row->recordCount() == 1 ? row->findField(column) : -1;
        return field < 0 ? Variant::null() : row->cell(0, static_cast<std::size_t>(field));
    };
    for (DeclaredEdit& edit : edits) {
        const std::string& column = edit.declaration().column;
        Field* field = fieldOf(column);
        const bool changedHere = field && (field->workedOn || !(edit.value() == field->whenFilled));
        if (changedHere && cell(rowAsRead_, column) == cell(rowAsRead, column)) continue;
        fill(edit);
        if (field) *field = {column, edit.value(), false};
    }
    rowAsRead_ = std::move(rowAsRead);
}

WriteBackRule::Field* WriteBackRule::fieldOf(const std::string& column) {
    for (Field& field : fields_)
        if (sameName(field.column, column)) return &field;
    return nullptr;
}

const WriteBackRule::Field* WriteBackRule::fieldOf(const std::string& column) const {
    return const_cast<WriteBackRule*>(this)->fieldOf(column);
}

void WriteBackRule::markWorkedOn(QObject* control) {
    for (const auto& [watched, column] : watched_)
        if (watched == control)
            if (Field* field = fieldOf(column)) field->workedOn = true;
}

bool WriteBackRule::eventFilter(QObject* watched, QEvent* event) {
    // Delete and Backspace ask for the field empty, even over a value the edit could not show and
    // so shows as nothing: the text does not change, yet the user has said what he wants.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) markWorkedOn(watched);
    }
    return QObject::eventFilter(watched, event);
}

bool WriteBackRule::LeftAlone(const DeclaredEdit& edit) const {
    const Field* filled = fieldOf(edit.declaration().column);
    return filled && !filled->workedOn && edit.value() == filled->whenFilled;
}

void WriteBackRule::Apply(TOvParameters& values, const std::vector<DeclaredEdit>& edits,
                          const TOvParameters& callParams) const {
    const orvex::Recordset* row = rowAsRead_ && rowAsRead_->recordCount() == 1 ? rowAsRead_.get() : nullptr;
    TOvParameters kept;
    for (int i = 0; i < values.ParamCount(); ++i) {
        const std::string name = values.GetParamName(i);
        const auto edit = std::find_if(edits.begin(), edits.end(),
                                       [&](const DeclaredEdit& e) { return sameName(e.declaration().column, name); });
        // Not an edit's column, or one the caller fixes: as the values have it.
        if (edit == edits.end() || BagHasKey(callParams, edit->declaration().column)) {
            kept.SetParam(name, values.GetParamByIndex(i));
            continue;
        }
        const int field = row ? row->findField(edit->declaration().column) : -1;
        // A value the dialog never read is never written over the stored one.
        if (field < 0) continue;
        // A field left alone is not written at all: the column keeps what it holds, in whatever
        // form, and the row as read still guards it against another desk's change.
        if (!LeftAlone(*edit)) kept.SetParam(name, values.GetParamByIndex(i));
    }
    values = kept;
}
