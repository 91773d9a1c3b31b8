// Hostile arguments at the C interface, in one table run over the driver in simulation:
// every kind of pointer null, sizes and counts negative or beyond any buffer, numbers at
// the ends of their range, selectors that are no selectors (over-long, garbage bytes,
// unbalanced, counting past 32 bits, format directives), from the test's thread and from
// threads in each kind of apartment. Every call ends with a clear status and, where the
// function records one, the session's text; none crashes, hangs or writes where it was
// given no room.
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "tests/wine/capi/real_driver_fixture.h"

namespace capi_test {
namespace {

constexpr ViStatus kNull = S(0xBFFA0058);
constexpr ViStatus kBadlyFormed = S(0xBFFA0066);
constexpr ViStatus kBadRange = S(0xBFFA0064);
constexpr ViStatus kUnknownChannel = S(0xBFFA0067);
constexpr ViStatus kInvalidValue = S(0xBFFA0010);
constexpr ViStatus kUnknownAttribute = S(0xBFFA000C);
constexpr ViStatus kUnknownChannelName = S(0xBFFA0020);

// A buffer with a guard after the room a call is told about: whatever a call writes
// must stay inside that room.
struct GuardedBuffer {
  static constexpr std::size_t kRoom = 512;
  char bytes[kRoom + 16];
  GuardedBuffer() { std::memset(bytes, '#', sizeof bytes); }
  char* Get() { return bytes; }
  bool GuardIntact() const {
    for (std::size_t i = kRoom; i < sizeof bytes; ++i) {
      if (bytes[i] != '#') return false;
    }
    return true;
  }
};

struct Row {
  const char* what;
  std::function<ViStatus(ViSession)> call;
  ViStatus status;
  const char* text = nullptr;  // the session's text afterwards, when the call records one
};

// Positive statuses of the copy rules: the needed size.
constexpr ViStatus Needed(const char* text) { return static_cast<ViStatus>(std::char_traits<char>::length(text) + 1); }

// A call that copies a text: with no buffer it must answer the size the text needs,
// the text it writes when given room. Success when both agree.
std::function<ViStatus(ViSession)> NeedsWhatItFills(std::function<ViStatus(ViSession, char*)> call) {
  return [call](ViSession v) {
    char text[256] = "";
    const ViStatus filled = call(v, text);
    if (filled != VI_SUCCESS) return filled;
    const ViStatus needed = call(v, nullptr);
    return needed == static_cast<ViStatus>(std::strlen(text) + 1) ? VI_SUCCESS : needed;
  };
}

std::vector<Row> NullPointerRows() {
  return {
      {"init: no session out", [](ViSession) { return QORBRTDSimulator_init(nullptr, 0, 0, nullptr); }, kNull},
      {"InitWithOptions: no session out",
       [](ViSession) { return QORBRTDSimulator_InitWithOptions(nullptr, 1, 1, nullptr, nullptr); }, kNull},
      {"error_message: no buffer",
       [](ViSession v) { return QORBRTDSimulator_error_message(v, S(0xBFFA0058), nullptr); },
       Needed("Null pointer passed for method %1, parameter %2.")},
      {"GetError: no code, no buffer", [](ViSession v) { return QORBRTDSimulator_GetError(v, nullptr, 64, nullptr); },
       Needed("marker")},
      {"LockSession and UnlockSession: no flag",
       [](ViSession v) {
         const ViStatus locked = QORBRTDSimulator_LockSession(v, nullptr);
         const ViStatus unlocked = QORBRTDSimulator_UnlockSession(v, nullptr);
         return locked != VI_SUCCESS ? locked : unlocked;
       },
       VI_SUCCESS},
      {"GetAttributeViBoolean: no value",
       [](ViSession v) { return QORBRTDSimulator_GetAttributeViBoolean(v, nullptr, IVI_ATTR_CACHE, nullptr); }, kNull,
       "Parameter AttributeValue is VI_NULL."},
      {"GetAttributeViInt32: no value",
       [](ViSession v) {
         return QORBRTDSimulator_GetAttributeViInt32(v, nullptr, QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT, nullptr);
       },
       kNull, "Parameter AttributeValue is VI_NULL."},
      {"GetAttributeViReal64: no value",
       [](ViSession v) {
         return QORBRTDSimulator_GetAttributeViReal64(v, "CH1", QORBRTDSIMULATOR_ATTR_OUTPUT, nullptr);
       },
       kNull, "Parameter AttributeValue is VI_NULL."},
      {"GetAttributeViSession: no value",
       [](ViSession v) { return QORBRTDSimulator_GetAttributeViSession(v, nullptr, IVI_ATTR_CACHE, nullptr); },
       S(0xBFFA0015), "Wrong attribute accessor invoked for attribute type."},
      {"GetAttributeViString: no buffer",
       [](ViSession v) {
         return QORBRTDSimulator_GetAttributeViString(v, nullptr, IVI_ATTR_SPECIFIC_DRIVER_PREFIX, 64, nullptr);
       },
       Needed("QORBRTDSimulator")},
      {"SetAttributeViString: no value",
       [](ViSession v) {
         return QORBRTDSimulator_SetAttributeViString(
             v, nullptr, QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_REFERENCE_CHANNEL, nullptr);
       },
       VI_SUCCESS},
      {"Read: no channel, no value", [](ViSession v) { return QORBRTDSimulator_Read(v, nullptr, 1000, nullptr); },
       kNull, "Parameter Value is VI_NULL."},
      {"GetRawDac: no value", [](ViSession v) { return QORBRTDSimulator_GetRawDac(v, nullptr, nullptr); }, kNull,
       "Parameter RawDac is VI_NULL."},
      {"GetRawDigipot: no value", [](ViSession v) { return QORBRTDSimulator_GetRawDigipot(v, nullptr, nullptr); },
       kNull, "Parameter RawDigipot is VI_NULL."},
      {"GetVoltageGain: no value", [](ViSession v) { return QORBRTDSimulator_GetVoltageGain(v, nullptr, nullptr); },
       kNull, "Parameter VoltageGain is VI_NULL."},
      {"GetCurrentGain: no value", [](ViSession v) { return QORBRTDSimulator_GetCurrentGain(v, nullptr, nullptr); },
       kNull, "Parameter CurrentGain is VI_NULL."},
      {"GetRawVoltage: no value", [](ViSession v) { return QORBRTDSimulator_GetRawVoltage(v, nullptr, nullptr); },
       kNull, "Parameter RawVoltage is VI_NULL."},
      {"GetRawCurrent: no value", [](ViSession v) { return QORBRTDSimulator_GetRawCurrent(v, nullptr, nullptr); },
       kNull, "Parameter RawCurrent is VI_NULL."},
      {"Write: no channel", [](ViSession v) { return QORBRTDSimulator_Write(v, nullptr, 1000, 1.0); },
       kUnknownChannelName, "QORBRTDSimulator: Unknown channel name."},
      {"WriteFile: no data", [](ViSession v) { return QORBRTDSimulator_WriteFile(v, 1, 0, nullptr); }, VI_SUCCESS},
      {"SetRawDac: no channel", [](ViSession v) { return QORBRTDSimulator_SetRawDac(v, nullptr, 1); },
       kUnknownChannelName, "QORBRTDSimulator: Unknown channel name."},
      {"OpenLogFile: no name, no mode", [](ViSession v) { return QORBRTDSimulator_OpenLogFile(v, nullptr, nullptr); },
       S(0xBFFA4001),
       "QORBRTDSimulator: Driver error code 0xffff400a : Invalid log file access mode.  Valid modes are 'w' for "
       "write, or 'a' for append."},
      {"GetChannelName: no buffer", [](ViSession v) { return QORBRTDSimulator_GetChannelName(v, 1, 64, nullptr); },
       Needed("CH1")},
      {"ReadFile: no buffer", [](ViSession v) { return QORBRTDSimulator_ReadFile(v, 1, 64, nullptr); }, Needed("")},
      {"GetNextCoercionRecord: no buffer",
       [](ViSession v) { return QORBRTDSimulator_GetNextCoercionRecord(v, 64, nullptr); }, Needed("")},
      {"GetNextInterchangeWarning: no buffer",
       [](ViSession v) { return QORBRTDSimulator_GetNextInterchangeWarning(v, 64, nullptr); }, Needed("")},
      {"error_query: no code, no buffer", [](ViSession v) { return QORBRTDSimulator_error_query(v, nullptr, nullptr); },
       kNull, "Parameter ErrorCode is VI_NULL."},
      {"error_query: no buffer",
       NeedsWhatItFills([](ViSession v, char* t) {
         ViInt32 code = 0;
         return QORBRTDSimulator_error_query(v, &code, t);
       }),
       VI_SUCCESS},
      {"self_test: no result, no buffer", [](ViSession v) { return QORBRTDSimulator_self_test(v, nullptr, nullptr); },
       kNull, "Parameter TestResult is VI_NULL."},
      {"self_test: no buffer",
       NeedsWhatItFills([](ViSession v, char* t) {
         ViInt16 result = 0;
         return QORBRTDSimulator_self_test(v, &result, t);
       }),
       VI_SUCCESS},
      {"revision_query: no buffers",
       NeedsWhatItFills([](ViSession v, char* t) {
         char second[256];
         return QORBRTDSimulator_revision_query(v, t, t == nullptr ? nullptr : second);
       }),
       VI_SUCCESS},
      {"ConfigureTemperature: no selector",
       [](ViSession v) { return QORBRTDSimulator_ConfigureTemperature(v, nullptr, 1000, 1000); }, kUnknownChannel},
      // No points, or a count no array can hold, pass no array; the driver refuses it
      // as it cannot read its bounds, without an error text of its own.
      {"PutPresetPoints: no points", [](ViSession v) { return QORBRTDSimulator_PutPresetPoints(v, "CH1", 3, nullptr); },
       VI_ERROR, "marker"},
      {"GetCoefficients: no array, no size",
       [](ViSession v) { return QORBRTDSimulator_GetCoefficients(v, "CH1", 8, nullptr, nullptr); }, kNull,
       "Parameter RTDActualSize is VI_NULL."},
      {"GetCoefficients: no array",
       [](ViSession v) {
         ViInt32 actual = -7;
         return QORBRTDSimulator_GetCoefficients(v, "CH1", 8, nullptr, &actual);
       },
       VI_ERROR},
      {"GetPresetPoints: no array, no size",
       [](ViSession v) { return QORBRTDSimulator_GetPresetPoints(v, "CH1", 8, nullptr, nullptr); }, kNull,
       "Parameter PresetPointsActualSize is VI_NULL."},
  };
}

// Sizes and counts that no buffer has, and numbers at the ends of their range. Buffers
// get a room of GuardedBuffer::kRoom bytes; a size beyond it is allowed only where the
// copy rules promise to write no more than the text.
GuardedBuffer& SizeBuffer() {
  static GuardedBuffer buffer;
  return buffer;
}

std::vector<Row> SizeRows() {
  static GuardedBuffer& buffer = SizeBuffer();
  static double array[64];
  static ViInt32 actual;
  return {
      {"GetChannelName: size -1", [](ViSession v) { return QORBRTDSimulator_GetChannelName(v, 1, -1, buffer.Get()); },
       VI_SUCCESS},
      {"GetChannelName: smallest size",
       [](ViSession v) { return QORBRTDSimulator_GetChannelName(v, 1, INT_MIN, buffer.Get()); }, VI_SUCCESS},
      {"GetChannelName: largest size",
       [](ViSession v) { return QORBRTDSimulator_GetChannelName(v, 1, INT_MAX, buffer.Get()); }, VI_SUCCESS},
      {"GetChannelName: size 1", [](ViSession v) { return QORBRTDSimulator_GetChannelName(v, 1, 1, buffer.Get()); },
       Needed("CH1")},
      {"GetChannelName: index 0", [](ViSession v) { return QORBRTDSimulator_GetChannelName(v, 0, 64, buffer.Get()); },
       kInvalidValue},
      {"GetChannelName: smallest index",
       [](ViSession v) { return QORBRTDSimulator_GetChannelName(v, INT_MIN, 64, buffer.Get()); }, kInvalidValue},
      {"GetChannelName: largest index",
       [](ViSession v) { return QORBRTDSimulator_GetChannelName(v, INT_MAX, 64, buffer.Get()); }, kInvalidValue},
      {"GetAttributeViString: smallest size",
       [](ViSession v) {
         return QORBRTDSimulator_GetAttributeViString(v, "", IVI_ATTR_SPECIFIC_DRIVER_PREFIX, INT_MIN, buffer.Get());
       },
       VI_SUCCESS},
      {"GetAttributeViString: largest size",
       [](ViSession v) {
         return QORBRTDSimulator_GetAttributeViString(v, "", IVI_ATTR_SPECIFIC_DRIVER_PREFIX, INT_MAX, buffer.Get());
       },
       VI_SUCCESS},
      {"ReadFile: smallest size and set",
       [](ViSession v) { return QORBRTDSimulator_ReadFile(v, INT_MIN, INT_MIN, buffer.Get()); }, VI_SUCCESS},
      {"GetError: smallest size",
       [](ViSession v) {
         ViStatus code = 0;
         return QORBRTDSimulator_GetError(v, &code, INT_MIN, buffer.Get());
       },
       VI_SUCCESS},
      {"GetNextCoercionRecord: largest size",
       [](ViSession v) { return QORBRTDSimulator_GetNextCoercionRecord(v, INT_MAX, buffer.Get()); }, VI_SUCCESS},
      {"GetCoefficients: smallest size",
       [](ViSession v) { return QORBRTDSimulator_GetCoefficients(v, "CH1", INT_MIN, array, &actual); }, VI_SUCCESS},
      {"GetCoefficients: largest size",
       [](ViSession v) { return QORBRTDSimulator_GetCoefficients(v, "CH1", INT_MAX, array, &actual); }, VI_SUCCESS},
      {"PutPresetPoints: count -1", [](ViSession v) { return QORBRTDSimulator_PutPresetPoints(v, "CH1", -1, array); },
       VI_ERROR, "marker"},
      {"PutPresetPoints: smallest count",
       [](ViSession v) { return QORBRTDSimulator_PutPresetPoints(v, "CH1", INT_MIN, array); }, VI_ERROR, "marker"},
      {"PutPresetPoints: largest count, no points",
       [](ViSession v) { return QORBRTDSimulator_PutPresetPoints(v, "CH1", INT_MAX, nullptr); }, VI_ERROR, "marker"},
      {"PutPresetPoints: eleven points",
       [](ViSession v) { return QORBRTDSimulator_PutPresetPoints(v, "CH1", 11, array); }, S(0xBFFA4001)},
      {"Load: smallest set", [](ViSession v) { return QORBRTDSimulator_Load(v, INT_MIN); }, VI_SUCCESS},
      {"Save: largest set and password", [](ViSession v) { return QORBRTDSimulator_Save(v, INT_MAX, INT_MAX); },
       VI_SUCCESS},
      // Enumerations go to the card unchanged; in simulation nothing refuses them.
      {"mode: smallest value",
       [](ViSession v) { return QORBRTDSimulator_SetAttributeViInt32(v, "", QORBRTDSIMULATOR_ATTR_MODE, INT_MIN); },
       VI_SUCCESS},
      {"output: not a number",
       [](ViSession v) {
         return QORBRTDSimulator_SetAttributeViReal64(v, "CH1", QORBRTDSIMULATOR_ATTR_OUTPUT,
                                                      std::numeric_limits<double>::quiet_NaN());
       },
       VI_SUCCESS},
      {"output: infinite",
       [](ViSession v) {
         return QORBRTDSimulator_SetAttributeViReal64(v, "CH1", QORBRTDSIMULATOR_ATTR_OUTPUT,
                                                      -std::numeric_limits<double>::infinity());
       },
       VI_SUCCESS},
      {"attribute id: smallest",
       [](ViSession v) {
         ViInt32 value = 0;
         return QORBRTDSimulator_GetAttributeViInt32(v, "", INT_MIN, &value);
       },
       kUnknownAttribute, "Attribute ID not recognized."},
      {"attribute id: -1",
       [](ViSession v) { return QORBRTDSimulator_SetAttributeViBoolean(v, "", -1, VI_TRUE); }, kUnknownAttribute,
       "Attribute ID not recognized."},
  };
}

// Selector texts that no caller should pass, through a function on every selected
// channel, a channel attribute and a first-channel array read; and the same texts as
// the calibration card's channel name, which is no selector and goes to the driver.
struct SelectorCase {
  const char* what;
  std::string selector;
  ViStatus status;  // of the selector functions
};

std::vector<SelectorCase> SelectorCases() {
  std::string repeated;
  for (int i = 0; i < 20000; ++i) repeated += "CH1,";
  std::string levels;
  for (int i = 0; i < 20000; ++i) levels += "CH1:";
  return {
      {"one megabyte of name", std::string(1 << 20, 'C'), kUnknownChannel},
      // More than the selector's limit of names: refused before anything is made.
      {"one name many times", repeated, kBadRange},
      // Only a path's first level names its channel.
      {"many levels", levels, VI_SUCCESS},
      {"bytes above 127", "CH\x80\xFF", kBadlyFormed},
      {"control characters", "CH1\x01\x1B[2J", kBadlyFormed},
      {"unbalanced bracket", "[CH1,CH2", kBadlyFormed},
      {"nested brackets", "[[[[CH1]]]]", kBadlyFormed},
      {"range without end", "CH1-", kBadlyFormed},
      {"range without start", "-CH1", kBadlyFormed},
      {"range beyond 32 bits", "CH1-CH99999999999999999999", kBadRange},
      {"range from beyond 32 bits", "CH4294967297-CH4294967298", kBadRange},
      {"huge range", "CH1-CH2147483647", kBadRange},
      {"format directives", "%s%n%x%p", kBadlyFormed},
      {"colons only", ":::", VI_ERROR},
  };
}

void RunRows(ViSession vi, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MarkError(vi);
    const ViStatus status = row.call(vi);
    EXPECT_EQ(status, row.status) << std::hex << status << " " << ErrorOf(vi).text;
    if (row.text != nullptr) EXPECT_EQ(ErrorOf(vi).text, row.text);
  }
}

void RunSelectors(ViSession vi) {
  for (const SelectorCase& c : SelectorCases()) {
    SCOPED_TRACE(c.what);
    const char* selector = c.selector.c_str();
    EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, selector), c.status) << ErrorOf(vi).text;
    EXPECT_EQ(QORBRTDSimulator_SetAttributeViBoolean(vi, selector, QORBRTDSIMULATOR_ATTR_ENABLED, VI_TRUE), c.status);
    double array[8];
    ViInt32 actual = -7;
    const ViStatus read = QORBRTDSimulator_GetCoefficients(vi, selector, 8, array, &actual);
    if (c.status == VI_SUCCESS) {
      EXPECT_EQ(read, VI_SUCCESS);
    } else {
      EXPECT_NE(read, VI_SUCCESS);
      EXPECT_EQ(actual, -7);
    }
    // As a calibration channel the text reaches the driver, which refuses the name.
    ViInt32 value = -7;
    const ViStatus raw = QORBRTDSimulator_GetRawDac(vi, selector, &value);
    EXPECT_TRUE(raw == VI_SUCCESS || raw < 0) << std::hex << raw;
  }
}

