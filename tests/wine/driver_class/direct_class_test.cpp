// The driver class built into this program and called directly where a client cannot
// look: the identity text the framework keeps, the physical names of a repeated
// capability, the library-error mapping row by row, exceptions that must not escape, and
// the option puts of ResetWithDefaults. Each object is a real COM object of the class
// (a subclass that only adds probes), used through COM wherever a client would.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "com/portable/library_error_map.h"
#include "com/qorb_rtd_simulator_driver.h"
#include "driver_fixture.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_object.h"

namespace driver_class {
namespace {

constexpr HRESULT kPropertyNotSupported = static_cast<HRESULT>(0x80047012);
constexpr HRESULT kSpecificDriverError = static_cast<HRESULT>(0x80044001);

enum class Throw { kNothing, kBadAlloc, kOther };

class ProbeDriver : public QORBRTDSimulator {
 public:
  // The framework's identity fields as QueryIdentity stored them.
  std::vector<std::string> Identity() const {
    return {identityText, instrumentManufacturer, instrumentModel, serialNumber, firmwareRevision};
  }
  bool FrameworkCacheFlag() const { return currentFlags.cache; }

  // What ReportException does instead of reporting, to show that nothing escapes.
  Throw throwInReport = Throw::kNothing;
  HRESULT ReportException(const QORBException& record) override {
    if (throwInReport == Throw::kBadAlloc) throw std::bad_alloc();
    if (throwInReport == Throw::kOther) throw std::runtime_error("not a library error");
    return QORBRTDSimulator::ReportException(record);
  }

  // The option puts as they arrive, and one that is refused (see Put).
  std::vector<std::string> puts;
  std::string refusedPut;
  HRESULT refusal = S_OK;
  // The framework's read of QueryInstrumentStatus fails with this (see ReadRefusingProbe).
  HRESULT readRefusal = S_OK;
  HRESULT IIviDriverOperation_put_Cache(VARIANT_BOOL val) override {
    return Put("Cache", val, [&] { return QORBRTDSimulator::IIviDriverOperation_put_Cache(val); });
  }
  HRESULT IIviDriverOperation_put_InterchangeCheck(VARIANT_BOOL val) override {
    return Put("InterchangeCheck", val,
               [&] { return QORBRTDSimulator::IIviDriverOperation_put_InterchangeCheck(val); });
  }
  HRESULT IIviDriverOperation_put_QueryInstrumentStatus(VARIANT_BOOL val) override {
    return Put("QueryInstrumentStatus", val, [&] {
      return QORBRTDSimulator::IIviDriverOperation_put_QueryInstrumentStatus(val);
    });
  }
  HRESULT IIviDriverOperation_put_RangeCheck(VARIANT_BOOL val) override {
    return Put("RangeCheck", val,
               [&] { return QORBRTDSimulator::IIviDriverOperation_put_RangeCheck(val); });
  }
  HRESULT IIviDriverOperation_put_RecordCoercions(VARIANT_BOOL val) override {
    return Put("RecordCoercions", val,
               [&] { return QORBRTDSimulator::IIviDriverOperation_put_RecordCoercions(val); });
  }
  HRESULT IIviDriverOperation_put_Simulate(VARIANT_BOOL val) override {
    return Put("Simulate", val,
               [&] { return QORBRTDSimulator::IIviDriverOperation_put_Simulate(val); });
  }

 protected:
  ProbeDriver() = default;
  ~ProbeDriver() override = default;

 private:
  template <class Base>
  HRESULT Put(const std::string& option, VARIANT_BOOL val, Base base) {
    const std::string entry = option + (val != VARIANT_FALSE ? "=true" : "=false");
    const bool putBefore = std::find(puts.begin(), puts.end(), entry) != puts.end();
    puts.push_back(entry);
    // Refused from its second put on: the framework's own pass over the options runs
    // whole, and the refusal meets ResetWithDefaults' own pass.
    if (option == refusedPut && putBefore) {
      return refusal == kPropertyNotSupported ? ReportError(0x0A, {option}) : refusal;
    }
    return base();
  }
};

// A probe whose framework read of QueryInstrumentStatus can be refused. The override also
// takes the COM getter of that name, which its tests do not call.
class ReadRefusingProbe : public ProbeDriver {
 public:
  HRESULT STDMETHODCALLTYPE get_QueryInstrumentStatus(VARIANT_BOOL* val) override {
    return readRefusal != S_OK ? readRefusal : CDriver::get_QueryInstrumentStatus(val);
  }

