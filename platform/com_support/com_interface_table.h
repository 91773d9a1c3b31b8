// Interface tables: the interfaces a COM class hands out through QueryInterface.
//
// A class lists them in a static member function, InterfaceTable(), that returns a
// table ended by ComInterfaceTableEnd(). QueryInterface walks the table in order and
// answers the first row whose identifier matches; IID_IUnknown is answered with the
// pointer of the first row, so the first row also fixes the object's identity.
//
//   static const ComInterfaceEntry* InterfaceTable() {
//     static const ComInterfaceEntry table[] = {
//         ComInterface<Meter, ISupportErrorInfo>(),
//         ComInterface<Meter, IMeter>(),
//         ComInterfaceAs<Meter, IMeterBase, IMeter>(),  // IMeter derives from IMeterBase
//         ComInterfaceTableEnd()};
//     return table;
//   }
//
// ComInterfaceAs answers one identifier with the pointer of another interface that
// derives from it, so two identifiers share one pointer.
#pragma once

#include <unknwn.h>

#include <type_traits>

struct ComInterfaceEntry {
  const IID* iid;  // null ends the table
  // From the object (the class's own pointer, passed as void*) to the interface.
  IUnknown* (*get)(void* object);
};

template <class T, class I>
IUnknown* ComInterfaceCast(void* object) {
  return static_cast<I*>(static_cast<T*>(object));
}

// The row that answers the identifier of I with the object's I pointer.
template <class T, class I>
ComInterfaceEntry ComInterface() {
  static_assert(std::is_base_of<I, T>::value, "the class does not implement this interface");
  return {&__uuidof(I), &ComInterfaceCast<T, I>};
}

// The row that answers the identifier of I with the object's P pointer, where P
// derives from I (a caller asking for I receives a valid I).
template <class T, class I, class P>
ComInterfaceEntry ComInterfaceAs() {
  static_assert(std::is_base_of<I, P>::value, "the shared pointer must derive from the interface");
  static_assert(std::is_base_of<P, T>::value, "the class does not implement this interface");
  return {&__uuidof(I), &ComInterfaceCast<T, P>};
}

// The same with an identifier given by hand, for interfaces without __uuidof.
template <class T, class P>
ComInterfaceEntry ComInterfaceWithIid(const IID& iid) {
  static_assert(std::is_base_of<P, T>::value, "the class does not implement this interface");
  return {&iid, &ComInterfaceCast<T, P>};
}

inline ComInterfaceEntry ComInterfaceTableEnd() { return {nullptr, nullptr}; }

// QueryInterface over a table: E_POINTER for a null out pointer; else the out pointer is
// cleared first, and on a match gets the interface with a reference taken through
// it (so the reference lands wherever that interface counts: the object itself or,
// for an aggregated object, its outer object); E_NOINTERFACE when nothing matches.
HRESULT ComTableQueryInterface(void* object, const ComInterfaceEntry* table, REFIID iid,
                               void** out);

// The same without answering IID_IUnknown from the first row (the inner unknown of an
// aggregated object answers IID_IUnknown itself).
HRESULT ComTableQueryInterfaceExceptUnknown(void* object, const ComInterfaceEntry* table,
                                            REFIID iid, void** out);