// The whole table on a simulated session of the calling thread.
void RunTable() {
  ViSession vi = OpenSimulatedSession();
  ASSERT_NE(vi, VI_NULL) << ErrorOf(VI_NULL).text;
  RunRows(vi, NullPointerRows());
  RunRows(vi, SizeRows());
  EXPECT_TRUE(SizeBuffer().GuardIntact()) << "a copy wrote beyond the text it copied";
  RunSelectors(vi);
  EXPECT_EQ(QORBRTDSimulator_close(vi), VI_SUCCESS);
}

using BadInput = RealDriverTest;

TEST_F(BadInput, OnTheTestsThread) { RunTable(); }

// A thread's apartment as its owner left it; the driver class is registered in each
// apartment that makes a driver, as class objects are per apartment.
enum class Apartment { kNone, kMultithreaded, kSingleThreaded };

void RunOnThread(Apartment apartment) {
  std::thread([apartment] {
    if (apartment == Apartment::kMultithreaded) ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    if (apartment == Apartment::kSingleThreaded) {
      ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
      DriverClassRegistration registration;
      ASSERT_TRUE(registration.Available());
      RunTable();
    } else {
      RunTable();
    }
    if (apartment != Apartment::kNone) CoUninitialize();
  }).join();
}

TEST_F(BadInput, OnAThreadWithoutCom) { RunOnThread(Apartment::kNone); }
TEST_F(BadInput, OnAThreadInTheMultithreadedApartment) { RunOnThread(Apartment::kMultithreaded); }
TEST_F(BadInput, OnAThreadInASingleThreadedApartment) { RunOnThread(Apartment::kSingleThreaded); }

