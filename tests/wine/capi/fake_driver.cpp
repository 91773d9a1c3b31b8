/*
 * Stands in for a COM instrument driver, so that client code can be tested without the real one. A
 * registered class factory builds FakeDriver objects, which hand out facets of themselves and one
 * FakeChannel per channel name. Most methods go through a Site, which builds a text key and passes
 * the call to the single World. World logs the call, returns a scripted failure if one matches,
 * and otherwise keeps property values, so a put can be read back by a get. A test therefore resets
 * World, scripts failures and values, registers the factory, runs the client, and then inspects
 * the recorded calls.
 */
#include "tests/wine/capi/fake_driver.h"

#include <oleauto.h>

#include <cstdio>
#include <type_traits>

namespace fake {

// Passing -1 as the length makes the count n include the terminator, so the string is sized n - 1.
// "CH1" gives n = 4 and a size of 3; the second call writes 4 bytes, the last landing on the
// string's own terminator. An empty text gives n = 1 and skips that call, and a failed conversion
// gives n = 0 and an empty result.
std::string Narrow(const wchar_t* text) {
  if (text == nullptr) return "<null>";
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  return out;
}

World& World::Get() {
  static World world;
  return world;
}

// Clears the log, scripted failures and stored values, so it has to run before a test scripts
// anything. The counts of live drivers and channels are left alone, because objects from before
// the reset may still be released after it.
void World::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
  failures_.clear();
  values_.clear();
  channels_.clear();
  for (int i = 1; i <= 8; ++i) channels_.push_back(L"CH" + std::to_wstring(i));
  initializeCount_ = 0;
}

// A second failure for the same key replaces the first. It is not used up by a matching call: it
// keeps applying until Reset.
void World::Fail(const std::string& key, HRESULT hr, const std::wstring& description, bool withInfo) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_[key] = Failure{hr, description, withInfo};
}

// The key must be spelled as Site spells it, such as "Channel[CH1].Output", with no "get_". The
// value must hold the type the getter reads, since the conversion back uses std::get.
void World::Set(const std::string& key, const Value& value) { Store(key, value); }

// Drivers ask for this list on each lookup, so a change also affects drivers that already exist.
void World::SetChannels(const std::vector<std::wstring>& names) {
  std::lock_guard<std::mutex> lock(mutex_);
  channels_ = names;
}

std::vector<std::string> World::Calls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

void World::ClearCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

std::vector<std::wstring> World::Channels() {
  std::lock_guard<std::mutex> lock(mutex_);
  return channels_;
}

namespace {

// Leaves an error object on the calling thread, where a COM client picks it up with GetErrorInfo
// after seeing the failed HRESULT. SetErrorInfo takes its own reference, so both local ones are
// released here. The casts are needed because the setters take non-const strings.
void SetErrorDescription(const std::wstring& description) {
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return;
  create->SetDescription(const_cast<wchar_t*>(description.c_str()));
  create->SetSource(const_cast<wchar_t*>(L"QORBRTDSimulator"));
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
}

}  // namespace

// key is "Iface[CHn].Method" or "Iface.Method"; a failure scripted for the channel wins
// over one for every channel.
HRESULT World::Enter(const std::string& call, const std::string& key) {
  Failure failure{S_OK, L"", false};
  {
    // The lock covers just the log and the lookup. The failure is copied out so that the COM calls
    // that publish its description run without the mutex held.
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged before the failure lookup, so calls that are made to fail show up in the record too.
    calls_.push_back(call);
    auto found = failures_.find(key);
    if (found == failures_.end()) {
      std::string general = key;
      std::size_t open = general.find('[');
      // Cuts out the bracketed channel: in "Channel[CH3].get_Output" the brackets sit at 7 and 11,
      // so 5 characters go and "Channel.get_Output" is left. A key without brackets is looked up
      // again unchanged and misses again.
      if (open != std::string::npos) general.erase(open, general.find(']') - open + 1);
      found = failures_.find(general);
    }
    if (found == failures_.end()) return S_OK;
    failure = found->second;
  }
  if (failure.withInfo) SetErrorDescription(failure.description);
  return failure.hr;
}

// The fallback is returned but not stored, so a key stays unset until Set or a put writes it.
Value World::Load(const std::string& key, const Value& fallback) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = values_.find(key);
  return found == values_.end() ? fallback : found->second;
}

void World::Store(const std::string& key, const Value& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[key] = value;
}

// ---- rendering and converting values -------------------------------------------