 protected:
  ReadRefusingProbe() = default;
  ~ReadRefusingProbe() override = default;
};

// A new probe object: the client's reference, and the object for its probes.
struct Probe {
  ComPtr<IQORBRTDSimulator> com;
  ProbeDriver* object = nullptr;
  ProbeDriver* operator->() const { return object; }
  explicit operator bool() const { return object != nullptr; }
};

template <class Class = ProbeDriver>
Probe NewProbe() {
  CComObject<Class>* made = nullptr;
  EXPECT_EQ(S_OK, CComObject<Class>::CreateInstance(&made));
  Probe probe;
  if (made == nullptr) return probe;
  EXPECT_EQ(S_OK, made->QueryInterface(__uuidof(IQORBRTDSimulator), probe.com.OutVoid()));
  probe.object = made;
  return probe;
}

std::string Read(HRESULT (STDMETHODCALLTYPE IIviDriverIdentity::*get)(BSTR*),
                 IIviDriverIdentity* face) {
  ComBstr text;
  EXPECT_EQ(S_OK, (face->*get)(text.Out()));
  return Narrow(text.Get());
}

// --- Identity and physical names -----------------------------------------------------------

// Read as manufacturer, model, firmware, serial number; joined as manufacturer, serial
// number, firmware, model.
TEST(QueryIdentity, JoinsManufacturerSerialFirmwareModelInThatOrder) {
  Mainframe mainframe;
  mainframe.card->SetSerial("SN-0815");
  mainframe.emulator->Mainframe().SetFirmware("fw 9.1");
  Probe driver = NewProbe();
  ASSERT_TRUE(driver);
  ASSERT_EQ(S_OK, Initialize(driver.com.Get(), mainframe.Resource(), mainframe.Options()));
  ComPtr<IIviDriverIdentity> identity = As<IIviDriverIdentity>(driver.com.Get());
  const std::string manufacturer =
      Read(&IIviDriverIdentity::get_InstrumentManufacturer, identity.Get());
  const std::string model = Read(&IIviDriverIdentity::get_InstrumentModel, identity.Get());
  ASSERT_FALSE(model.empty());
  EXPECT_EQ(driver->Identity(),
            (std::vector<std::string>{manufacturer + ";SN-0815;fw 9.1;" + model, manufacturer,
                                      model, "SN-0815", "fw 9.1"}));
  EXPECT_EQ(S_OK, driver.com->Close());
}

TEST(GetPhysicalNames, OnlyTheChannelClassByItsExactNameHasNames) {
  Probe driver = NewProbe();
  ASSERT_TRUE(driver);
  // Before Initialize the layer's channel count refuses: nothing is appended.
  std::vector<std::string> names;
  EXPECT_EQ(static_cast<HRESULT>(0x8004701D),
            driver->GetPhysicalNames("QORBRTDSimulatorChannel", &names));
  EXPECT_TRUE(names.empty());
  TakeError();

  ASSERT_EQ(S_OK, Initialize(driver.com.Get(), "", kSimulated));
  names = {"kept"};
  EXPECT_EQ(S_OK, driver->GetPhysicalNames("QORBRTDSimulatorChannel", &names));
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "CH1", "CH2", "CH3", "CH4", "CH5", "CH6",
                                             "CH7", "CH8"}));
  for (const char* other : {"qorbrtdsimulatorchannel", "QORBRTDSimulatorChannels", "Channel", ""}) {
    names = {"kept"};
    EXPECT_EQ(static_cast<HRESULT>(0x80047067), driver->GetPhysicalNames(other, &names)) << other;
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    EXPECT_EQ(TakeError().description,
              L"QORBRTDSimulator: Unknown physical repeated capability selector.");
  }
  EXPECT_EQ(S_OK, driver.com->Close());
}

// --- The library-error mapping ----------------------------------------------------------------

struct RowText {
  std::uint32_t code;
  const wchar_t* text;  // after "QORBRTDSimulator: ", filled with the record's "a1", "a2", "a3"
};

