// Arbitrary DriverSetup texts through the filter that decides what the implementation
// layer is handed. Properties: the items rejoin to the text; nothing of the framework's
// goes down; a text without framework keys goes down unchanged; every item handed down
// is an item of the text, in order; filtering twice changes nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/portable/library_option_string.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> items = SplitDriverSetupItems(text);
  Check(Join(items) == text);

  bool anyFramework = false;
  for (const std::string& item : items) anyFramework = anyFramework || IsFrameworkDriverSetupItem(item);

  const std::string library = LibraryDriverSetup(text);
  if (!anyFramework) Check(library == text);
  std::size_t from = 0;
  for (const std::string& kept : SplitDriverSetupItems(library)) {
    Check(!IsFrameworkDriverSetupItem(kept) || library.empty());
    if (!anyFramework) continue;
    // Each item handed down is found, trimmed or whole, among the text's items in order.
    bool found = false;
    for (; from < items.size() && !found; ++from) {
      found = items[from].find(kept) != std::string::npos;
    }
    Check(found || kept.empty());
  }
  Check(LibraryDriverSetup(library) == library);

  const std::string options = LibraryOptionString(size % 2 == 0, size % 3 == 0, library);
  Check(options.rfind("Simulate=", 0) == 0);
  return 0;
}
