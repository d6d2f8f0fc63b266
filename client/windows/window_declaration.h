#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/record_filter.h"
#include "platform/variant.h"

// What a maintenance window is, as data: the table it keeps, its texts, the edits of its add/edit
// dialog and of its query dialog, its print items and its help page. A window's own file fills one
// of these and overrides the hooks of TMaintenanceWindow only where it departs from the pattern.

// The control an edit is made of; its objectName prefix follows from it.
enum class EditKind {
    Plain,     // TOvEdit, edt_<column>
    Memory,    // TOvMemoryEdit over a dictionary type's values, prp_<column>
    Date,      // TOvDateTimeEdit of the date kind, dat_<column>
    Integer,   // TOvIntegerEdit, int_<column>
    Money,     // TOvMoneyEdit, an amount in whole cents sent as a currency value, mny_<column>
    Glossary,  // TOvGlossaryEdit, gls_<column>
};

// Where a drawn form puts an edit's control (its label goes beside it); width 0 for an edit its
// dialog stacks with the others.
struct EditPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 24;
};

struct EditDeclaration {
    std::string column;      // the bag key; the grid field is <table>_<column>
    std::string label;       // the caption beside the edit, also used in the required-value warning
    EditKind kind = EditKind::Plain;
    std::string dictionary;  // the dictionary type of a Memory edit, the glossary of a Glossary edit
    bool required = false;
    int maxLength = 0;       // in GBK bytes; 0 for no limit
    EditPlace place;         // on a drawn form; see At

    EditDeclaration Required() const {
        EditDeclaration copy = *this;
        copy.required = true;
        return copy;
    }
    // The edit's place on a drawn form: PlainEdit("name", "案卷题名", 60).At({72, 28, 245}).
    EditDeclaration At(EditPlace where) const {
        EditDeclaration copy = *this;
        copy.place = where;
        return copy;
    }
};

// The edits as a window's file lists them: PlainEdit("code", "登录名称", 12).Required().
inline EditDeclaration PlainEdit(std::string column, std::string label, int maxLength = 0) {
    return {std::move(column), std::move(label), EditKind::Plain, {}, false, maxLength, {}};
}
inline EditDeclaration MemoryEdit(std::string column, std::string label, std::string dictionary, int maxLength = 0) {
    return {std::move(column), std::move(label), EditKind::Memory, std::move(dictionary), false, maxLength, {}};
}
inline EditDeclaration DateEdit(std::string column, std::string label) {
    return {std::move(column), std::move(label), EditKind::Date, {}, false, 0, {}};
}
inline EditDeclaration IntegerEdit(std::string column, std::string label) {
    return {std::move(column), std::move(label), EditKind::Integer, {}, false, 0, {}};
}
// An amount of a money column (numeric(19,4), ColumnKind::Money, a grid column of data type 货币).
inline EditDeclaration MoneyEdit(std::string column, std::string label) {
    return {std::move(column), std::move(label), EditKind::Money, {}, false, 0, {}};
}
inline EditDeclaration GlossaryEdit(std::string column, std::string label, std::string glossary, int maxLength = 0) {
    return {std::move(column), std::move(label), EditKind::Glossary, std::move(glossary), false, maxLength, {}};
}

struct PrintItem {
    std::string item;           // the drop-down item: "一览表", "档案卡"
    std::string title;          // the template "Console\RunTimeData\Report\<title>.rept"
    bool selectedRows = false;  // the grid's multi-selection instead of all its rows
};

// Buttons of the tool bar; a window carries only those it names.
enum WindowButton : unsigned {
    ButtonInsert = 1u << 0,
    ButtonDelete = 1u << 1,
    ButtonUpdate = 1u << 2,
    ButtonUp = 1u << 3,
    ButtonDown = 1u << 4,
    ButtonQuery = 1u << 5,
    ButtonPrint = 1u << 6,
    ButtonExcel = 1u << 7,
    ButtonHelp = 1u << 8,
    ButtonExit = 1u << 9,
    AllRowButtons = ButtonInsert | ButtonDelete | ButtonUpdate | ButtonUp | ButtonDown | ButtonQuery | ButtonHelp |
                    ButtonExit,
};

