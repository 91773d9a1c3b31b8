// The option string the driver hands the implementation layer when it opens a session:
// the framework's own DriverSetup keys stay up, the library's go down.
#include "com/portable/library_option_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SetupCase {
  const char* driverSetup;  // as the framework kept it
  const char* library;      // what the library is given
};

TEST(LibraryDriverSetup, KeepsOnlyTheLibrarysItems) {
  const SetupCase cases[] = {
      // Only library keys: handed down exactly as written.
      {"slots=(1)", "slots=(1)"},
      {" Slots = (1,2) , LogFile=c:\\x.log ", " Slots = (1,2) , LogFile=c:\\x.log "},
      {"", ""},
      // Framework keys in any case, with or without blanks, anywhere in the text.
      {"Trace=true, slots=(1)", "slots=(1)"},
      {"slots=(1), TRACE = true", "slots=(1)"},
      {"model=qm3300_4251,slots=(3),tracename=run1", "slots=(3)"},
      {"TraceSizeMax=10,TraceArray=true,TraceArraySizeMax=5,TraceSaveInterval=2,"
       "TraceTransform=my.xslt,TraceName=t,Trace=1,Model=m",
       ""},
      // A slot list keeps its commas; a key that only begins like a framework key stays.
      {"slots=(1,2,3),Trace=true,logfile=a.log", "slots=(1,2,3),logfile=a.log"},
      {"Tracer=1, slots=(1)", "Tracer=1, slots=(1)"},
      {"Trace", ""},
      // A framework item ends at the next comma whatever its parentheses, as the
      // framework reads it; a library item keeps its parenthesised commas, and an
      // unbalanced one runs to the end of the text.
      {"TraceName=run(1, slots=(1=rtd)", "slots=(1=rtd)"},
      {"slots=(1=rtd, 2=rtd), Trace=true", "slots=(1=rtd, 2=rtd)"},
      {"Model=x, slots=(1=rtd,2=rtd)", "slots=(1=rtd,2=rtd)"},
      {" tRaCeNaMe = a(b , SLOTS = (1 = rtd , 2=rtd) , model = m(,TRACE=(",
       "SLOTS = (1 = rtd , 2=rtd)"},
      {"TraceName=a=b, slots=(1)", "slots=(1)"},
      {"Model=(a, b)", "b)"},  // the framework passed over " b)": the library refuses it
      {"slots=(1,Trace=true", "slots=(1,Trace=true"},
  };
  for (const SetupCase& c : cases) {
    EXPECT_EQ(LibraryDriverSetup(c.driverSetup), c.library) << c.driverSetup;
  }
}

TEST(SplitDriverSetupItems, CutsFrameworkItemsAtAnyCommaOthersOutsideParentheses) {
  EXPECT_EQ(SplitDriverSetupItems("a=(1,(2,3)),b=2, c"),
            (std::vector<std::string>{"a=(1,(2,3))", "b=2", " c"}));
  EXPECT_EQ(SplitDriverSetupItems(""), std::vector<std::string>{""});
  EXPECT_EQ(SplitDriverSetupItems(",)"), (std::vector<std::string>{"", ")"}));
  EXPECT_EQ(SplitDriverSetupItems("Trace=(1,2),b=(3,4),model,(x,y)"),
            (std::vector<std::string>{"Trace=(1", "2)", "b=(3,4)", "model", "(x,y)"}));
}

TEST(LibraryOptionString, NamesSimulateAndQueryStatusThenTheDriverSetup) {
  EXPECT_EQ(LibraryOptionString(true, false, ""), "Simulate=True,QueryInstrStatus=False");
  EXPECT_EQ(LibraryOptionString(false, true, "slots=(2)"),
            "Simulate=False,QueryInstrStatus=True, DriverSetup = slots=(2)");
  // The example: traces in the framework and initialises in the library.
  EXPECT_EQ(LibraryOptionString(true, false, LibraryDriverSetup("Trace=true, slots=(1)")),
            "Simulate=True,QueryInstrStatus=False, DriverSetup = slots=(1)");
  // Nothing left for the library: no DriverSetup part at all.
  EXPECT_EQ(LibraryOptionString(true, false, LibraryDriverSetup("Trace=true")),
            "Simulate=True,QueryInstrStatus=False");
}

}  // namespace