namespace {

// The Arg overloads turn one argument into the text shown in the call log. A null BSTR appears as
// "<null>", which keeps it distinct from an empty one.
std::string Arg(BSTR text) { return Narrow(text); }
// VARIANT_TRUE is -1, so a true flag appears in the log as "-1" and a false one as "0".
std::string Arg(short value) { return std::to_string(value); }  // VARIANT_BOOL
std::string Arg(LONG value) { return std::to_string(value); }
std::string Arg(double value) {
  char text[64];
  // %g keeps six significant digits and drops trailing zeros: 100.0 is logged as "100" and 0.25 as
  // "0.25". Expected log lines in tests have to match this form.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
// The enable_if keeps this overload out of the running for non-enum types, so each driver enum is
// logged by its number without an overload of its own.
template <class E, class = std::enable_if_t<std::is_enum<E>::value>>
std::string Arg(E value) {
  return std::to_string(static_cast<long>(value));
}

// Expects a one-dimensional array of doubles, as SafeArrayGetElement copies the raw element into
// v. Indexes run from the array's own lower bound, which need not be 0. For an empty array the
// upper bound is one below the lower, so the loop does not run.
std::vector<double> ArrayValues(SAFEARRAY* array) {
  std::vector<double> values;
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    double v = 0;
    SafeArrayGetElement(array, &i, &v);
    values.push_back(v);
  }
  return values;
}

std::string Arg(SAFEARRAY** array) {
  if (array == nullptr || *array == nullptr) return "<null>";
  std::string out = "[";
  for (double v : ArrayValues(*array)) out += (out.size() > 1 ? "," : "") + Arg(v);
  return out + "]";
}

// The fold over the comma operator runs left to right, so arguments appear in the order they were
// passed, as in "3,0.5". With no arguments the result is an empty string.
template <class... A>
std::string Args(A... args) {
  std::string out;
  bool first = true;
  ((out += (first ? "" : ","), out += Arg(args), first = false), ...);
  return out;
}

// The ToCom overloads are chosen by the type of the out parameter, and each reads one fixed
// alternative of the Value. If a test stored another type, such as a double for a LONG property,
// std::get throws std::bad_variant_access.
void ToCom(const Value& v, VARIANT_BOOL* out) { *out = std::get<bool>(v) ? VARIANT_TRUE : VARIANT_FALSE; }
void ToCom(const Value& v, LONG* out) { *out = std::get<long>(v); }
void ToCom(const Value& v, double* out) { *out = std::get<double>(v); }
// Allocates a new BSTR on each read, which the caller owns and frees with SysFreeString.
void ToCom(const Value& v, BSTR* out) { *out = SysAllocString(std::get<std::wstring>(v).c_str()); }
template <class E, class = std::enable_if_t<std::is_enum<E>::value>>
void ToCom(const Value& v, E* out) {
  *out = static_cast<E>(std::get<long>(v));
}

// The FromCom overloads mirror ToCom: they must store the same alternative that ToCom reads for
// that type, or a put followed by a get would throw. Here any nonzero flag becomes true, so it
// reads back as VARIANT_TRUE.
Value FromCom(VARIANT_BOOL v) { return Value(v != 0); }
Value FromCom(LONG v) { return Value(static_cast<long>(v)); }
Value FromCom(double v) { return Value(v); }
// A null BSTR is stored as an empty string, so the two can't be told apart when read back. The log
// still shows the null.
Value FromCom(BSTR v) { return Value(std::wstring(v ? v : L"")); }
template <class E, class = std::enable_if_t<std::is_enum<E>::value>>
Value FromCom(E v) {
  return Value(static_cast<long>(v));
}

// Builds a zero-based vector of doubles that the caller must destroy. SafeArrayPutElement copies
// each number, so the array does not depend on the source vector; the cast is there because it
// takes a non-const pointer.
SAFEARRAY* MakeArray(const std::vector<double>& values) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    SafeArrayPutElement(array, &i, const_cast<double*>(&values[i]));
  }
  return array;
}

// One site of calls: an interface of the driver object, or of one channel.
class Site {
 public:
  Site(const char* iface, std::wstring channel) : iface_(iface), channel_(Narrow(channel.c_str())) {}

  // Gives "Ramp[CH2]" for a site with a channel and "Trigger" for one without. This text starts
  // the log lines, the failure keys and the value keys, so changing it changes what tests must
  // write.
  std::string Prefix() const { return channel_.empty() ? iface_ : iface_ + "[" + channel_ + "]"; }

  template <class... A>
  HRESULT Call(const char* method, A... args) const {
    // The first argument is the log line with its arguments, the second the failure key without
    // them. A scripted failure thus hits the method whatever values are passed.
    return World::Get().Enter(Prefix() + "." + method + "(" + Args(args...) + ")", Prefix() + "." + method);
  }