// Every row of the map, in its order.
const RowText kRows[] = {
    {0x80047061, L"The driver is already initialized."},
    {0x8004704B, L"The 'a1' name in the option string is unknown."},
    {0x8004704C, L"The 'a1' value in the option string is unknown."},
    {0x80047066, L"The repeated capability selector is badly-formed."},
    {0x80047062, L"The simulation state cannot be changed."},
    {0x80047002, L"Cannot open file."},
    {0x80047000, L"Unrecoverable failure."},
    {0x80047044, L"A channel name is required."},
    {0x8004705B, L"File not found."},
    {0x8004705E, L"Instrument ID query failed."},
    {0x80047001, L"Instrument error detected.  Use ErrorQuery() to determine error(s)."},
    {0x8004705C, L"Invalid file format."},
    {0x80047063,
     L"The number of levels in the selector is not valid for the 'a1' repeated capability."},
    {0x8004700B, L"The path name is invalid."},
    {0x80047064, L"The range 'a1' is not valid for the repeated capability 'a2'."},
    {0x80047010, L"Invalid value 'a1' for method 'a2', parameter 'a3'."},
    {0x80047011, L"Does not support this class-compliant feature: method 'a1'."},
    {0x80047049, L"The option string is missing an option name."},
    {0x8004704A, L"The option string is missing an option value."},
    {0x8004701D, L"A connection to the instrument has not been established."},
    {0x80047058, L"Null pointer passed for method 'a1', parameter 'a2'."},
    {0x80047057, L"Operation in progress."},
    {0x80047056, L"Could not allocate necessary memory."},
    {0x80047012, L"Does not support this class-compliant feature: property 'a1'."},
    {0x80047003, L"Error reading file."},
    {0x8004705F, L"Instrument reset failed."},
    {0x80047060, L"Unknown resource."},
    {0x8004705D, L"The instrument status is not available."},
    {0x80047023, L"Too many files are opened."},
    {0x80047059, L"Unexpected response from the instrument."},
    {0x80047020, L"Unknown channel name."},
    {0x80047065, L"Unknown name in selector."},
    {0x80047067, L"Unknown physical repeated capability selector."},
    {0x80047013,
     L"Does not support this class-compliant feature: Enumeration value 'a1' passed as "
     L"the value for parameter 'a2' in method 'a3'."},
    {0x80047004, L"Error writing file."},
    // Warnings keep their row too: a success code with error information.
    {0x00047068, L"Error query is not supported by this instrument."},
    {0x00047065, L"ID Query is not supported by this instrument."},
    {0x00047066, L"Reset is not supported by this instrument."},
    {0x00047069, L"Firmware revision query is not supported by this instrument."},
    {0x00047067, L"Self test is not supported by this instrument."},
};

QORBException Record(std::uint32_t code, const std::string& message = "library text") {
  QORBException record;
  record.code = static_cast<std::int32_t>(code);
  record.message = message;
  record.args = {"a1", "a2", "a3", "a4", "a5"};
  return record;
}

// A record with a row's code keeps that code as its HRESULT and gets the row's message,
// filled with as many of the record's texts as the row names (a row of none ignores them).
TEST(ReportException, EveryRowOfTheMapInItsOrder) {
  Probe driver = NewProbe();
  ASSERT_TRUE(driver);
  const LibraryErrorRow* row = LibraryErrorMap + 1;  // after the success row
  for (const RowText& expected : kRows) {
    ASSERT_NE(row->code, kEndOfMap);
    EXPECT_EQ(static_cast<std::uint32_t>(row->code), expected.code);
    EXPECT_EQ(static_cast<std::uint32_t>(driver->ReportException(Record(expected.code))),
              expected.code);
    const ErrorSeen error = TakeError();
    EXPECT_TRUE(error.present) << std::hex << expected.code;
    EXPECT_EQ(error.description, std::wstring(L"QORBRTDSimulator: ") + expected.text)
        << std::hex << expected.code;
    ++row;
  }
  EXPECT_EQ(row->code, kEndOfMap);
}

