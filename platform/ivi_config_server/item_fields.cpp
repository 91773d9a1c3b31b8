/*
 * Moves single text and number fields between COM callers and the writable objects, touching each
 * field only under the store's item lock, the same lock the collections take. Texts are converted
 * and checked outside the lock, so a refused value never reaches the field.
 */
#include "platform/ivi_config_server/item_fields.h"

#include "platform/com_support/critical_section.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/portable/config_store_writer.h"
#include "platform/ivi_config_server/standin_module.h"

HRESULT GetItemText(const std::string& field, BSTR* out) {
  return NoThrow([&] {
    std::string copy;
    {
      CriticalSectionLock hold(StoreItemLock());
      copy = field;
    }
    return ReturnText(copy, out);
  });
}

HRESULT PutItemText(std::string* field, BSTR value, FieldRule rule, const wchar_t* what) {
  return NoThrow([&] {
    // A null BSTR becomes empty text; SysStringLen counts characters past an embedded null.
    std::string text = WideToUtf8(value, value ? SysStringLen(value) : 0);
    const bool writable = rule == FieldRule::kText ? config_store::IsWritableText(text)
                                                   : config_store::IsWritableName(text, rule == FieldRule::kKeyName);
    if (!writable) {
      std::wstring reason = std::wstring(what) + L" cannot hold a line break or blanks at its ends";
      if (rule != FieldRule::kText) reason += L", and cannot be empty";
      if (rule == FieldRule::kKeyName) reason += L" or hold '='";
      return StoreError(E_INVALIDARG, reason + L".");
    }
    CriticalSectionLock hold(StoreItemLock());
    // The swap leaves the old text in `text`, which is destroyed after `hold`, so its memory is
    // freed outside the lock.
    field->swap(text);
    return S_OK;
  });
}

HRESULT GetItemNumber(const std::int32_t& field, LONG* out) {
  if (out == nullptr) return E_POINTER;
  CriticalSectionLock hold(StoreItemLock());
  *out = field;
  return S_OK;
}

HRESULT PutItemNumber(std::int32_t* field, LONG value) {
  CriticalSectionLock hold(StoreItemLock());
  *field = value;
  return S_OK;
}
