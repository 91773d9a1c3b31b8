// The option string the driver hands the implementation layer when it opens a session.
//
// The framework and the library each read their own DriverSetup keys from one text, and
// the library refuses any DriverSetup text that none of its keys consumed. So only the
// items that are not the framework's go down: the text is cut into items at the commas
// that stand outside parentheses (a slot list "slots=(1,2)" stays one item), and every
// item whose key is one of the framework's is left out. A text with none of them goes
// down exactly as the framework kept it.
#pragma once

#include <string>
#include <vector>

// The items of a DriverSetup text, each as written (blanks included), in order. The
// empty text has one empty item.
std::vector<std::string> SplitDriverSetupItems(const std::string& driverSetup);

// True when the item's key (the text before its first "=", or the whole item, without
// blanks at either end) is a framework key, compared without regard to case.
bool IsFrameworkDriverSetupItem(const std::string& item);

// The DriverSetup text for the library: unchanged when it holds no framework key; else
// the other items joined by "," with the blanks at either end of the result removed.
std::string LibraryDriverSetup(const std::string& driverSetup);

// "Simulate=True|False,QueryInstrStatus=True|False" and, only when driverSetup is not
// empty, ", DriverSetup = " and driverSetup.
std::string LibraryOptionString(bool simulate, bool queryInstrumentStatus,
                                const std::string& driverSetup);
