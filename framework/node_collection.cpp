// The collection of a repeated capability as its COM collection interface offers it:
// Item by name, Count and Name by index.
#include <cstdint>
#include "framework/portable/ascii_text.h"

#include "framework/com_out.h"
#include "framework/node.h"
#include "framework/portable/node_names.h"
#include "framework/rep_cap.h"
#include "framework/report_with.h"
#include "platform/com_support/com_bstr.h"

// Answers lookups from the child array that GetChildren finds for a class, without changing the
// tree. A class with no entry gives E_UNEXPECTED, while an entry with no instances is valid and
// counts as 0. Names and indexes that match nothing are reported through the session's error
// reporter.
HRESULT CNode::GetRepCapItem(const std::string& className, BSTR name, REFIID iid, void** item) {
  // Adopted before the first return, so the name is freed on every path.
  const ComBstr ownedName = ComBstr::Adopt(name);
  if (item == nullptr) return E_POINTER;
  *item = nullptr;
  const std::string wanted = TrimBlanks(ownedName.ToNarrow(CP_THREAD_ACP));
  const ChildArray* instances = GetChildren(className);
  if (instances == nullptr) return E_UNEXPECTED;

  CRepCap* found = nullptr;
  // A blank name is enough when the class has a single instance; otherwise it goes through the
  // normal lookup.
  if (instances->size() == 1 && wanted.empty()) {
    found = instances->front();
  } else {
    // The name is translated first, then compared without regard to case; the first match wins.
    const std::string physical = VirtualToPhysicalName(wanted);
    for (CRepCap* instance : *instances) {
      if (EqualsNoCase(instance->GetPhysicalName(), physical)) {
        found = instance;
        break;
      }
    }
  }
  if (found == nullptr) {
    return ReportWith(GetErrorReporter(),
                      [](IErrorReporter& r) { return r.ReportUnknownPhysicalName(""); });
  }
  return found->QueryInterface(iid, item);
}

HRESULT CNode::GetRepCapCount(const std::string& className, LONG* count) {
  if (count == nullptr) return E_POINTER;
  const ChildArray* instances = GetChildren(className);
  if (instances == nullptr) return E_UNEXPECTED;
  *count = static_cast<LONG>(instances->size());
  return S_OK;
}

HRESULT CNode::GetRepCapName(const std::string& className, const std::string& repCapName,
                             LONG index, BSTR* name) {
  if (name == nullptr) return E_POINTER;
  const ChildArray* instances = GetChildren(className);
  if (instances == nullptr) return E_UNEXPECTED;
  // The lower bound is tested first, so no negative index reaches the unsigned cast. With 3
  // instances, 0 and 4 are rejected and 3 reads element 2.
  if (index < 1 || static_cast<std::size_t>(index) > instances->size()) {
    return ReportWith(GetErrorReporter(), [index](IErrorReporter& r) {
      return r.ReportInvalidValue_CurrentMethod("Index", static_cast<std::int32_t>(index), "%d", "");
    });
  }
  const CRepCap* instance = (*instances)[static_cast<std::size_t>(index) - 1];
  return CopyToBstr(GetRepCapInstanceName(repCapName, instance->GetPhysicalName()), name);
}
