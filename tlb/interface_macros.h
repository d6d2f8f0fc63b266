#pragma once

// Expansions of a type library's interface table (a .def file). A method's parameters are listed
// as a parenthesised, comma-separated list of kinds applied to names:
//   IN_VARIANT(x)    a variant input (a bag, in its variant form)
//   IN_INTEGER(x)    a 32-bit integer input
//   IN_TEXT(x)       a text input with the [in] flag
//   TEXT(x)          a text input without a flag
//   OUT_INTEGER(x)   OUT_TEXT(x)   OUT_VARIANT(x)   INOUT_VARIANT(x)
// and every method ends with the four call results rstno, rststr, rstrs and the return value.
// Each use below pastes a prefix to the kind, so one list gives the C++ declaration, the
// argument list, the type-library entry, and the proxy's packing and unpacking.

#include <cstdint>
#include <string>

#include "platform/com/type_library.h"
#include "platform/variant.h"

#define ORVEX_PP_UNPAREN(...) __VA_ARGS__
// ORVEX_PP_EACH(prefix, a, b, ...) pastes the prefix to each element: prefix##a prefix##b ...
// It walks the list by deferred recursion, so a method may have any number of parameters up to
// the 4 * 4 * 4 = 64 rescans of ORVEX_PP_EVAL (one more level multiplies that by four).
#define ORVEX_PP_EMPTY()
#define ORVEX_PP_DEFER(macro) macro ORVEX_PP_EMPTY()
#define ORVEX_PP_EVAL(...) ORVEX_PP_EVAL_3(ORVEX_PP_EVAL_3(ORVEX_PP_EVAL_3(ORVEX_PP_EVAL_3(__VA_ARGS__))))
#define ORVEX_PP_EVAL_3(...) ORVEX_PP_EVAL_2(ORVEX_PP_EVAL_2(ORVEX_PP_EVAL_2(ORVEX_PP_EVAL_2(__VA_ARGS__))))
#define ORVEX_PP_EVAL_2(...) ORVEX_PP_EVAL_1(ORVEX_PP_EVAL_1(ORVEX_PP_EVAL_1(ORVEX_PP_EVAL_1(__VA_ARGS__))))
#define ORVEX_PP_EVAL_1(...) __VA_ARGS__
#define ORVEX_PP_EACH(prefix, ...) __VA_OPT__(ORVEX_PP_EVAL(ORVEX_PP_EACH_STEP(prefix, __VA_ARGS__)))
#define ORVEX_PP_EACH_STEP(prefix, element, ...) \
    prefix##element __VA_OPT__(ORVEX_PP_DEFER(ORVEX_PP_EACH_AGAIN)()(prefix, __VA_ARGS__))
#define ORVEX_PP_EACH_AGAIN() ORVEX_PP_EACH_STEP
#define ORVEX_PARAMS_EACH(prefix, params) ORVEX_PP_EACH(prefix, ORVEX_PP_UNPAREN params)

// The C++ parameter list of a method.
#define ORVEX_DECL_IN_VARIANT(x) const ::orvex::Variant& x,
#define ORVEX_DECL_IN_INTEGER(x) std::int32_t x,
#define ORVEX_DECL_IN_TEXT(x) const std::string& x,
#define ORVEX_DECL_TEXT(x) const std::string& x,
#define ORVEX_DECL_OUT_INTEGER(x) std::int32_t& x,
#define ORVEX_DECL_OUT_TEXT(x) std::string& x,
#define ORVEX_DECL_OUT_VARIANT(x) ::orvex::Variant& x,
#define ORVEX_DECL_INOUT_VARIANT(x) ::orvex::Variant& x,
#define ORVEX_METHOD_PARAMETERS(params)                                                              \
    ORVEX_PARAMS_EACH(ORVEX_DECL_, params) std::int32_t& rstno, std::string& rststr, ::orvex::Variant& rstrs, \
        std::int32_t& result

// The arguments, by name, for a call with the same list.
#define ORVEX_ARG_IN_VARIANT(x) x,
#define ORVEX_ARG_IN_INTEGER(x) x,
#define ORVEX_ARG_IN_TEXT(x) x,
#define ORVEX_ARG_TEXT(x) x,
#define ORVEX_ARG_OUT_INTEGER(x) x,
#define ORVEX_ARG_OUT_TEXT(x) x,
#define ORVEX_ARG_OUT_VARIANT(x) x,
#define ORVEX_ARG_INOUT_VARIANT(x) x,

