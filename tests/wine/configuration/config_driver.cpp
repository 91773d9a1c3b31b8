/*
 * Supplies the fixed answers CDriver needs for LoadConfiguration to run without an instrument. The
 * constructor's default model remains when neither the store nor the options name one.
 */
#include "config_driver.h"

#include "platform/com_support/com_bstr.h"

ConfigDriver::ConfigDriver() {
  driverInfo.prefix = "QORBRTDSimulator";
  driverInfo.identifier = "QORBRTDSimulator";
  driverInfo.defaultModel = "qm3300_4251";
  driverInfo.coercionRecordCapacity = 1000;
}

HRESULT ConfigDriver::QueryInterface(REFIID, void** object) {
  // The out pointer is cleared even on refusal, as COM requires.
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT ConfigDriver::GetIO(IInstrumentIO** io) {
  if (io) *io = nullptr;
  return E_NOTIMPL;
}

const std::string& ConfigDriver::GetClassName() const {
  static const std::string name = "QORBRTDSimulator";
  return name;
}

const RepCapDescriptor* const* ConfigDriver::GetRepCapDescriptors() const {
  // A list holding just its null end mark means no repeated capabilities.
  static const RepCapDescriptor* const none[] = {nullptr};
  return none;
}

HRESULT ConfigDriver::Load(const std::string& resourceName, const std::string& optionString) {
  // Both strings must outlive the call, which receives their raw pointers.
  ComBstr resource = ComBstr::FromNarrow(resourceName, CP_THREAD_ACP);
  ComBstr options = ComBstr::FromNarrow(optionString, CP_THREAD_ACP);
  return LoadConfiguration(resource.Get(), options.Get());
}
