#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "client/windows/declared_edits.h"
#include "client/windows/window_declaration.h"
#include "platform/recordset.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

// Whether a part's declaration agrees with its grid layout and its table. Every column its
// add/edit dialog's edits and its query fields name must be a field of the grid
// (<table>_<column>): the dialog fills an edit from the selected row's field, and an edit whose
// field the grid lacks would show empty and have an update store that empty value over the row's.
// And it must be a column of the table on the server, whose writes leave out a value under a name
// the table does not have, without a word. A part that does not agree is refused when its window
// opens, with a text naming the window and what is missing, as a bad layout is refused.
// Main thread only (the server is asked through the client's call layer).

// The refusal of a window whose part does not agree; what() is the text for the user.
class DeclarationMismatch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The columns the edits and query fields name, each once, in the order they first appear.
std::vector<EditDeclaration> DeclaredColumns(const std::vector<EditDeclaration>& edits,
                                             const std::vector<EditDeclaration>& queryFields);

// Those of the columns whose grid field <table>_<column> is not among the grid's fields (letter
// case ignored, as the grid finds its fields).
std::vector<EditDeclaration> ColumnsWithoutGridField(const std::string& table,
                                                     const std::vector<EditDeclaration>& columns,
                                                     const std::vector<orvex::FieldDef>& gridFields);

// Those of the columns the table on the server does not have. The server is asked, with the
// global bag's session, by one query that names them all and reads no row; only when that fails,
// by one such query per column, to tell which are missing. A name that is no plain SQL name is
// missing without asking. Throws DeclarationMismatch with MissingTableText when the database does
// not have the table, with a text naming the table and the database's refusal when the table
// cannot be read for another reason (the reader's login or right refused), and with the server's text when the table could not be read although each
// column could; a refusal that ends the user's action (the session
// ended, the database unreachable) is raised as by every call.
std::vector<EditDeclaration> ColumnsMissingFromTable(const orvex::Variant& GlobalParamstr, const std::string& table,
                                                     const std::vector<EditDeclaration>& columns);

// The refusal's text for the window form ("frm_sm_opr_mtn"):
//   窗口 frm_sm_opr_mtn 的声明与布局或表不符，不能打开：
//   布局文件 grd_sm_opr_mtn.txt 中没有列 sm_opr_remark（备注）
//   表 sm_opr 中没有列 nickname（昵称）
// one line per missing column; empty when nothing is missing.
std::string DeclarationMismatchText(const std::string& form, const WindowDeclaration& declaration,
                                    const std::vector<EditDeclaration>& withoutGridField,
                                    const std::vector<EditDeclaration>& missingFromTable);

// The refusal's text when the table itself cannot be read (a database made before the table was
// added), with what to run and the server's reason; on the network edition's server:
//   数据库中没有表 sm_x：数据库由较早的版本建立。请在服务器上运行 orvex-install --database ...
// and for the single-user edition's database, which has no server, setup run again.
std::string MissingTableText(const std::string& table, const std::string& reason, bool singleUser);

// The refusal's text for a window whose grid layout could not be read, with the reader's reason:
//   窗口 frm_sm_opr_mtn 的布局文件 grd_sm_opr_mtn.txt 不能读取，不能打开：<reason>
std::string UnreadLayoutText(const std::string& form, const WindowDeclaration& declaration, const std::string& reason);

// A column of the grid's layout: its field's name in the grid, its title and the SQL it reads
// (<field>, "sm_opr.remark").
struct LayoutColumn {
    std::string name;
    std::string label;
    std::string field;
};

// Those of the layout's columns that read a plain column of the table: "<table>.<column>", or a
// bare "<column>", which the grid's query reads from its table all the same.
std::vector<LayoutColumn> LayoutColumnsOfTable(const std::string& table, const std::vector<LayoutColumn>& layout);

// The check a part makes when its window opens, once its grid's layout is loaded: the dialog's
// edits and the declaration's query fields against the grid's fields and the table on the server,
// and every column of the layout that reads a column of the table against the table, a missing
// one told as
//   布局文件 grd_sm_opr_mtn.txt 中的列 sm_opr_weekday（星期）读取的 sm_opr.weekday 不是表 sm_opr 的列
// Throws DeclarationMismatch with the text above when a column is missing; returns otherwise.
void CheckPartDeclaration(const std::string& form, const WindowDeclaration& declaration,
                          const std::vector<DeclaredEdit>& edits, const std::vector<orvex::FieldDef>& gridFields,
                          const std::vector<LayoutColumn>& layoutColumns, const orvex::Variant& GlobalParamstr);
