// The node's model questions, answered from the driver's model/family table, and the
// reading of an instrument's boolean response.
#include <cstdio>
#include <string>

#include "framework/node.h"
#include "framework/portable/model_family_table.h"
#include "framework/portable/variant_bool_enum_table.h"

namespace {

constexpr std::int32_t kLargestResponse = 1024;

}  // namespace

bool CNode::IsModelSupported() const { return IsModelSupportedImpl(); }

bool CNode::IsModelSupportedImpl() const {
  // IsInitialized comes first so that the model is asked for only on an initialized node;
  // otherwise the answer is plainly false.
  return IsInitialized() && ModelFamilyTable::Instance().IsModel(GetInstrumentModel());
}

bool CNode::IsCurrentModelInFamily(const std::string& family) const { return IsCurrentModelInFamilyImpl(family); }

bool CNode::IsCurrentModelInFamilyImpl(const std::string& family) const {
  return IsInitialized() && IsModelInFamily(GetInstrumentModel(), family);
}

bool CNode::IsCurrentModel(const std::string& model) const { return IsCurrentModelImpl(model); }

bool CNode::IsCurrentModelImpl(const std::string& model) const {
  // The comparison is exact, including case and blanks.
  return IsInitialized() && GetInstrumentModel() == model;
}

bool CNode::IsModelInFamily(const std::string& model, const std::string& family) const {
  return IsModelInFamilyImpl(model, family);
}

bool CNode::IsModelInFamilyImpl(const std::string& model, const std::string& family) const {
  return ModelFamilyTable::Instance().IsModelInFamily(model, family);
}

bool CNode::ParseBoolString(const std::string& text, VARIANT_BOOL* value) const {
  // Parsing goes into a local, so *value changes only on success. The current model is passed
  // along because the accepted texts are looked up with it.
  std::int16_t parsed = 0;
  if (value == nullptr || !ParseBoolResponse(GetInstrumentModel(), text, &parsed)) return false;
  *value = parsed;
  return true;
}

HRESULT CNode::ReadBool(VARIANT_BOOL* value, std::int32_t timeout) {
  if (value == nullptr) return E_POINTER;
  std::string response;
  // Sends the node's query as well as reading the answer, so callers must not write it beforehand.
  const HRESULT hr = QueryString(&response, kLargestResponse, timeout);
  if (FAILED(hr)) return hr;
  if (ParseBoolString(response, value)) return S_OK;
  const CCallContext* context = nullptr;
  // The method name only serves the message. Without a call context it is empty, and the text
  // reads "Method  received unrecognized string 'X'.", with two spaces.
  const std::string method =
      SUCCEEDED(GetCallContext(&context)) && context != nullptr ? context->GetDisplayName() : std::string();
  const std::string extra = "Method " + method + " received unrecognized string '" + response + "'.";
  IErrorReporter* reporter = GetErrorReporter();
  // A node without a reporter still returns a failure, so an unrecognized answer is not lost.
  return reporter ? reporter->ReportUnexpectedResponse(extra) : E_UNEXPECTED;
}
