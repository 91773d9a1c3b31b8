/*
 * Implements published API objects and the COM collection that finds or removes them by name,
 * optionally narrowed by versions and type. Item and Remove turn their VARIANT arguments into
 * criteria, make a predicate of these and hand it to the collection base, which does the search. A
 * separate key comparison over a plain list lets other code ask whether an equal API is present.
 */
#include "platform/ivi_config_server/published_api_object.h"

#include "platform/ivi_config_server/item_fields.h"

namespace {

// An optional argument left out: VT_ERROR with DISP_E_PARAMNOTFOUND, or VT_EMPTY.
bool LeftOut(const VARIANT& value) {
  return V_VT(&value) == VT_EMPTY || (V_VT(&value) == VT_ERROR && V_ERROR(&value) == DISP_E_PARAMNOTFOUND);
}

// The criteria that Item and Remove are given beside the name.
struct ApiCriteria {
  // Each criterion has its own flag because 0 and the empty text are values a caller may ask for:
  // major version 0 given explicitly matches only 0, while a major version left out matches every
  // one.
  bool anyMajor = true, anyMinor = true, anyType = true;
  LONG major = 0, minor = 0;
  std::string type;
};

HRESULT ReadCriteria(const VARIANT& major, const VARIANT& minor, const VARIANT& type, ApiCriteria* criteria) {
  ComVariant number;
  if (!LeftOut(major)) {
    // Automation's conversion rules apply, so the text "4" counts as 4. Every failed conversion,
    // an overflow included, is reported as a type mismatch. The number is copied out below before
    // the same variant is used again for the minor version.
    if (FAILED(VariantChangeType(number.Get(), const_cast<VARIANT*>(&major), 0, VT_I4))) {
      return StoreError(DISP_E_TYPEMISMATCH, L"A major version is a number.");
    }
    criteria->anyMajor = false;
    criteria->major = V_I4(number.Get());
  }
  if (!LeftOut(minor)) {
    if (FAILED(VariantChangeType(number.Get(), const_cast<VARIANT*>(&minor), 0, VT_I4))) {
      return StoreError(DISP_E_TYPEMISMATCH, L"A minor version is a number.");
    }
    criteria->anyMinor = false;
    criteria->minor = V_I4(number.Get());
  }
  if (!LeftOut(type)) {
    ComVariant text;
    if (FAILED(VariantChangeType(text.Get(), const_cast<VARIANT*>(&type), 0, VT_BSTR))) {
      return StoreError(DISP_E_TYPEMISMATCH, L"A type is a text.");
    }
    criteria->anyType = false;
    // The explicit length keeps characters after an embedded null and gives 0 for a null BSTR,
    // which stands for an empty text.
    criteria->type = WideToUtf8(V_BSTR(text.Get()), SysStringLen(V_BSTR(text.Get())));
  }
  return S_OK;
}

class PublishedApis
    : public ItemCollectionBase<IIviPublishedAPICollection, IIviPublishedAPI, PublishedApiObject> {
 public:
  using ItemCollectionBase::ItemCollectionBase;

  HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, VARIANT major, VARIANT minor, VARIANT type,
                                     IIviPublishedAPI** out) override {
    return NoThrow([&] {
      ApiCriteria criteria;
      const HRESULT read = ReadCriteria(major, minor, type, &criteria);
      if (FAILED(read)) return read;
      return ItemOf(index, Matcher(criteria), out);
    });
  }
  HRESULT STDMETHODCALLTYPE Remove(VARIANT index, VARIANT major, VARIANT minor, VARIANT type) override {
    return NoThrow([&] {
      ApiCriteria criteria;
      const HRESULT read = ReadCriteria(major, minor, type, &criteria);
      if (FAILED(read)) return read;
      return RemoveOf(index, Matcher(criteria));
    });
  }

 private:
  // The criteria are captured by value, so the predicate does not depend on the caller's local.
  // With versions 1.0 and 2.0 of one name in the list, major 2 matches just the second, while the
  // name alone matches both. It reads the item's data and so needs the item lock.
  static Named Matcher(const ApiCriteria& c) {
    return [c](PublishedApiObject* item, const std::string& name) {
      const config_store::PublishedApi& api = item->Data();
      return api.name == name && (c.anyMajor || api.majorVersion == c.major) &&
             (c.anyMinor || api.minorVersion == c.minor) && (c.anyType || api.type == c.type);
    };
  }
};

}  // namespace

// {6B1F3E71-2D0A-4F67-9C1B-7E5A0D94C3B1}
const IID PublishedApiObject::kSelf = {0x6b1f3e71, 0x2d0a, 0x4f67, {0x9c, 0x1b, 0x7e, 0x5a, 0x0d, 0x94, 0xc3, 0xb1}};

// The header's property lists drive both the declarations and these definitions, so a property
// added there gets both.
PUBLISHED_API_TEXT_PROPERTIES(STANDIN_DEFINE_TEXT_PROPERTY, PublishedApiObject)
PUBLISHED_API_NUMBER_PROPERTIES(STANDIN_DEFINE_NUMBER_PROPERTY, PublishedApiObject)

HRESULT MakePublishedApis(const PublishedApiList& items, std::function<HRESULT(PublishedApiObject*)> beforeAdd,
                          std::function<HRESULT(PublishedApiObject*)> beforeRemove,
                          IIviPublishedAPICollection** out) {
  return NoThrow([&] {
    return MakeObject<PublishedApis>(out, items, L"IviPublishedAPI", std::move(beforeAdd), std::move(beforeRemove));
  });
}

// Items are compared by key, not by address, so a module's own object matches a distinct global
// object with the same name, versions and type. The list pointer must not be null.
bool HoldsPublishedApi(const PublishedApiList& list, const PublishedApiObject& api) {
  for (const ComPtr<PublishedApiObject>& item : *list) {
    if (item->SameKey(api)) return true;
  }
  return false;
}
