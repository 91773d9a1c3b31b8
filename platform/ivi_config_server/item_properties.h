// The accessors of the writable objects' properties that read and write one field each,
// made from a class's table of them so that every such property follows the same path
// (item_fields.h). A table is a macro of (X, Class) whose rows are
//   X(Class, Property, field, rule, what)   for a text: a FieldRule and how a refusal names it
//   X(Class, Property, field)               for a number
// expanded once in the class with the DECLARE macro and once in its .cpp with the DEFINE one.
#pragma once

#include "platform/ivi_config_server/item_fields.h"

#define STANDIN_DECLARE_TEXT_PROPERTY(Class, Property, field, rule, what) \
  HRESULT STDMETHODCALLTYPE get_##Property(BSTR* out) override;            \
  HRESULT STDMETHODCALLTYPE put_##Property(BSTR value) override;

#define STANDIN_DEFINE_TEXT_PROPERTY(Class, Property, field, rule, what)                     \
  HRESULT Class::get_##Property(BSTR* out) { return GetItemText(field, out); }              \
  HRESULT Class::put_##Property(BSTR value) {                                               \
    return PutItemText(&field, value, FieldRule::rule, what);                               \
  }

#define STANDIN_DECLARE_NUMBER_PROPERTY(Class, Property, field) \
  HRESULT STDMETHODCALLTYPE get_##Property(LONG* out) override;  \
  HRESULT STDMETHODCALLTYPE put_##Property(LONG value) override;

#define STANDIN_DEFINE_NUMBER_PROPERTY(Class, Property, field)                        \
  HRESULT Class::get_##Property(LONG* out) { return GetItemNumber(field, out); }      \
  HRESULT Class::put_##Property(LONG value) { return PutItemNumber(&field, value); }
