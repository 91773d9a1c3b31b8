// Building the session's node tree at Initialize and taking it down at Close.
#include "framework/driver.h"
#include "framework/rep_cap.h"

namespace {

// Whether nothing but the tree holds any node below `node`, adding to *onDriver the
// references those nodes hold on the driver (their driver links, and the parent links of
// the driver's own children). Each node is held once by its parent's child map and once
// by each node below it.
bool HeldOnlyByTree(const CNode& node, const CDriver& driver, ULONG* onDriver) {
  for (const auto& entry : node.GetChildMap()) {
    for (const CRepCap* instance : entry.second) {
      ULONG byTree = 1;
      for (const auto& below : instance->GetChildMap())
        byTree += static_cast<ULONG>(below.second.size());
      if (instance->GetReferenceCount() != byTree) return false;
      if (instance->GetDriver() == &driver) ++*onDriver;
      if (&node == &driver) ++*onDriver;
      if (!HeldOnlyByTree(*instance, driver, onDriver)) return false;
    }
  }
  return true;
}

}  // namespace

bool CDriver::ClaimUnreachableTree(ULONG driverCount) {
  CriticalSectionLock hold(treeLock);
  if (!treeAttached.load()) return false;
  ULONG onDriver = 0;
  if (!HeldOnlyByTree(*this, *this, &onDriver) || onDriver != driverCount) return false;
  treeAttached = false;
  return true;
}

void CDriver::ReleaseOwnTree() {
  {
    CriticalSectionLock hold(treeLock);
    treeAttached = false;
  }
  ReleaseNodeTree(*this);
}

HRESULT CDriver::BuildNodeTree() {
  HRESULT hr = AttachNode(this, nullptr);
  {
    CriticalSectionLock hold(treeLock);
    treeAttached = true;  // also after a failure: the failed Initialize releases what was made
  }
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
