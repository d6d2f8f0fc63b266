#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "platform/com/com_object.h"
#include "platform/variant.h"
#include "server/frame/call_frame.h"
#include "tlb/interface_macros.h"

// The machinery of a server library's facade object (TCoTessaly, TCoQuillan): one part per
// interface of its type-library table, each method bound to its transaction function. A facade
// expands its server's interface table (.def) with these macros: in its class,
//     ORVEX_FACADE_PART(I) ... ORVEX_FACADE_METHOD_DECLARATION(params, M) ... ORVEX_FACADE_PART_END(I)
// in findInterface, ORVEX_FACADE_FIND(I) per interface, and in its source file
// ORVEX_FACADE_CHECK_BINDING(I, M, params, binding) and then ORVEX_FACADE_METHOD(Class, I, M,
// params, binding) per method. A method empties its pure
// outputs and the three call results, calls its transaction function, turns any exception into
// result 0 with the message in rststr, and answers S_OK: exceptions never cross an interface.
namespace orvex::server {

// Whether a binding can be called with the parameters of a method's signature void(Args...).
template <typename Binding, typename Signature>
struct BindingTakes;
template <typename Binding, typename... Args>
struct BindingTakes<Binding, void(Args...)> : std::is_invocable_r<int, Binding, Args...> {};

}  // namespace orvex::server

// The binding column of an interface table: the transaction function that carries the method out.
#define ORVEX_BUILT(function) function

#define ORVEX_FACADE_PART(I)                                     \
    class I##Part final : public ::orvex::com::InterfacePart<I> { \
    public:                                                      \
        using InterfacePart::InterfacePart;
#define ORVEX_FACADE_METHOD_DECLARATION(params, M) \
    ::orvex::com::HRESULT M(ORVEX_METHOD_PARAMETERS(params)) override;
#define ORVEX_FACADE_PART_END(I) \
    }                            \
    ;                            \
    I##Part I##_{*this};

#define ORVEX_FACADE_FIND(I) \
    if (riid == I::iid) return static_cast<I*>(&I##_);

// A compile-time check of one binding, expanded on its own so that a mistyped transaction
// function's name is the first error, naming it, and a wrong signature says which method.
#define ORVEX_FACADE_CHECK_BINDING(I, M, params, binding)                                             \
    static_assert(::orvex::server::BindingTakes<decltype((binding)),                                  \
                                                void(ORVEX_PARAMS_EACH(ORVEX_DECL_, params) std::int32_t&, \
                                                     std::string&, ::orvex::Variant&)>::value,        \
                  #I "." #M ": " #binding " does not take the method's parameters");

#define ORVEX_FACADE_METHOD(Class, I, M, params, binding)                                            \
    ::orvex::com::HRESULT Class::I##Part::M(ORVEX_METHOD_PARAMETERS(params)) {                      \
        ORVEX_PARAMS_EACH(ORVEX_CLEAR_, params)                                                      \
        rststr.clear();                                                                              \
        rstrs = ::orvex::Variant();                                                                  \
        result = ::orvex::server::guardCall(                                                         \
            rststr, [&] { return binding(ORVEX_PARAMS_EACH(ORVEX_ARG_, params) rstno, rststr, rstrs); }); \
        return ::orvex::com::S_OK;                                                                   \
    }
