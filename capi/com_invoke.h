// Calling one COM method with C arguments: each C argument is converted to the type
// of the method's parameter at its position (ComIn), the remaining parameters are the
// out pointers given, and the thread's COM error information is cleared first, so
// that what the call leaves there is its own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "capi/com_arguments.h"
#include "capi/status_conversion.h"

namespace capi {

template <class... P>
struct ParamList {};

template <class... P>
struct LastOf {
  using Type = void;
};
template <class P>
struct LastOf<P> {
  using Type = P;
};
template <class P, class... Rest>
struct LastOf<P, Rest...> {
  using Type = typename LastOf<Rest...>::Type;
};

template <class Method>
struct MethodTraits;

template <class B, class... P>
struct MethodTraits<HRESULT (STDMETHODCALLTYPE B::*)(P...)> {
  using Params = ParamList<P...>;
  // The pointee of the last parameter: what an out parameter is filled with.
  using Last = typename LastOf<P...>::Type;
  using Out = std::remove_pointer_t<Last>;
  static constexpr std::size_t kArity = sizeof...(P);
};

template <auto Method>
using OutTypeOf = typename MethodTraits<decltype(Method)>::Out;

template <class Object, class Method, class... P, class In, std::size_t... N, class... Out>
HRESULT InvokeConverted(Object* object, Method method, ParamList<P...>, const In& in,
                        std::index_sequence<N...>, Out... out) {
  static_assert(sizeof...(N) + sizeof...(Out) == sizeof...(P),
                "the C arguments and out pointers must cover every parameter of the method");
  using Params = std::tuple<P...>;
  std::tuple<ComIn<std::tuple_element_t<N, Params>>...> converted{std::get<N>(in)...};
  ClearComErrorInfo();
  return (object->*method)(std::get<N>(converted).Get()..., out...);
}

// object->method(converted in..., out...).
template <class Object, class Method, class... C, class... Out>
HRESULT Invoke(Object* object, Method method, const std::tuple<const C&...>& in, Out... out) {
  return InvokeConverted(object, method, typename MethodTraits<Method>::Params(), in,
                         std::index_sequence_for<C...>(), out...);
}

}  // namespace capi
