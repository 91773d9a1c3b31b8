// Building the session's node tree at Initialize and taking it down at Close.
#include "framework/driver.h"
#include "framework/rep_cap.h"

HRESULT CDriver::BuildNodeTree() {
  HRESULT hr = AttachNode(this, nullptr);
  if (SUCCEEDED(hr)) hr = OnInitialize();
  if (SUCCEEDED(hr)) hr = InitializeNodeTree(*this);
  return hr;
}

HRESULT CDriver::InitializeNodeTree(CNode& node) {
  for (const auto& entry : node.GetChildMap()) {
    for (CRepCap* instance : entry.second) {
      HRESULT hr = instance->OnInitialize();
      if (SUCCEEDED(hr)) hr = InitializeNodeTree(*instance);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT CDriver::CloseNodeTree(CNode& node) {
  for (const auto& entry : node.GetChildMap()) {
    for (CRepCap* instance : entry.second) {
      HRESULT hr = CloseNodeTree(*instance);
      if (SUCCEEDED(hr)) hr = instance->OnClose();
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT CDriver::ReleaseNodeTree(CNode& node) {
  while (!node.GetChildMap().empty()) {
    const std::string className = node.GetChildMap().begin()->first;
    node.RemoveChildren(className);
  }
  // Drops this node's references on its driver and parent; the root clears its self-link.
  node.SetDriver(nullptr);
  node.SetParent(nullptr);
  return S_OK;
}
