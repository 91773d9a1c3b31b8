// Arbitrary DriverSetup texts through the filter that decides what the implementation
// layer is handed. Properties: the items rejoin to the text; a framework item ends at
// the next comma, as the framework reads it; the library's items and the framework's
// items together are the text's items, none lost, none made up (as multisets, the
// library's items read back from the text it is handed, without the blanks trimmed at
// its ends); nothing of the framework's goes down; a text without framework items goes
// down unchanged; filtering twice changes nothing more.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/portable/library_option_string.h"
#include "framework/portable/ascii_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text;
}

std::vector<std::string> Sorted(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

// What the library is handed reads back into exactly its items: the same texts, the
// first without its leading and the last without its trailing blanks.
void CheckReadsBack(const std::string& library, std::vector<std::string> libraryItems) {
  if (libraryItems.empty()) {
    Check(library.empty());
    return;
  }
  Check(library == TrimBlanks(Join(libraryItems)));
  std::string& first = libraryItems.front();
  first.erase(0, std::find_if_not(first.begin(), first.end(), IsBlank) - first.begin());
  std::string& last = libraryItems.back();
  while (!last.empty() && IsBlank(last.back())) last.pop_back();
  Check(SplitDriverSetupItems(library) == libraryItems);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> items = SplitDriverSetupItems(text);
  Check(Join(items) == text);

  std::vector<std::string> libraryItems;
  std::vector<std::string> frameworkItems;
  for (const std::string& item : items) {
    if (IsFrameworkDriverSetupItem(item)) {
      Check(item.find(',') == std::string::npos);
      frameworkItems.push_back(item);
    } else {
      libraryItems.push_back(item);
    }
  }
  std::vector<std::string> together = SplitDriverSetupItems(Join(libraryItems));
  if (libraryItems.empty()) together.clear();
  Check(together == libraryItems);
  together.insert(together.end(), frameworkItems.begin(), frameworkItems.end());
  Check(Sorted(together) == Sorted(items));

  const std::string library = LibraryDriverSetup(text);
  if (frameworkItems.empty()) {
    Check(library == text);
  } else {
    CheckReadsBack(library, libraryItems);
  }
  for (const std::string& kept : SplitDriverSetupItems(library)) {
    Check(!IsFrameworkDriverSetupItem(kept));
  }
  Check(LibraryDriverSetup(library) == library);

  const std::string options = LibraryOptionString(size % 2 == 0, size % 3 == 0, library);
  Check(options.rfind("Simulate=", 0) == 0);
  return 0;
}
