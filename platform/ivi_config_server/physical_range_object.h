// A physical range (class IviPhysicalRange): Name, Min, Max.
#pragma once

#include "ivi_config_server.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/own_object.h"
#include "platform/ivi_config_server/portable/config_store_data.h"

class PhysicalRangeObject : public DualObject<IIviPhysicalRange> {
  STANDIN_OWN_OBJECT(PhysicalRangeObject)
  explicit PhysicalRangeObject(config_store::PhysicalRange data = {}) : data_(std::move(data)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE put_Name(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Min(LONG* out) override;
  HRESULT STDMETHODCALLTYPE put_Min(LONG value) override;
  HRESULT STDMETHODCALLTYPE get_Max(LONG* out) override;
  HRESULT STDMETHODCALLTYPE put_Max(LONG value) override;

  // Under the store's item lock.
  const std::string& Name() const { return data_.name; }
  bool SameKey(const PhysicalRangeObject& other) const { return data_.name == other.data_.name; }
  const config_store::PhysicalRange& Data() const { return data_; }

 private:
  config_store::PhysicalRange data_;
};
