#pragma once

#include <stdexcept>

#include "client/controls/ovcustomwincontrol.h"

// The general edit of the client's dialogs: the data-aware edit with an input filter that decides
// which typed characters it takes. Main thread only.

// Which typed characters the edit takes.
enum class TFmtType { etAllPrintable, etCharacter, etDigital, etString, etNumeral, etInteger, etChinese, etDigitalnChar };

// Raised when the text of an integer edit does not read as an integer.
class EOvEditError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TOvEdit : public TOvCustomDBEdit {
    Q_OBJECT
public:
    explicit TOvEdit(QWidget* parent = nullptr);

    TFmtType _FmtStr() const { return fmtStr_; }
    // Sets the filter; the text is then left-justified.
    void set_FmtStr(TFmtType type);
    // Returns true when the filter takes the character (Backspace always passes).
    static bool Accepts(TFmtType type, QChar character);
    // A paste passes the filter as typing does.
    bool TakesCharacter(QChar character) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool DoExit() override;

private:
    TFmtType fmtStr_ = TFmtType::etAllPrintable;
};