  // Property of the site (keyed by name; extra qualifies it, e.g. a channel argument).
  template <class T>
  HRESULT Get(const char* property, T* out, const Value& fallback, const std::string& extra = "",
              const std::string& shownArgs = "") const {
    std::string method = std::string("get_") + property;
    // The failure key keeps "get_" while the value key below drops it. Reads and writes can
    // therefore fail separately and still share one stored value: put_Output and get_Output on CH1
    // both use "Channel[CH1].Output".
    HRESULT hr = World::Get().Enter(Prefix() + "." + method + "(" + shownArgs + ")", Prefix() + "." + method);
    if (FAILED(hr)) return hr;
    // Checked after Enter, so a call with a null out pointer is still logged, and a scripted
    // failure takes precedence over E_POINTER.
    if (out == nullptr) return E_POINTER;
    ToCom(World::Get().Load(Prefix() + "." + property + extra, fallback), out);
    return hr;
  }
  template <class T>
  HRESULT Put(const char* property, T value, const std::string& extra = "",
              const std::string& shownPrefix = "") const {
    std::string method = std::string("put_") + property;
    HRESULT hr = World::Get().Enter(Prefix() + "." + method + "(" + shownPrefix + Arg(value) + ")",
                                    Prefix() + "." + method);
    // A write that was made to fail leaves the earlier value in place.
    if (SUCCEEDED(hr)) World::Get().Store(Prefix() + "." + property + extra, FromCom(value));
    return hr;
  }

 private:
  std::string iface_;
  std::string channel_;
};

