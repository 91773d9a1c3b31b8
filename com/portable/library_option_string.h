// The option string the driver hands the implementation layer when it opens a session.
//
// The framework and the library each read their own DriverSetup keys from one text, and
// the library refuses any DriverSetup text that none of its keys consumed. So only the
// items that are not the framework's go down, and the items are cut as each side reads
// them: the framework reads a pair only up to the next comma, so an item with a
// framework key ends at the next comma whatever it holds; any other item ends at the
// next comma outside its own parentheses, so that a slot list "slots=(1,2)" stays one
// item. A text with no framework item goes down exactly as the framework kept it.
#pragma once

#include <string>
#include <vector>

// The items of a DriverSetup text, each as written (blanks included), in order; joined
// again with "," they are the text. The empty text has one empty item.
std::vector<std::string> SplitDriverSetupItems(const std::string& driverSetup);

// True when the item's key (the text before its first "=" or ",", or the whole item,
// without blanks at either end) is a framework key, compared without regard to case.
bool IsFrameworkDriverSetupItem(const std::string& item);

// The DriverSetup text for the library: unchanged when it holds no framework item; else
// the other items joined by "," with the blanks at either end of the result removed.
std::string LibraryDriverSetup(const std::string& driverSetup);

// "Simulate=True|False,QueryInstrStatus=True|False" and, only when driverSetup is not
// empty, ", DriverSetup = " and driverSetup.
std::string LibraryOptionString(bool simulate, bool queryInstrumentStatus,
                                const std::string& driverSetup);
