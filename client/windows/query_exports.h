#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "client/windows/query_dialog.h"
#include "client/windows/window_declaration.h"
#include "platform/export.h"
#include "platform/variant.h"

// A family's exported query function and its version function, declared in a line rather than
// written per window: other programs load them by name, so their names and parameter lists are
// fixed, and what every family's pair does is the same but for the dialog it runs.
//
// In the window's header:   ORVEX_DECLARE_QUERY_EXPORTS(sm_opr_gbf, QueryExport);
// at the end of its source: ORVEX_QUERY_EXPORTS(sm_opr_gbf, QueryExport, DeclaredQuery<operators>{})
//
// The forms of the exported query function, by the parameters other programs pass; each returns
// 1 after OK (Params := the dialog's conditions) and 2 after cancel (Params as it was).
// Caption by value, Params in and out.
using QueryExport = std::remove_pointer_t<QueryDialogFunction>;
// The window's global parameter string, Caption and Defaults (the columns they hold are shown and
// fixed) by value, Params in and out.
using ServerQueryExport = std::remove_pointer_t<ServerQueryDialogFunction>;
// The window's global parameter string and Caption by value, Params in and out.
using GlobalQueryExport = int(const orvex::Variant& GlobalParamstr, const orvex::Variant& Caption,
                              orvex::Variant& Params);

// What every family's <name>_getversion writes.
inline constexpr const char* QueryExportVersion = "V1.0.0";

// Runs the query dialog made from the declaration that Declare returns (made once): the
// runner of a family whose dialog is its window's declared query fields.
template <WindowDeclaration (*Declare)()>
struct DeclaredQuery {
    int operator()(const orvex::Variant& GlobalParamstr, const orvex::Variant& Caption,
                   const orvex::Variant& Defaults, orvex::Variant& Params) const {
        static const WindowDeclaration declaration = Declare();
        return RunQueryDialog(declaration, GlobalParamstr, Caption, Defaults, Params);
    }
};

// Runs a new dialog of the class Dialog (a TQueryDialog of the family's own drawing), freed
// before it returns.
template <class Dialog>
struct DialogQuery {
    int operator()(const orvex::Variant& GlobalParamstr, const orvex::Variant& Caption,
                   const orvex::Variant& Defaults, orvex::Variant& Params) const {
        auto dialog = std::make_unique<Dialog>();
        return RunQueryDialog(*dialog, GlobalParamstr, Caption, Defaults, Params);
    }
};

// Declares the family's exported query function `name` of the form Form (QueryExport,
// ServerQueryExport or GlobalQueryExport) and `name`_getversion.
#define ORVEX_DECLARE_QUERY_EXPORTS(name, Form) \
    extern "C" ORVEX_EXPORT Form name;          \
    extern "C" ORVEX_EXPORT void name##_getversion(std::string& Version)

// Defines both: `name` with the parameters of Form hands them to run, a callable taking
// (GlobalParamstr, Caption, Defaults, Params), with an empty variant for each the form lacks;
// `name`_getversion writes QueryExportVersion. A definition whose form differs from the header's
// declaration does not compile.
#define ORVEX_QUERY_EXPORTS(name, Form, run)                                              \
    extern "C" int name(ORVEX_QUERY_PARAMETERS_##Form) { return (run)(ORVEX_QUERY_ARGUMENTS_##Form); } \
    extern "C" void name##_getversion(std::string& Version) { Version = QueryExportVersion; }

#define ORVEX_QUERY_PARAMETERS_QueryExport const orvex::Variant &Caption, orvex::Variant &Params
#define ORVEX_QUERY_ARGUMENTS_QueryExport orvex::Variant(), Caption, orvex::Variant(), Params
#define ORVEX_QUERY_PARAMETERS_ServerQueryExport                                                 \
    const orvex::Variant &GlobalParamstr, const orvex::Variant &Caption, const orvex::Variant &Defaults, \
        orvex::Variant &Params
#define ORVEX_QUERY_ARGUMENTS_ServerQueryExport GlobalParamstr, Caption, Defaults, Params
#define ORVEX_QUERY_PARAMETERS_GlobalQueryExport \
    const orvex::Variant &GlobalParamstr, const orvex::Variant &Caption, orvex::Variant &Params
#define ORVEX_QUERY_ARGUMENTS_GlobalQueryExport GlobalParamstr, Caption, orvex::Variant(), Params