// These macros write the interface methods. The # operator turns the member name into the text
// used in logs and keys, so the name in the macro has to match the interface exactly.
#define FAKE_CALL(site, Name) \
  STDMETHODIMP Name() override { return site.Call(#Name); }
// The fallback must already have the type ToCom reads for Type: bool for VARIANT_BOOL, long for
// LONG and enums (hence 0L and 1000L), std::wstring for BSTR.
#define FAKE_GET(site, Name, Type, fallback) \
  STDMETHODIMP get_##Name(Type* Val) override { return site.Get(#Name, Val, Value(fallback)); }
#define FAKE_PUT(site, Name, Type) \
  STDMETHODIMP put_##Name(Type val) override { return site.Put(#Name, val); }
#define FAKE_PROP(site, Name, Type, fallback) \
  FAKE_GET(site, Name, Type, fallback)        \
  FAKE_PUT(site, Name, Type)
// Card properties take the channel as an argument instead of belonging to a channel site. Reading
// RawDac for CH1 logs "Card.get_RawDac(CH1)" and loads "Card.RawDac@CH1", so each channel has its
// own value while a failure keyed "Card.get_RawDac" hits them all. The 0L fallback suits LONG and
// enum types.
#define FAKE_CARD_GET(Name, Type)                                                      \
  STDMETHODIMP get_##Name(BSTR Channel, Type* Val) override {                          \
    return card_.Get(#Name, Val, Value(0L), "@" + Arg(Channel), Arg(Channel));          \
  }
// The qualifier after "@" must match the one in FAKE_CARD_GET for a written value to be read back.
// Writing 5 to RawDac for CH1 logs "Card.put_RawDac(CH1,5)".
#define FAKE_CARD_PUT(Name, Type)                                                      \
  STDMETHODIMP put_##Name(BSTR Channel, Type val) override {                           \
    return card_.Put(#Name, val, "@" + Arg(Channel), Arg(Channel) + ",");               \
  }

// Passed to sites that belong to the driver as a whole, so Prefix leaves out the brackets.
const std::wstring kNone;

// ---- a channel ----------------------------------------------------------------

class FakeChannel : public IQORBRTDSimulatorChannel,
                    public IQORBRTDSimulatorChannelPreset,
                    public IQORBRTDSimulatorChannelRamp {
 public:
  // The three sites share the channel name but differ in prefix, so Mode on the preset of CH1 is
  // kept under "Preset[CH1].Mode". The live count rises here and falls in the destructor, so a
  // count that stays up points to a reference still held.
  explicit FakeChannel(const std::wstring& name)
      : channel_("Channel", name), preset_("Preset", name), ramp_("Ramp", name) {
    ++World::Get().liveChannels_;
  }
  virtual ~FakeChannel() { --World::Get().liveChannels_; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Each base interface has its own vtable pointer, so the cast has to pick the matching one
    // before it becomes a void pointer. IUnknown is answered with the same pointer each time, as
    // COM requires for comparing object identity.
    if (iid == IID_IUnknown || iid == IID_IQORBRTDSimulatorChannel) {
      *out = static_cast<IQORBRTDSimulatorChannel*>(this);
    } else if (iid == IID_IQORBRTDSimulatorChannelPreset) {
      *out = static_cast<IQORBRTDSimulatorChannelPreset*>(this);
    } else if (iid == IID_IQORBRTDSimulatorChannelRamp) {
      *out = static_cast<IQORBRTDSimulatorChannelRamp*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The new count is kept in a local because the object, and refs_ with it, may be gone by the
    // return.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IQORBRTDSimulatorChannel
  STDMETHODIMP ConfigureTemperature(QORBRTDSimulatorRTDTypeEnum type,
                                    QORBRTDSimulatorEUConversionEnum unit) override {
    // Records the call and nothing more: RTDType and EUConversion keep the values they had.
    return channel_.Call("ConfigureTemperature", type, unit);
  }
  STDMETHODIMP GetCoefficients(SAFEARRAY** RTD) override { return ReadArray(channel_, "GetCoefficients", "Coefficients", RTD); }
  FAKE_CALL(channel_, ResetOverCurrent)
  FAKE_PROP(channel_, Enabled, VARIANT_BOOL, false)
  FAKE_PROP(channel_, EUConversion, QORBRTDSimulatorEUConversionEnum, 1000L)
  FAKE_GET(channel_, LatchedOverCurrent, VARIANT_BOOL, false)
  FAKE_GET(channel_, MeasuredCurrent, double, 0.0)
  FAKE_GET(channel_, MeasuredResistance, double, 0.0)
  FAKE_PROP(channel_, Output, double, 0.0)
  FAKE_GET(channel_, OverCurrent, VARIANT_BOOL, false)
  STDMETHODIMP get_Preset(IQORBRTDSimulatorChannelPreset** Val) override {
    // The preset and ramp are further interfaces of this same object, so holding one keeps the
    // whole channel alive. Fetching them is not logged and can't be scripted to fail.
    return Facet(static_cast<IQORBRTDSimulatorChannelPreset*>(this), Val);
  }
  FAKE_PROP(channel_, RTDType, QORBRTDSimulatorRTDTypeEnum, 1000L)
  STDMETHODIMP get_Ramp(IQORBRTDSimulatorChannelRamp** Val) override {
    return Facet(static_cast<IQORBRTDSimulatorChannelRamp*>(this), Val);
  }

  // IQORBRTDSimulatorChannelPreset
  STDMETHODIMP GetPresetPoints(SAFEARRAY** points) override { return ReadArray(preset_, "GetPresetPoints", "Points", points); }
  STDMETHODIMP PutPresetPoints(SAFEARRAY** points) override {
    HRESULT hr = preset_.Call("PutPresetPoints", points);
    // Stores the points under the key GetPresetPoints reads, so they round-trip. The elements are
    // copied and the array stays with the caller; a null one is logged but leaves the stored
    // points unchanged.
    if (SUCCEEDED(hr) && points != nullptr && *points != nullptr) {
      World::Get().Store(preset_.Prefix() + ".Points", ArrayValues(*points));
    }
    return hr;
  }
  FAKE_PROP(preset_, Mode, QORBRTDSimulatorPresetModeEnum, 1000L)

  // IQORBRTDSimulatorChannelRamp
  STDMETHODIMP Configure(double end, double time, double level) override {
    // Recorded without touching EndResistance, RampTime or TriggerOutputLevel, which change
    // through their own puts.
    return ramp_.Call("Configure", end, time, level);
  }
  FAKE_PROP(ramp_, EndResistance, double, 0.0)
  FAKE_PROP(ramp_, RampTime, double, 0.0)
  FAKE_PROP(ramp_, TriggerOutputLevel, double, 0.0)

 private:
  template <class I, class Out>
  HRESULT Facet(I* facet, Out** out) {
    if (out == nullptr) return E_POINTER;
    facet->AddRef();
    *out = facet;
    return S_OK;
  }
  // Records whether the caller passed an array in, and hands back the stored one.
  static HRESULT ReadArray(const Site& site, const char* method, const char* property,
                           SAFEARRAY** array) {
    HRESULT hr = site.Call(method, array);
    if (FAILED(hr)) return hr;
    if (array == nullptr) return E_POINTER;
    // Until a test or a put stores something, the caller gets 1.5, 2.5, 3.5. A stored value must
    // hold a vector of doubles.
    Value stored = World::Get().Load(site.Prefix() + "." + property, Value(std::vector<double>{1.5, 2.5, 3.5}));
    // The array is passed in and out, so the incoming one is destroyed before its pointer is
    // overwritten; otherwise it would leak. On the failure path above it is left untouched and
    // still belongs to the caller.
    if (*array != nullptr) SafeArrayDestroy(*array);
    *array = MakeArray(std::get<std::vector<double>>(stored));
    return hr;
  }

  // Starts at 1 for whoever called new. For a channel that reference is kept by the driver's
  // channel map.
  std::atomic<ULONG> refs_{1};
  Site channel_;
  Site preset_;
  Site ramp_;
};

// ---- the driver object ------------------------------------------------------------

class FakeDriver : public IQORBRTDSimulator,
                   public IIviDriverOperation,
                   public IIviDriverIdentity,
                   public IIviDriverUtility,
                   public IQORBRTDSimulatorChannels,
                   public IQORBRTDSimulatorPlatform,
                   public IQORBRTDSimulatorTrigger,
                   public IQORBRTDSimulatorCalibration,
                   public IQORBRTDSimulatorCalibrationCard {
 public:
  // Each site names one interface of the single driver object; these names are the prefixes that
  // tests use in failure and value keys.
  FakeDriver()
      : driver_("Driver", kNone), root_("Root", kNone), operation_("Operation", kNone),
        identity_("Identity", kNone), utility_("Utility", kNone), channels_("Channels", kNone),
        platform_("Platform", kNone), trigger_("Trigger", kNone), calibration_("Calibration", kNone),
        card_("Card", kNone) {
    ++World::Get().liveDrivers_;
  }
  virtual ~FakeDriver() {
    // Gives up the map's own reference. A channel the client still holds survives the driver and
    // is deleted on its last Release.
    for (auto& entry : channelObjects_) entry.second->Release();
    --World::Get().liveDrivers_;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // One pointer serves IUnknown, the base driver interface and the specific one, which keeps the
    // object's COM identity stable. The component identity is likewise answered through the driver
    // identity interface.
    if (iid == IID_IUnknown || iid == IID_IIviDriver || iid == IID_IQORBRTDSimulator) {
      *out = static_cast<IQORBRTDSimulator*>(this);
    } else if (iid == IID_IIviDriverOperation) {
      *out = static_cast<IIviDriverOperation*>(this);
    } else if (iid == IID_IIviDriverIdentity || iid == IID_IIviComponentIdentity) {
      *out = static_cast<IIviDriverIdentity*>(this);
    } else if (iid == IID_IIviDriverUtility) {
      *out = static_cast<IIviDriverUtility*>(this);
    } else if (iid == IID_IQORBRTDSimulatorChannels) {
      *out = static_cast<IQORBRTDSimulatorChannels*>(this);
    } else if (iid == IID_IQORBRTDSimulatorPlatform) {
      *out = static_cast<IQORBRTDSimulatorPlatform*>(this);
    } else if (iid == IID_IQORBRTDSimulatorTrigger) {
      *out = static_cast<IQORBRTDSimulatorTrigger*>(this);
    } else if (iid == IID_IQORBRTDSimulatorCalibration) {
      *out = static_cast<IQORBRTDSimulatorCalibration*>(this);
    } else if (iid == IID_IQORBRTDSimulatorCalibrationCard) {
      *out = static_cast<IQORBRTDSimulatorCalibrationCard*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IIviDriver
  STDMETHODIMP get_DriverOperation(IIviDriverOperation** Val) override { return Facet<IIviDriverOperation>(Val); }
  STDMETHODIMP get_Identity(IIviDriverIdentity** Val) override { return Facet<IIviDriverIdentity>(Val); }
  STDMETHODIMP get_Utility(IIviDriverUtility** Val) override { return Facet<IIviDriverUtility>(Val); }
  STDMETHODIMP Initialize(BSTR resource, VARIANT_BOOL idQuery, VARIANT_BOOL reset, BSTR options) override {
    // Counts attempts, not successes: it rises before the scripted result is known.
    ++World::Get().initializeCount_;
    HRESULT hr = driver_.Call("Initialize", resource, idQuery, reset, options);
    // A failed attempt doesn't clear the flag, so a driver that was already initialized remains
    // so.
    if (SUCCEEDED(hr)) initialized_ = true;
    return hr;
  }
  STDMETHODIMP get_Initialized(VARIANT_BOOL* Val) override {
    *Val = initialized_ ? VARIANT_TRUE : VARIANT_FALSE;
    // Answers from the driver's own flag, without a log entry, so World::Set has no effect on it.
    return S_OK;
  }
  STDMETHODIMP Close() override {
    // Cleared before the call is answered, so the driver counts as closed even when Close is
    // scripted to fail.
    initialized_ = false;
    return driver_.Call("Close");
  }

  // IQORBRTDSimulator
  FAKE_CALL(root_, Initiate)
  FAKE_CALL(root_, Abort)
  FAKE_GET(root_, BackplaneFailsafe, VARIANT_BOOL, false)
  STDMETHODIMP get_Channels(IQORBRTDSimulatorChannels** Val) override { return Facet<IQORBRTDSimulatorChannels>(Val); }
  STDMETHODIMP get_Platform(IQORBRTDSimulatorPlatform** Val) override { return Facet<IQORBRTDSimulatorPlatform>(Val); }
  STDMETHODIMP get_Trigger(IQORBRTDSimulatorTrigger** Val) override { return Facet<IQORBRTDSimulatorTrigger>(Val); }
  STDMETHODIMP get_Calibration(IQORBRTDSimulatorCalibration** Val) override { return Facet<IQORBRTDSimulatorCalibration>(Val); }
  FAKE_PROP(root_, Mode, QORBRTDSimulatorModeEnum, 1000L)
  FAKE_PROP(root_, Delay, LONG, 0L)

  // IIviDriverOperation
  FAKE_GET(operation_, LogicalName, BSTR, std::wstring(L"FakeLogicalName"))
  FAKE_GET(operation_, IoResourceDescriptor, BSTR, std::wstring(L"TCPIP0::fake::INSTR"))
  FAKE_PROP(operation_, Cache, VARIANT_BOOL, true)
  FAKE_PROP(operation_, InterchangeCheck, VARIANT_BOOL, false)
  FAKE_PROP(operation_, QueryInstrumentStatus, VARIANT_BOOL, false)
  FAKE_PROP(operation_, RangeCheck, VARIANT_BOOL, true)
  FAKE_PROP(operation_, RecordCoercions, VARIANT_BOOL, false)
  FAKE_PROP(operation_, Simulate, VARIANT_BOOL, false)
  FAKE_GET(operation_, DriverSetup, BSTR, std::wstring(L"slots=(1)"))
  FAKE_CALL(operation_, InvalidateAllAttributes)
  FAKE_CALL(operation_, ClearInterchangeWarnings)
  STDMETHODIMP GetNextInterchangeWarning(BSTR* Val) override { return Text(operation_, "GetNextInterchangeWarning", Val, L"fake warning"); }
  FAKE_CALL(operation_, ResetInterchangeCheck)
  STDMETHODIMP GetNextCoercionRecord(BSTR* Val) override { return Text(operation_, "GetNextCoercionRecord", Val, L"fake coercion"); }

  // IIviComponentIdentity and IIviDriverIdentity
  FAKE_GET(identity_, Description, BSTR, std::wstring(L"Fake RTD simulator driver"))
  FAKE_GET(identity_, Revision, BSTR, std::wstring(L"3.13.0"))
  FAKE_GET(identity_, Vendor, BSTR, std::wstring(L"Fake vendor"))
  FAKE_GET(identity_, InstrumentManufacturer, BSTR, std::wstring(L"Fake maker"))
  FAKE_GET(identity_, InstrumentModel, BSTR, std::wstring(L"qm3300-4251"))
  FAKE_GET(identity_, InstrumentFirmwareRevision, BSTR, std::wstring(L"fw 1.2"))
  FAKE_GET(identity_, Identifier, BSTR, std::wstring(L"QORBRTDSimulator"))
  FAKE_GET(identity_, SupportedInstrumentModels, BSTR, std::wstring(L"qm3300-4251"))
  FAKE_GET(identity_, SpecificationMajorVersion, LONG, 1L)
  FAKE_GET(identity_, SpecificationMinorVersion, LONG, 0L)
  // Like the driver's, this one needs an initialised driver.
  STDMETHODIMP get_GroupCapabilities(BSTR* Val) override {
    if (!initialized_) {
      // Logs the call by hand, as the Get below isn't reached. Its result is dropped, so this
      // fixed error wins over a scripted one, and the description is set afterwards so that it
      // replaces any scripted description.
      identity_.Call("get_GroupCapabilities");
      SetErrorDescription(L"fake: not initialized");
      return static_cast<HRESULT>(0x8004701D);
    }
    return identity_.Get("GroupCapabilities", Val, Value(std::wstring(L"IviDriver")));
  }

  // IIviDriverUtility
  FAKE_CALL(utility_, Reset)
  FAKE_CALL(utility_, ResetWithDefaults)
  FAKE_CALL(utility_, Disable)
  STDMETHODIMP SelfTest(LONG* result, BSTR* message) override { return CodeAndText(utility_, "SelfTest", result, message); }
  STDMETHODIMP ErrorQuery(LONG* code, BSTR* message) override { return CodeAndText(utility_, "ErrorQuery", code, message); }
  FAKE_CALL(utility_, LockObject)
  FAKE_CALL(utility_, UnlockObject)

  // IQORBRTDSimulatorChannels
  STDMETHODIMP get_Count(LONG* Val) override {
    HRESULT hr = channels_.Call("get_Count");
    // Counts the names World holds at this moment, not the channel objects created so far.
    if (SUCCEEDED(hr)) *Val = static_cast<LONG>(World::Get().Channels().size());
    return hr;
  }
  STDMETHODIMP get_Name(LONG index, BSTR* Val) override {
    HRESULT hr = channels_.Call("get_Name", index);
    if (FAILED(hr)) return hr;
    // Works on a copy, so the range check and the lookup see the same list even if a test changes
    // it meanwhile.
    std::vector<std::wstring> names = World::Get().Channels();
    // Indexes are one-based: with eight channels, 1 gives names[0], 8 gives names[7], and 0 and 9
    // are refused.
    if (index < 1 || index > static_cast<LONG>(names.size())) {
      SetErrorDescription(L"fake: no channel at that index");
      return static_cast<HRESULT>(0x80047010);
    }
    *Val = SysAllocString(names[index - 1].c_str());
    return hr;
  }
  STDMETHODIMP get_Item(BSTR name, IQORBRTDSimulatorChannel** Val) override {
    HRESULT hr = channels_.Call("get_Item", name);
    if (FAILED(hr)) return hr;
    std::vector<std::wstring> names = World::Get().Channels();
    std::wstring wanted = name ? name : L"";
    // An empty or null name means the sole channel when there is exactly one. With several names
    // it stays empty and normally fails as unknown.
    if (wanted.empty() && names.size() == 1) wanted = names[0];
    bool known = false;
    for (const auto& n : names) known = known || n == wanted;
    if (!known) {
      SetErrorDescription(L"fake: unknown channel " + wanted);
      return static_cast<HRESULT>(0x80047067);
    }
    // Held across the lookup and creation, so two threads asking for the same name can't create
    // two objects.
    std::lock_guard<std::mutex> lock(channelsMutex_);
    // operator[] inserts a null pointer for a new name, and the reference to that slot lets the
    // next line fill it. Later requests for the name return the same channel object.
    FakeChannel*& channel = channelObjects_[wanted];
    if (channel == nullptr) channel = new FakeChannel(wanted);
    // This reference is for the caller; the one from the constructor stays with the map.
    channel->AddRef();
    *Val = static_cast<IQORBRTDSimulatorChannel*>(channel);
    return hr;
  }

  // IQORBRTDSimulatorPlatform
  FAKE_CALL(platform_, CloseLogFile)
  STDMETHODIMP OpenLogFile(BSTR file, BSTR mode) override { return platform_.Call("OpenLogFile", file, mode); }
  FAKE_GET(platform_, SerialNumber, BSTR, std::wstring(L"SN-0001"))

  // IQORBRTDSimulatorTrigger
  FAKE_CALL(trigger_, SendSoftwareTrigger)
  FAKE_PROP(trigger_, TriggerInput, QORBRTDSimulatorTriggerInputEnum, 1000L)
  FAKE_PROP(trigger_, TriggerOutput, QORBRTDSimulatorTriggerOutputEnum, 1000L)
  FAKE_PROP(trigger_, TriggerOutputReferenceChannel, BSTR, std::wstring(L"CH1"))

  // IQORBRTDSimulatorCalibration
  STDMETHODIMP Load(LONG set) override { return calibration_.Call("Load", set); }
  STDMETHODIMP Save(LONG set, LONG password) override { return calibration_.Call("Save", set, password); }
  STDMETHODIMP Read(BSTR channel, QORBRTDSimulatorCalibrationConstantEnum type, double* value) override {
    // The number the caller passes in is logged along with the channel and type. The result comes
    // from one key, "Calibration.Value", whichever channel or type was asked for.
    HRESULT hr = calibration_.Call("Read", channel, type, value ? *value : -999.0);
    if (SUCCEEDED(hr)) *value = std::get<double>(World::Get().Load("Calibration.Value", Value(0.25)));
    return hr;
  }
  STDMETHODIMP Write(BSTR channel, QORBRTDSimulatorCalibrationConstantEnum type, double value) override {
    return calibration_.Call("Write", channel, type, value);
  }
  STDMETHODIMP ReadFile(LONG set, BSTR* text) override {
    HRESULT hr = calibration_.Call("ReadFile", set, text ? *text : nullptr);
    if (FAILED(hr)) return hr;
    // The incoming string is freed before its pointer is replaced, so it must be null or a real
    // BSTR. When the call fails it is neither freed nor changed.
    if (*text != nullptr) SysFreeString(*text);
    *text = SysAllocString(std::get<std::wstring>(World::Get().Load("Calibration.File", Value(std::wstring(L"cal data")))).c_str());
    return hr;
  }
  STDMETHODIMP WriteFile(LONG set, LONG password, BSTR data) override {
    return calibration_.Call("WriteFile", set, password, data);
  }
  FAKE_PROP(calibration_, CalMode, VARIANT_BOOL, false)
  STDMETHODIMP get_Card(IQORBRTDSimulatorCalibrationCard** Val) override { return Facet<IQORBRTDSimulatorCalibrationCard>(Val); }

  // IQORBRTDSimulatorCalibrationCard
  FAKE_PROP(card_, BackplaneConnectionEnabled, VARIANT_BOOL, false)
  FAKE_PROP(card_, BackplaneConnectionChannel, BSTR, std::wstring(L"CH0"))
  FAKE_CARD_GET(RawDac, LONG)
  FAKE_CARD_PUT(RawDac, LONG)
  FAKE_CARD_GET(RawDigipot, LONG)
  FAKE_CARD_PUT(RawDigipot, LONG)
  FAKE_CARD_GET(VoltageGain, QORBRTDSimulatorCalibrationGainEnum)
  FAKE_CARD_PUT(VoltageGain, QORBRTDSimulatorCalibrationGainEnum)
  FAKE_CARD_GET(CurrentGain, QORBRTDSimulatorCalibrationGainEnum)
  FAKE_CARD_PUT(CurrentGain, QORBRTDSimulatorCalibrationGainEnum)
  FAKE_CARD_GET(RawVoltage, LONG)
  FAKE_CARD_GET(RawCurrent, LONG)

 private:
  // Hands out another interface of this same object with a reference added, so any facet keeps the
  // whole driver alive. These fetches are not logged.
  template <class I>
  HRESULT Facet(I** out) {
    if (out == nullptr) return E_POINTER;
    *out = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  static HRESULT Text(const Site& site, const char* method, BSTR* out, const wchar_t* fallback) {
    HRESULT hr = site.Call(method);
    if (SUCCEEDED(hr)) {
      *out = SysAllocString(std::get<std::wstring>(
          World::Get().Load(site.Prefix() + "." + method, Value(std::wstring(fallback)))).c_str());
    }
    return hr;
  }
  // Records the code coming in and whether a message came in; hands back the stored ones.
  static HRESULT CodeAndText(const Site& site, const char* method, LONG* code, BSTR* message) {
    // The incoming code and message are read for the log before the call is answered: code 0 with
    // a null message gives "Utility.SelfTest(0,<null>)". The replies come from the keys
    // "Utility.SelfTest.Code" and "Utility.SelfTest.Message".
    HRESULT hr = site.Call(method, *code, message ? *message : nullptr);
    if (FAILED(hr)) return hr;
    *code = std::get<long>(World::Get().Load(site.Prefix() + "." + method + ".Code", Value(0L)));
    *message = SysAllocString(std::get<std::wstring>(World::Get().Load(
        site.Prefix() + "." + method + ".Message", Value(std::wstring(L"fake message")))).c_str());
    return hr;
  }

  std::atomic<ULONG> refs_{1};
  std::atomic<bool> initialized_{false};
  std::mutex channelsMutex_;
  // Each entry owns one reference, released in the destructor.
  std::map<std::wstring, FakeChannel*> channelObjects_;
  Site driver_, root_, operation_, identity_, utility_, channels_, platform_, trigger_, calibration_, card_;
};

class FakeFactory : public IClassFactory {
 public:
  explicit FakeFactory(bool refuse) : refuse_(refuse) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factories are static objects that are not deleted through COM, so the counts are constants
  // and nothing is tracked.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    *out = nullptr;
    if (refuse_) return E_OUTOFMEMORY;
    // The new driver starts with one reference and QueryInterface adds the caller's, so the
    // Release brings 2 back to 1. If the interface is unknown, that same Release takes 1 to 0 and
    // deletes the driver.
    FakeDriver* driver = new FakeDriver();
    HRESULT hr = driver->QueryInterface(iid, out);
    driver->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  bool refuse_;
};

// Namespace-scope objects, so the pointer given to COM stays valid while a test's registration is
// in place. The second one lets a test see object creation fail with E_OUTOFMEMORY.
FakeFactory factory(false);
FakeFactory refusingFactory(true);

}  // namespace

// COM must already be initialized on this thread. While this object lives, in-process creation by
// this CLSID reaches the chosen factory, and REGCLS_MULTIPLEUSE lets one registration serve many
// creations. The result is kept in hr_, not thrown.
FakeDriverRegistration::FakeDriverRegistration(bool refuse)
    : hr_(CoRegisterClassObject(CLSID_QORBRTDSimulator, refuse ? &refusingFactory : &factory,
                                CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_)) {}

FakeDriverRegistration::~FakeDriverRegistration() {
  // The cookie means something only if registration succeeded, so nothing is revoked otherwise.
  if (SUCCEEDED(hr_)) CoRevokeClassObject(cookie_);
}

}  // namespace fake