// The type-library entries of the parameters.
#define ORVEX_PARAM_IN_VARIANT(x) {#x, ::orvex::com::ParamType::Variant, ::orvex::com::PARAMFLAG_NONE},
#define ORVEX_PARAM_IN_INTEGER(x) {#x, ::orvex::com::ParamType::Integer, ::orvex::com::PARAMFLAG_NONE},
#define ORVEX_PARAM_IN_TEXT(x) {#x, ::orvex::com::ParamType::Text, ::orvex::com::PARAMFLAG_FIN},
#define ORVEX_PARAM_TEXT(x) {#x, ::orvex::com::ParamType::Text, ::orvex::com::PARAMFLAG_NONE},
#define ORVEX_PARAM_OUT_INTEGER(x) {#x, ::orvex::com::ParamType::Integer, ::orvex::com::PARAMFLAG_FOUT},
#define ORVEX_PARAM_OUT_TEXT(x) {#x, ::orvex::com::ParamType::Text, ::orvex::com::PARAMFLAG_FOUT},
#define ORVEX_PARAM_OUT_VARIANT(x) {#x, ::orvex::com::ParamType::Variant, ::orvex::com::PARAMFLAG_FOUT},
#define ORVEX_PARAM_INOUT_VARIANT(x) \
    {#x, ::orvex::com::ParamType::Variant, ::orvex::com::PARAMFLAG_FIN | ::orvex::com::PARAMFLAG_FOUT},
#define ORVEX_METHOD_PARAM_INFOS(params)                                                              \
    ORVEX_PARAMS_EACH(ORVEX_PARAM_, params){"rstno", ::orvex::com::ParamType::Integer, ::orvex::com::PARAMFLAG_FOUT}, \
        {"rststr", ::orvex::com::ParamType::Text, ::orvex::com::PARAMFLAG_FOUT},                        \
        {"rstrs", ::orvex::com::ParamType::Variant, ::orvex::com::PARAMFLAG_FOUT}, {                    \
        "result", ::orvex::com::ParamType::Integer, ::orvex::com::PARAMFLAG_FOUT | ::orvex::com::PARAMFLAG_FRETVAL \
    }

// What a proxy sends: inputs and in/out values; integer outputs keep the caller's value, so a
// result the server leaves alone stays as it was; pure text and variant outputs go empty.
#define ORVEX_WIRE_IN_VARIANT(x) x,
#define ORVEX_WIRE_IN_INTEGER(x) ::orvex::Variant(x),
#define ORVEX_WIRE_IN_TEXT(x) ::orvex::Variant(x),
#define ORVEX_WIRE_TEXT(x) ::orvex::Variant(x),
#define ORVEX_WIRE_OUT_INTEGER(x) ::orvex::Variant(x),
#define ORVEX_WIRE_OUT_TEXT(x) ::orvex::Variant(),
#define ORVEX_WIRE_OUT_VARIANT(x) ::orvex::Variant(),
#define ORVEX_WIRE_INOUT_VARIANT(x) x,

// What a proxy takes back from the answered argument list `args`, counting with `n`.
#define ORVEX_BACK_IN_VARIANT(x) ++n;
#define ORVEX_BACK_IN_INTEGER(x) ++n;
#define ORVEX_BACK_IN_TEXT(x) ++n;
#define ORVEX_BACK_TEXT(x) ++n;
#define ORVEX_BACK_OUT_INTEGER(x) x = static_cast<std::int32_t>(args[n++].integer());
#define ORVEX_BACK_OUT_TEXT(x) x = args[n++].text();
#define ORVEX_BACK_OUT_VARIANT(x) x = std::move(args[n++]);
#define ORVEX_BACK_INOUT_VARIANT(x) x = std::move(args[n++]);

// What a server object empties before it calls: pure text and variant outputs.
#define ORVEX_CLEAR_IN_VARIANT(x)
#define ORVEX_CLEAR_IN_INTEGER(x)
#define ORVEX_CLEAR_IN_TEXT(x)
#define ORVEX_CLEAR_TEXT(x)
#define ORVEX_CLEAR_OUT_INTEGER(x)
#define ORVEX_CLEAR_OUT_TEXT(x) x.clear();
#define ORVEX_CLEAR_OUT_VARIANT(x) x = ::orvex::Variant();
#define ORVEX_CLEAR_INOUT_VARIANT(x)