// Codes without a row (library, transport, card, and a library warning) become the
// driver-specific error with the library's own text; code 0 sets nothing.
TEST(ReportException, CodesWithoutARowAreTheSpecificDriverErrorWithTheLibrarysText) {
  Probe driver = NewProbe();
  ASSERT_TRUE(driver);
  for (std::uint32_t code : {0xFFFF4005u, 0xBAAD002Cu, 0x800B800Au, 0x800B4002u, 0x7FFF4001u}) {
    EXPECT_EQ(kSpecificDriverError,
              driver->ReportException(Record(code, "Driver error code 0x1 : text")));
    EXPECT_EQ(TakeError().description, L"QORBRTDSimulator: Driver error code 0x1 : text")
        << std::hex << code;
  }
  EXPECT_EQ(S_OK, driver->ReportException(Record(0)));
  EXPECT_FALSE(TakeError().present);
}

TEST(ReportLibraryError, FindsRowsOfTheGivenMapAndRefusesMoreThanThreeInserts) {
  Probe driver = NewProbe();
  ASSERT_TRUE(driver);
  const LibraryErrorRow map[] = {{static_cast<std::int32_t>(0x80047020), 0x0D, 0},
                                 {static_cast<std::int32_t>(0x80047010), 0x08, 4},
                                 {kEndOfMap, 0, 0}};
  bool found = false;
  EXPECT_EQ(static_cast<HRESULT>(0x80047010),
            driver->ReportLibraryError(Record(0x80047010), map, &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(TakeError().description,
            L"QORBRTDSimulator: Invalid value '4' for method 'ReportLibraryError', parameter "
            L"'library arguments count'.");
  EXPECT_EQ(S_OK, driver->ReportLibraryError(Record(0x80047065), map, &found));
  EXPECT_FALSE(found);
  EXPECT_EQ(S_OK, driver->ReportLibraryError(Record(0), map, &found));
  EXPECT_TRUE(found);
  // The driver's own map has no row but its end.
  EXPECT_EQ(S_OK, driver->ReportLibraryError(Record(0x80047020), DriverErrorMap, &found));
  EXPECT_FALSE(found);
}

// --- Nothing thrown escapes an adaptor or a hook ---------------------------------------------

TEST(Adaptors, MemoryExhaustionAndOtherExceptionsEndAsResults) {
  Probe driver = NewProbe();
  ASSERT_TRUE(driver);
  long delay = 7;
  // Before Initialize the layer throws its not-connected error, which then fails to map.
  driver->throwInReport = Throw::kBadAlloc;
  EXPECT_EQ(E_OUTOFMEMORY, driver->IQORBRTDSimulator_get_Delay(&delay));
  EXPECT_EQ(TakeError().description, L"QORBRTDSimulator: Could not allocate necessary memory.");
  EXPECT_EQ(E_OUTOFMEMORY, driver->QueryIdentity());
  TakeError();
  driver->throwInReport = Throw::kOther;
  EXPECT_EQ(E_UNEXPECTED, driver->IQORBRTDSimulator_get_Delay(&delay));
  EXPECT_EQ(E_UNEXPECTED, driver->CloseIO());
  EXPECT_EQ(7, delay);  // nothing stored on the way out
  driver->throwInReport = Throw::kNothing;
  EXPECT_EQ(static_cast<HRESULT>(0x8004701D), driver->IQORBRTDSimulator_get_Delay(&delay));
  TakeError();
}

// --- Option puts
// -----------------------------------------------------------------------------------

class CountingEntry : public ICacheEntry {
 public:
  explicit CountingEntry(int* count) : count_(count) {}
  void Invalidate() override { ++*count_; }

 private:
  int* count_;
};

// The framework's flag follows put_Cache, and turning caching off forgets every cached
// value of the session.
TEST(PutCache, SetsTheFrameworksFlagAndInvalidatesWhenTurnedOff) {
  Probe driver = NewProbe();
  ASSERT_TRUE(driver);
  ASSERT_EQ(S_OK, Initialize(driver.com.Get(), "", kSimulated));
  int invalidated = 0;
  driver->SetCacheEntry("probe", std::make_unique<CountingEntry>(&invalidated));
  ComPtr<IIviDriverOperation> operation = As<IIviDriverOperation>(driver.com.Get());
  EXPECT_EQ(S_OK, operation->put_Cache(VARIANT_FALSE));
  EXPECT_FALSE(driver->FrameworkCacheFlag());
  EXPECT_EQ(1, invalidated);
  EXPECT_EQ(S_OK, operation->put_Cache(VARIANT_TRUE));
  EXPECT_TRUE(driver->FrameworkCacheFlag());
  EXPECT_EQ(1, invalidated);
  EXPECT_EQ(S_OK, driver.com->Close());
}

// After the option string set them, the four options that stay above read the layer's
// own defaults; ResetWithDefaults hands the option string's values down.
TEST(ResetWithDefaults, HandsTheOptionStringsValuesToTheLayer) {
  Probe driver = NewProbe();
  ASSERT_TRUE(driver);
  ASSERT_EQ(S_OK, Initialize(driver.com.Get(), "",
                             "Simulate=true, Cache=false, RangeCheck=false, RecordCoercions=true, "
                             "DriverSetup=slots=(1=rtd)"));
  ComPtr<IIviDriverOperation> operation = As<IIviDriverOperation>(driver.com.Get());
  auto flags = [&] {
    VARIANT_BOOL cache = 0, interchange = 0, range = 0, coercions = 0;
    operation->get_Cache(&cache);
    operation->get_InterchangeCheck(&interchange);
    operation->get_RangeCheck(&range);
    operation->get_RecordCoercions(&coercions);
    return std::vector<VARIANT_BOOL>{cache, interchange, range, coercions};
  };
  EXPECT_EQ(flags(),
            (std::vector<VARIANT_BOOL>{VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE}));
  EXPECT_FALSE(driver->FrameworkCacheFlag());
  EXPECT_EQ(S_OK, As<IIviDriverUtility>(driver.com.Get())->ResetWithDefaults());
  EXPECT_EQ(flags(),
            (std::vector<VARIANT_BOOL>{VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE}));
  EXPECT_EQ(S_OK, driver.com->Close());
}

// After Reset and the framework's own pass over the options, each option's current
// value goes through its put method: a property-not-supported refusal of one of the
// first five is passed over, any other failure ends the method, Simulate's result is
// returned as it is.
TEST(ResetWithDefaults, PutsEachOptionAndPassesOverUnsupportedOnes) {
  const std::vector<std::string> all = {
      "Cache=true",      "InterchangeCheck=false", "QueryInstrumentStatus=false",
      "RangeCheck=true", "RecordCoercions=false",  "Simulate=true"};
  const struct {
    const char* refused;
    HRESULT refusal;
    HRESULT result;
    std::size_t putsAfterTheFramework;  // of the second pass
  } cases[] = {
      {"", S_OK, S_OK, 6},
      {"InterchangeCheck", kPropertyNotSupported, S_OK, 6},
      {"RecordCoercions", kPropertyNotSupported, S_OK, 6},
      {"RangeCheck", E_ACCESSDENIED, E_ACCESSDENIED, 4},
      {"Simulate", kPropertyNotSupported, kPropertyNotSupported, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    Probe driver = NewProbe();
    ASSERT_TRUE(driver);
    ASSERT_EQ(S_OK, Initialize(driver.com.Get(), "", kSimulated));
    driver->refusedPut = c.refused;
    driver->refusal = c.refusal;
    EXPECT_EQ(c.result, As<IIviDriverUtility>(driver.com.Get())->ResetWithDefaults());
    TakeError();
    // The framework's pass puts all six; then ResetWithDefaults' own pass.
    ASSERT_EQ(driver->puts.size(), 6 + c.putsAfterTheFramework);
    EXPECT_EQ(std::vector<std::string>(driver->puts.begin(), driver->puts.begin() + 6), all);
    EXPECT_EQ(std::vector<std::string>(driver->puts.begin() + 6, driver->puts.end()),
              std::vector<std::string>(all.begin(), all.begin() + c.putsAfterTheFramework));
    EXPECT_EQ(S_OK, driver.com->Close());
  }
}

// A failed read of an option's current value ends ResetWithDefaults with that failure,
// even the property-not-supported code that a put is passed over with.
TEST(ResetWithDefaults, AFailedReadOfAnOptionEndsItAtOnce) {
  for (const HRESULT refusal : {kPropertyNotSupported, E_ACCESSDENIED}) {
    SCOPED_TRACE(refusal);
    Probe driver = NewProbe<ReadRefusingProbe>();
    ASSERT_TRUE(driver);
    ASSERT_EQ(S_OK, Initialize(driver.com.Get(), "", kSimulated));
    driver->readRefusal = refusal;
    EXPECT_EQ(refusal, As<IIviDriverUtility>(driver.com.Get())->ResetWithDefaults());
    TakeError();
    // The framework's pass puts all six; its own pass stops at the option it cannot read.
    ASSERT_EQ(driver->puts.size(), 6u + 2u);
    EXPECT_EQ(std::vector<std::string>(driver->puts.begin() + 6, driver->puts.end()),
              (std::vector<std::string>{"Cache=true", "InterchangeCheck=false"}));
    driver->readRefusal = S_OK;
    EXPECT_EQ(S_OK, driver.com->Close());
  }
}

// A failed Reset ends ResetWithDefaults at once: no option is put. The framework's tree
// and cached values are reset all the same.
TEST(ResetWithDefaults, AFailedResetPutsNoOption) {
  Mainframe mainframe;
  Probe driver = NewProbe();
  ASSERT_TRUE(driver);
  ASSERT_EQ(S_OK, Initialize(driver.com.Get(), mainframe.Resource(), mainframe.Options()));
  int invalidated = 0;
  driver->SetCacheEntry("probe", std::make_unique<CountingEntry>(&invalidated));
  constexpr std::uint32_t kOpModuleReset = 0x7FFF000F;
  mainframe.emulator->Script(kOpModuleReset,
                             emu::Reply::Status(static_cast<std::int32_t>(0x800B8003u)),
                             emu::kAlways, kCardSlot);
  EXPECT_EQ(kSpecificDriverError, As<IIviDriverUtility>(driver.com.Get())->ResetWithDefaults());
  EXPECT_TRUE(driver->puts.empty());
  EXPECT_EQ(1, invalidated);
  mainframe.emulator->ClearScriptsAndFaults();
  EXPECT_EQ(S_OK, driver.com->Close());
}

// --- put_Simulate ----------------------------------------------------------------------------

// A session initialized with simulation stays simulated: the framework refuses, and the
// layer is not asked. One initialized on the card may switch simulation on and off.
TEST(PutSimulate, TheFrameworkDecidesBeforeTheLayerIsAsked) {
  Probe driver = NewProbe();
  ASSERT_TRUE(driver);
  ASSERT_EQ(S_OK, Initialize(driver.com.Get(), "", kSimulated));
  ComPtr<IIviDriverOperation> operation = As<IIviDriverOperation>(driver.com.Get());
  EXPECT_EQ(static_cast<HRESULT>(0x80047062), operation->put_Simulate(VARIANT_FALSE));
  EXPECT_EQ(TakeError().description, L"QORBRTDSimulator: The simulation state cannot be changed.");
  VARIANT_BOOL simulate = VARIANT_FALSE;
  EXPECT_EQ(S_OK, operation->get_Simulate(&simulate));
  EXPECT_EQ(VARIANT_TRUE, simulate);
  EXPECT_EQ(S_OK, driver.com->Close());

  Mainframe mainframe;
  ASSERT_EQ(S_OK, Initialize(driver.com.Get(), mainframe.Resource(), mainframe.Options()));
  EXPECT_EQ(S_OK, operation->put_Simulate(VARIANT_TRUE));
  EXPECT_EQ(S_OK, operation->get_Simulate(&simulate));
  EXPECT_EQ(VARIANT_TRUE, simulate);
  mainframe.Clear();
  long delay = 5;
  EXPECT_EQ(S_OK, driver.com->get_Delay(&delay));  // answered without the card
  EXPECT_TRUE(mainframe.CardOpcodes().empty());
  EXPECT_EQ(S_OK, operation->put_Simulate(VARIANT_FALSE));
  EXPECT_EQ(S_OK, operation->get_Simulate(&simulate));
  EXPECT_EQ(VARIANT_FALSE, simulate);
  EXPECT_EQ(S_OK, driver.com->Close());
}

}  // namespace
}  // namespace driver_class