TEST_F(BadInput, ACutTextStaysInsideTheRoomItWasGiven) {
  ViSession vi = OpenSimulated();
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_GT(QORBRTDSimulator_GetAttributeViString(vi, "", IVI_ATTR_SPECIFIC_DRIVER_DESCRIPTION, 8, buffer), 8);
  EXPECT_EQ(std::strlen(buffer), 7u);
  EXPECT_EQ(std::string(buffer + 8, 8), std::string(8, '#'));
}

// Caller texts full of format directives land where the driver builds messages around
// them: an option string's leftover, a calibration channel name, a log file's mode, a
// trace file name, a host name. Each call fails with a clear status, and an error text
// that shows the caller's text shows it as it was given, never as directives obeyed.
TEST_F(BadInput, FormatDirectivesInCallerTextsAreCarriedAsText) {
  const std::string directives = "%s%n%x%p%1!s!%2%%";
  ViSession vi = OpenSimulated();
  const std::string options = std::string(kSimulatedOptions) + ", " + directives;
  const std::string host = "TCPIP0::" + directives + "::INSTR";
  const std::string traceName = std::string(kSimulatedOptions) + ", Trace=true, TraceName=*:" + directives;
  struct Case {
    const char* what;
    std::function<ViStatus(ViSession*)> call;
  } cases[] = {
      {"option string",
       [&](ViSession* v) {
         return QORBRTDSimulator_InitWithOptions(const_cast<char*>("TCPIP0::x::INSTR"), 0, 0, options.c_str(), v);
       }},
      {"resource name",
       [&](ViSession* v) {
         return QORBRTDSimulator_InitWithOptions(const_cast<char*>(host.c_str()), 0, 0, "", v);
       }},
      {"trace file name",
       [&](ViSession* v) {
         return QORBRTDSimulator_InitWithOptions(const_cast<char*>("TCPIP0::x::INSTR"), 0, 0, traceName.c_str(), v);
       }},
      {"calibration channel",
       [&](ViSession* v) { *v = vi; return QORBRTDSimulator_Write(vi, directives.c_str(), 1000, 1.0); }},
      {"reference channel",
       [&](ViSession* v) {
         *v = vi;
         return QORBRTDSimulator_SetAttributeViString(
             vi, "", QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_REFERENCE_CHANNEL, directives.c_str());
       }},
      {"log file mode",
       [&](ViSession* v) {
         *v = vi;
         return QORBRTDSimulator_OpenLogFile(vi, "qorb_directives.log", directives.c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViSession session = VI_NULL;
    IviSession_ClearError(VI_NULL);
    const ViStatus status = c.call(&session);
    EXPECT_LT(status, 0);
    const std::string text = ErrorOf(session).text;
    EXPECT_FALSE(text.empty());
    const bool shown = text.find(directives) != std::string::npos;
    EXPECT_TRUE(shown || text.find('%') == std::string::npos) << text;
    if (session != VI_NULL && session != vi) QORBRTDSimulator_close(session);
  }
}

// A session closed while another thread is using it: every call of that thread ends with
// success, the closed driver's refusal, the table's refusal once close has revoked the
// driver's entry, or the lookup's status once the handle is gone.
TEST_F(BadInput, CallsRacingCloseEndCleanly) {
  constexpr ViStatus kInvalidSession = S(0xBFFA1190);
  constexpr ViStatus kNotInitialized = S(0xBFFA001D);
  constexpr ViStatus kRevoked = S(0xBFFA0000);
  for (int round = 0; round < 10; ++round) {
    ViSession vi = OpenSimulated();
    sessions_.clear();  // closed here
    std::atomic<int> calls{0};
    std::atomic<int> unexpected{0};
    std::atomic<bool> done{false};
    std::atomic<ViStatus> seen{VI_SUCCESS};
    std::thread user([&] {
      for (int i = 0; i < 100000 && !done; ++i) {
        ViReal64 value = 0;
        const ViStatus status = QORBRTDSimulator_GetAttributeViReal64(vi, "CH1", QORBRTDSIMULATOR_ATTR_OUTPUT, &value);
        ++calls;
        if (status == kInvalidSession) done = true;
        else if (status != VI_SUCCESS && status != kNotInitialized && status != kRevoked) {
          ++unexpected;
          seen = status;
        }
      }
      done = true;
    });
    while (calls < 20 && !done) Sleep(0);
    EXPECT_EQ(QORBRTDSimulator_close(vi), VI_SUCCESS);
    user.join();
    EXPECT_EQ(unexpected, 0) << std::hex << seen.load();
  }
}

}  // namespace
}  // namespace capi_test
