/*
 * Splits converter condition lines of the form "word;value" into a comparison code and a value,
 * copies a column while it keeps its own converters, and adds navigation entries tied to the
 * owning grid.
 */
#include "client/grid/ovcolumn.h"

int TCellConvert::ConditionCode(int i) const {
    const QString& line = Conditions.at(i);
    // Only the first ";" splits: "等于;a;b" gives code 3 and value "a;b".
    const qsizetype semicolon = line.indexOf(';');
    if (semicolon < 0) return 0;
    const QString word = line.left(semicolon);
    if (word.compare(QStringLiteral("大于"), Qt::CaseInsensitive) == 0) return 1;
    if (word.compare(QStringLiteral("小于"), Qt::CaseInsensitive) == 0) return 2;
    if (word.compare(QStringLiteral("等于"), Qt::CaseInsensitive) == 0) return 3;
    return 0;
}

QString TCellConvert::ConditionValue(int i) const {
    const QString& line = Conditions.at(i);
    const qsizetype semicolon = line.indexOf(';');
    return semicolon < 0 ? line : line.mid(semicolon + 1);
}

void TColumnEh::Assign(const TColumnEh& other) {
    // Converters stay with their column: a copy in another grid starts without them.
    TCellColorConverts colors = std::move(ColorConverts);
    TCellDisplayConverts displays = std::move(DisplayConverts);
    *this = other;
    ColorConverts = std::move(colors);
    DisplayConverts = std::move(displays);
}

TOVEvent& TOVDBGEvents::Add() {
    items_.push_back(std::make_unique<TOVEvent>());
    // Each new entry points to the grid given to the constructor.
    items_.back()->Grid = grid_;
    return *items_.back();
}
