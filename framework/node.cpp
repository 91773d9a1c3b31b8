/*
 * Links nodes into a reference-counted tree, builds the repeated-capability instances below them
 * and takes them down again. AttachNode drives the building: it sets the links, calls OnReset,
 * then runs CreateRepCapInstances for each descriptor, which calls AttachNode on every new
 * instance, so the tree grows depth first. The children map holds the counted instances, and
 * replacement, removal and failed building all go through DetachAndRelease. Resets and cache
 * invalidation walk the same map from a node downwards.
 */
#include "framework/node.h"

#include <utility>

#include "framework/driver.h"
#include "framework/portable/node_names.h"
#include "framework/rep_cap.h"

CNode::CNode() = default;

CNode::~CNode() {
  // An attached child holds a reference on this node, so only detached ones can be left.
  for (auto& entry : children) {
    for (CRepCap* instance : entry.second) instance->Release();
  }
}

HRESULT CNode::InitializeNode() { return S_OK; }

void CNode::ReleaseNode() {
  // Only a node with a parent gives back a driver reference; a root without one keeps its link to
  // itself. The test reads parent, so this block must run before the parent link is cleared. Each
  // link is nulled before Release, so code run by that release no longer finds it.
  if (driver != nullptr && parent != nullptr) {
    CDriver* old = driver;
    driver = nullptr;
    old->Release();
  }
  if (parent != nullptr) {
    CNode* old = parent;
    parent = nullptr;
    old->Release();
  }
}

HRESULT CNode::OnReset() { return S_OK; }

void CNode::SetDriver(CDriver* newDriver) {
  if (newDriver == driver) return;
  CDriver* old = driver;
  // Read before the link changes, because IsDriver compares the current link with this node;
  // afterwards it could not tell whether the old link was counted.
  const bool wasOwnDriver = IsDriver();
  driver = newDriver;
  // Take the new reference before dropping the old one: the old driver may be the new.
  if (driver != nullptr && !IsDriver()) driver->AddRef();
  if (old != nullptr && !wasOwnDriver) old->Release();
}

void CNode::SetParent(CNode* newParent) {
  if (newParent == parent) return;
  CNode* old = parent;
  parent = newParent;
  if (parent != nullptr) parent->AddRef();
  if (old != nullptr) old->Release();
}

bool CNode::IsDriver() const { return driver != nullptr && static_cast<const CNode*>(driver) == this; }

ULONG CNode::GetReferenceCount() const { return kReferencesUnknown; }

HRESULT CNode::GetPhysicalNames(const std::string&, std::vector<std::string>*) { return S_OK; }

std::string CNode::GetFullName() { return std::string(); }

// --- Tree building ----------------------------------------------------------------------

HRESULT CNode::AttachNode(CDriver* newDriver, CNode* newParent) {
  SetDriver(newDriver);
  SetParent(newParent);
  OnReset();
  const RepCapDescriptor* const* descriptors = GetRepCapDescriptors();
  for (; descriptors != nullptr && *descriptors != nullptr; ++descriptors) {
    const HRESULT hr = CreateRepCapInstances(**descriptors);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CNode::CreateRepCapInstances(const RepCapDescriptor& descriptor) {
  std::vector<std::string> names;
  if (descriptor.staticNames != nullptr) {
    for (const char* const* name = descriptor.staticNames(); name != nullptr && *name != nullptr && **name != '\0';
         ++name) {
      names.emplace_back(*name);
    }
  }
  // Physical names are appended, so static names A and B followed by a physical C give indexes 0,
  // 1 and 2.
  HRESULT hr = GetPhysicalNames(descriptor.className, &names);
  if (FAILED(hr)) return hr;

  ChildArray made;
  made.reserve(names.size());  // so that keeping an instance cannot fail after it exists
  try {
    for (std::size_t i = 0; i < names.size() && SUCCEEDED(hr); ++i) {
      CRepCap* instance = descriptor.create();
      if (instance == nullptr) {
        hr = E_OUTOFMEMORY;
        break;
      }
      instance->AddRef();
      // Kept before AttachNode runs, so an instance whose own attachment fails is taken down with
      // the rest.
      made.push_back(instance);
      instance->SetPhysicalName(names[i]);
      instance->SetIndex(static_cast<std::int32_t>(i));
      hr = instance->AttachNode(driver, this);
    }
    // The map is still untouched here, so an earlier entry for the class survives a failure.
    if (FAILED(hr)) {
      DetachAndRelease(made);
      return hr;
    }
    ChildArray replaced;
    auto it = children.find(descriptor.className);
    if (it == children.end()) {
      children.emplace(descriptor.className, std::move(made));
    } else {
      replaced = std::move(it->second);
      it->second = std::move(made);
    }
    DetachAndRelease(replaced);
  } catch (...) {
    DetachAndRelease(made);
    throw;
  }
  return S_OK;
}

void CNode::DetachAndRelease(ChildArray& instances) {
  ChildArray taken = std::move(instances);
  instances.clear();
  for (CRepCap* instance : taken) {
    CDriver::ReleaseNodeTree(*instance);
    instance->Release();
  }
}

void CNode::ResetTree() {
  OnReset();
  for (auto& entry : children) {
    for (CRepCap* instance : entry.second) instance->ResetTree();
  }
}

void CNode::InvalidateCachedValues() {
  for (auto& entry : cacheEntries) entry.second->Invalidate();
  for (auto& entry : children) {
    for (CRepCap* instance : entry.second) instance->InvalidateCachedValues();
  }
}

// --- Children and cache entries -----------------------------------------------------------

const CNode::ChildArray* CNode::GetChildren(const std::string& className) const {
  auto it = children.find(className);
  return it == children.end() ? nullptr : &it->second;
}

void CNode::RemoveChildren(const std::string& className) {
  auto it = children.find(className);
  if (it == children.end()) return;
  ChildArray taken = std::move(it->second);
  children.erase(it);
  DetachAndRelease(taken);
}

// The entry must not be null, since InvalidateCachedValues calls through it unchecked. One already
// stored under the key is destroyed.
void CNode::SetCacheEntry(const std::string& key, std::unique_ptr<ICacheEntry> entry) {
  cacheEntries[key] = std::move(entry);
}

void CNode::ClearCacheEntries() { cacheEntries.clear(); }