// The exported query function of a family: a caption (by value) and the condition parameter
// string (in and out); returns 1 after OK, 2 after cancel.
using QueryDialogFunction = int (*)(const orvex::Variant& Caption, orvex::Variant& Params);
// The exported query function of a family whose dialog reads the server: the window's global
// parameter string, the caption and the defaults (the window's call parameters, which fix their
// columns in the dialog) by value, the condition parameter string in and out.
using ServerQueryDialogFunction = int (*)(const orvex::Variant& GlobalParamstr, const orvex::Variant& Caption,
                                          const orvex::Variant& Defaults, orvex::Variant& Params);

// The names of a part's own buttons: the pattern's, or those of a window with several grids
// ("btn_fileadd" adds a file under the current dossier).
struct PartButtonNames {
    std::string insert = "btn_insert";
    std::string update = "btn_update";
    std::string remove = "btn_delete";
    std::string print = "btn_print";
    std::string up = "btn_up";
    std::string down = "btn_down";
    std::string query = "btn_query";
    // Buttons of the window's own that need a selected row of this part ("btn_hb", "btn_outreg").
    std::vector<std::string> rowButtons;
};

struct WindowDeclaration {
    std::string table;          // "sm_opr"
    std::string entityCaption;  // "人员": the add/edit dialog's caption is "增加[人员]"; empty: "增加"
    std::string formCaption;    // the window's own caption before the opener sets the menu's
    std::string dialogCaption;  // the add/edit dialog's designed caption
    unsigned buttons = AllRowButtons;
    std::vector<EditDeclaration> edits;
    std::vector<EditDeclaration> queryFields;
    std::string queryCaption;   // the query dialog's designed caption
    QueryDialogFunction queryFunction = nullptr;
    ServerQueryDialogFunction serverQueryFunction = nullptr;  // used instead of queryFunction when set
    std::vector<PrintItem> printItems;
    std::string importTitle;
    // The column that names the operator who keeps a row ("creator"), for tables each operator
    // keeps his own rows of: every read of the grid asks for the signed-in operator's rows, and
    // every insert, update and imported row names him.
    std::string creatorColumn;

    // Windows that show only part of their table: the column values every row shown has. The
    // grid's extra condition is made of them (" seqtype='单据流水号'"), so a reload never brings
    // in a row of another kind.
    std::vector<std::pair<std::string, std::string>> rowScope;
    // The form's own name when it is not frm_<table>_mtn (a window named after another table
    // than the one its grid shows); it also names the help page.
    std::string form;
    std::string updateCaption = "修改";
    // False for a window whose rows wait for a choice of the operator: showing it loads nothing.
    bool loadsOnShow = true;
    // Whether F1 released in the window opens the help page (the help button always does).
    bool helpKey = true;

    // A part of a window with several grids declares, besides the above, what differs from a
    // plain window's part: its buttons' names, its dialog's fixed captions ("[案卷立卷]"; empty: the
    // button's caption and the bracketed entity caption), the delete loop's question, whether
    // the empty row counts as selected after a delete, the grid's highlight colour (0: the grid's
    // own), and for a detail part the column that holds its master's rid.
    PartButtonNames names;
    std::string insertDialogCaption;
    std::string updateDialogCaption;
    std::string deleteQuestion = "是否真的要删除所选记录?";
    bool noRowAfterDelete = false;
    std::uint32_t highlight = 0;
    std::string masterColumn;

    // "grd_<table>", "Console\RunTimeData\grid\grd_<table>_mtn.txt", "frm_<table>_mtn.htm"
    std::string gridName() const { return "grd_" + table; }
    std::string layoutFile() const { return "Console\\RunTimeData\\grid\\grd_" + table + "_mtn.txt"; }
    std::string formName() const { return form.empty() ? "frm_" + table + "_mtn" : form; }
    std::string helpPage() const { return formName() + ".htm"; }
    // The grid's extra condition made of rowScope, each value an SQL text; "" without a scope.
    std::string rowCondition() const {
        std::string where;
        for (const auto& [column, value] : rowScope)
            where += (where.empty() ? " " : " AND ") + column + "=" + orvex::RecordFilter::quoted(value);
        return where;
    }
    std::string field(const std::string& column) const { return table + "_" + column; }
    bool has(WindowButton button) const { return (buttons & button) != 0; }
};
