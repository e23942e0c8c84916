// The WebView2 declarations as the compiler lays them out: for each method of each interface its vtable
// slot and the kinds of its parameters, read from a pointer to the method, so that the test of the
// declarations holds what the program really calls against the SDK's facts. The table of every
// declaration (WebView2Declared.h) is written at build time by make_facts_table.py.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "markdown/WebView2Api.h"

namespace wv2layout {

// How a parameter is passed: "p" a pointer or handle, "i4" and "i8" integers and enumerations by size,
// "d" a double, and a structure passed by value by its name.
template <class T>
std::string KindOf() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_pointer_v<U>) return "p";
    else if constexpr (std::is_same_v<U, double>) return "d";
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) return "i" + std::to_string(sizeof(U));
    else if constexpr (std::is_same_v<U, RECT>) return "RECT";
    else if constexpr (std::is_same_v<U, POINT>) return "POINT";
    else if constexpr (std::is_same_v<U, EventRegistrationToken>) return "EventRegistrationToken";
    else if constexpr (std::is_same_v<U, COREWEBVIEW2_COLOR>) return "COREWEBVIEW2_COLOR";
    else return "?";
}

template <class... A>
std::string KindsOf() {
    std::string kinds;
    ((kinds += (kinds.empty() ? "" : ",") + KindOf<A>()), ...);
    return kinds;
}

struct Method {
    std::string name;
    int slot = -1;  // counting IUnknown's three methods; -1 when the method is not virtual
    std::string kinds;

    // GCC's pointer to a virtual method holds one plus the method's offset in the vtable.
    template <class R, class C, class... A>
    Method(const char* methodName, R (STDMETHODCALLTYPE C::*method)(A...))
        : name(methodName), kinds(KindsOf<A...>()) {
        struct Raw {
            uintptr_t pointer;
            ptrdiff_t adjust;
        } raw;
        static_assert(sizeof(method) == sizeof(Raw));
        std::memcpy(&raw, &method, sizeof raw);
        if (raw.pointer & 1) slot = static_cast<int>((raw.pointer - 1) / sizeof(void*));
    }
};

struct Interface {
    std::string name, base;
    std::vector<Method> methods;  // its own, in declaration order
};

struct Iid {
    std::string name;  // of the interface
    IID iid;
};

struct EnumConstant {
    std::string enumeration, name;
    long long value;
};

struct Member {
    std::string name;
    size_t size, offset;
};

struct Structure {
    std::string name;
    std::vector<Member> members;
};

struct Function {
    std::string name, kinds;
    template <class R, class... A>
    Function(const char* functionName, R(STDAPICALLTYPE* /*type only*/)(A...))
        : name(functionName), kinds(KindsOf<A...>()) {}
};

}  // namespace wv2layout
