#pragma once

#include <string>
#include <vector>

#include <QString>

#include "client/controls/date_text.h"

// Texts a date or time entry reads by its one reader whichever way they come (typed, committed by
// an input method, pasted, dropped) and however it is left (Tab, or Enter, which fills today's date
// only into an entry left empty): the value after leaving the entry and what the operator is told,
// today being 2005-03-15.
struct DateReadingCase {
    const char* behaviour;
    TDateTimeKind kind;
    QString text;
    QString value;  // after leaving; empty: none
    std::vector<std::string> told;
};

inline std::vector<DateReadingCase> dateReadingCases() {
    const std::string invalid = "输入的时间/日期无效";
    const QString ideographic(QChar(0x3000));
    return {
        {"a blank within the minutes", dtkTime, "12:3 0", "", {invalid}},
        {"hours and minutes in Chinese", dtkTime, "12时30分", "12:30:00", {}},
        {"hours and minutes as digits alone", dtkTime, "1230", "12:30:00", {}},
        {"ideographic blanks between a date's parts", dtkDate, "1980" + ideographic + "05" + ideographic + "06",
         "1980-05-06", {}},
        {"tabs between a date's parts", dtkDate, "1980\t05\t06", "1980-05-06", {}},
        {"a month of zeros", dtkDate, "2026-00-15", "", {invalid}},
        {"a day of zeros", dtkDate, "2026-05-00", "", {invalid}},
        {"a year of zeros", dtkDate, "0000-05-05", "", {invalid}},
        {"eight zeros", dtkDate, "00000000", "", {invalid}},
        {"a date in Chinese numerals", dtkDate, QStringLiteral("二〇二六年一月二日"), "", {invalid}},
        {"the year alone, completed in view", dtkDate, "0001", "0001-03-15",
         {"输入的日期 0001 不完整，已用今天的日期补全为 0001-03-15"}},
        {"the 30th of February", dtkDate, "2006-02-30", "2006-02-28", {"输入的日期 2006-02-30 不存在，已改为 2006-02-28"}},
    };
}
