#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/com/type_library.h"

// Late binding to a C++ interface method: the arguments arrive as variants, are converted to the
// method's parameter types (as the platform coerces them), the method is called, and its outputs
// and return value go back as variants. One invoker is instantiated per method of a type library.
namespace orvex::com {

namespace detail {

// How each parameter type of the interfaces travels as a variant.
template <typename T>
struct ArgSlot;

template <>
struct ArgSlot<const Variant&> {
    using Storage = Variant;
    static constexpr bool output = false;
    static bool load(const Variant& arg, Storage& s) {
        s = arg;
        return true;
    }
};

template <>
struct ArgSlot<Variant&> {
    using Storage = Variant;
    static constexpr bool output = true;
    static bool load(const Variant& arg, Storage& s) {
        s = arg;
        return true;
    }
};

inline bool loadInteger(const Variant& arg, std::int32_t& s) {
    try {
        s = arg.toInt32();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

inline bool loadText(const Variant& arg, std::string& s) {
    if (arg.isText()) {
        s = arg.text();
        return true;
    }
    try {
        s = arg.toText();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <>
struct ArgSlot<std::int32_t> {
    using Storage = std::int32_t;
    static constexpr bool output = false;
    static bool load(const Variant& arg, Storage& s) { return loadInteger(arg, s); }
};

template <>
struct ArgSlot<std::int32_t&> {
    using Storage = std::int32_t;
    static constexpr bool output = true;
    static bool load(const Variant& arg, Storage& s) { return loadInteger(arg, s); }
};

template <>
struct ArgSlot<const std::string&> {
    using Storage = std::string;
    static constexpr bool output = false;
    static bool load(const Variant& arg, Storage& s) { return loadText(arg, s); }
};

template <>
struct ArgSlot<std::string&> {
    using Storage = std::string;
    static constexpr bool output = true;
    static bool load(const Variant& arg, Storage& s) { return loadText(arg, s); }
};

template <typename Method>
struct MethodInvoker;

// The interfaces' methods all end with the return value, an integer output.
template <typename C, typename... P>
struct MethodInvoker<HRESULT (C::*)(P...)> {
    static constexpr std::size_t argumentCount = sizeof...(P) - 1;
    using Storage = std::tuple<typename ArgSlot<P>::Storage...>;
    using Slots = std::tuple<ArgSlot<P>...>;

    template <std::size_t... I>
    static bool loadAll(const std::vector<Variant>& args, Storage& storage, std::index_sequence<I...>) {
        return (std::tuple_element_t<I, Slots>::load(args[I], std::get<I>(storage)) && ...);
    }

    template <std::size_t... I>
    static void storeOutputs(std::vector<Variant>& args, Storage& storage, std::index_sequence<I...>) {
        ((std::tuple_element_t<I, Slots>::output ? void(args[I] = Variant(std::get<I>(storage))) : void()), ...);
    }

    template <HRESULT (C::*M)(P...)>
    static HRESULT invoke(void* self, std::vector<Variant>& args, Variant& result) {
        static_assert(std::is_same_v<std::tuple_element_t<argumentCount, std::tuple<P...>>, std::int32_t&>,
                      "an interface method ends with its integer return value");
        if (args.size() != argumentCount) return DISP_E_BADPARAMCOUNT;
        Storage storage{};
        if (!loadAll(args, storage, std::make_index_sequence<argumentCount>{})) return DISP_E_TYPEMISMATCH;
        const HRESULT status = std::apply([self](auto&... s) { return (static_cast<C*>(self)->*M)(s...); }, storage);
        storeOutputs(args, storage, std::make_index_sequence<argumentCount>{});
        result = Variant(std::get<argumentCount>(storage));
        return status;
    }
};

}  // namespace detail

// The invoker of one interface method, for a type library's table.
template <auto Method>
HRESULT invokeMethod(void* self, std::vector<Variant>& args, Variant& result) {
    return detail::MethodInvoker<decltype(Method)>::template invoke<Method>(self, args, result);
}

}  // namespace orvex::com
