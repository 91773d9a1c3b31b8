// The configuration of a new session: the IVI Configuration Store (driver session,
// hardware asset, software module, virtual names, configurable initial settings,
// instance names) and then the option string. Later sources win: the defaults, then the
// driver session, then the option string.
#include <cstdint>
#include <string>

#include "framework/config_store_access.h"
#include "framework/config_store_reader.h"
#include "framework/driver.h"
#include "framework/report_with.h"
#include "framework/portable/option_string.h"
#include "platform/com_support/com_strings.h"

namespace store = config_store_access;

namespace {

// Fills the session's flags, names and settings from the configuration store and the option
// string. LoadConfiguration drives it: it resets the previous session's values, then follows one
// of three paths, depending on whether the store opens and whether the resource name finds a
// driver session in it. The loaders below each read one part through a ConfigStoreReader and stop
// at the first failing HRESULT, leaving what they had stored by then. Map keys are lowered as they
// are stored, except in instanceNames, to match the lookups of the session queries.
constexpr wchar_t kInitialSettings[] = L"Configurable Initial Settings";
// The roots of the paths by which store failures name their member.
constexpr char kSessionPath[] = "DriverSession";
constexpr char kModulePath[] = "SoftwareModule";
// The narrow text begins the paths in failure reports, while the wide kInitialSettings is the key
// the component is looked up by.
constexpr char kSettingsPath[] = "Configurable Initial Settings";
constexpr char kNoSoftwareModule[] =
    "Software module could not be loaded from the IVI Configuration Store.";
// A virtual-name range names at most this many channels.
constexpr std::int64_t kMaxRangeNames = 1000;

// Ties a store member to the option it sets through a pointer to member, so that one loop can read
// all the flags.
struct SessionFlag {
  const wchar_t* member;
  bool InitOptionFlags::*flag;
};
// The member names must be spelled as the store knows them, which may differ from the field:
// QueryInstrStatus fills queryInstrumentStatus.
constexpr SessionFlag kSessionFlags[] = {
    {L"Cache", &InitOptionFlags::cache},
    {L"InterchangeCheck", &InitOptionFlags::interchangeCheck},
    {L"QueryInstrStatus", &InitOptionFlags::queryInstrumentStatus},
    {L"RangeCheck", &InitOptionFlags::rangeCheck},
    {L"RecordCoercions", &InitOptionFlags::recordCoercions},
    {L"Simulate", &InitOptionFlags::simulate},
};

// Makes an object the start of a path: members read below it are reported as, for example,
// "DriverSession.HardwareAsset".
StoreObject Rooted(IDispatch* object, const char* path) { return StoreObject{ComPtr<IDispatch>(object), path}; }

// The data component "Configurable Initial Settings" of a session or software module as a
// structure; none when there is no such component (its lookup error is ignored) or it is
// no structure.
ComPtr<IIviStructure> InitialSettingsOf(IDispatch* owner) {
  // With no reporter, a missing component leaves no error information behind a load that goes on
  // to succeed.
  ConfigStoreReader quiet(nullptr);
  StoreObject components;
  StoreObject component;
  ComPtr<IIviStructure> structure;
  // Object can succeed with nothing in components, hence the extra test; Item fails by itself when
  // it finds no object.
  if (FAILED(quiet.Object(Rooted(owner, ""), L"DataComponents", &components)) || !components ||
      FAILED(quiet.Item(components, kInitialSettings, &component))) {
    return structure;
  }
  // The result needs no test, since the callers take an empty structure to mean that there are no
  // settings.
  component.object.As(&structure);
  return structure;
}

// Appends the number without padding: "CH" and 7 give "CH7".
std::string Named(const std::string& text, std::int64_t number) { return text + std::to_string(number); }

}  // namespace

HRESULT CDriver::LoadConfiguration(BSTR resourceNameIn, BSTR optionStringIn) {
  optionString = BstrToNarrow(optionStringIn, CP_THREAD_ACP);
  const std::string resourceName = BstrToNarrow(resourceNameIn, CP_THREAD_ACP);
  // Clearing first keeps options and names of an earlier session out of this one. instrumentModel
  // and instanceNames are not reset here and carry over.
  ioResourceDescriptor.clear();
  logicalName.clear();
  initOptions.clear();
  driverSetupOptions.clear();
  initialSettings.clear();
  virtualToPhysical.clear();
  physicalToVirtual.clear();
  currentFlags = InitOptionFlags();

  HRESULT hr = S_OK;
  ComPtr<IDispatch> configStore;
  // A store that cannot be opened is no failure: the resource name is used directly as the
  // descriptor, and the option string is the one source of settings.
  if (FAILED(store::OpenConfigStore(&configStore))) {
    ioResourceDescriptor = resourceName;
    hr = ParseOptionString(optionString);
  } else if (ComPtr<IIviDriverSession> session = store::FindDriverSession(configStore.Get(), resourceName)) {
    logicalName = resourceName;
    // Two overloads run here, chosen by the argument's type: the raw pointer reads virtual names,
    // asset, flags and DriverSetup, and the ComPtr on the next line reads the configurable initial
    // settings.
    hr = LoadDriverConfiguration(session.Get());
    if (SUCCEEDED(hr)) hr = LoadDriverConfiguration(session);
    if (SUCCEEDED(hr)) hr = ParseOptionString(optionString);
    if (SUCCEEDED(hr)) {
      // A store error here ends the configuration as it stands.
      StoreObject module;
      const HRESULT read =
          ConfigStoreReader(GetErrorReporter()).Object(Rooted(session.Get(), kSessionPath), L"SoftwareModule", &module);
      // Leaves before the default model and the copy to initialFlags at the end of the method,
      // unlike the other failures, which reach both.
      if (FAILED(read)) return read;
      if (module) hr = LoadInstanceNames(static_cast<IIviSoftwareModule*>(module.Get()));
    }
  } else {
    // The name matched no driver session, so it is taken as the resource descriptor itself, and
    // the settings come from the software module found by the driver's prefix.
    ioResourceDescriptor = resourceName;
    if (ComPtr<IIviSoftwareModule> module = store::FindSoftwareModule(configStore.Get(), driverInfo.prefix)) {
      hr = LoadConfigurableInitialSettings(module);
      if (SUCCEEDED(hr)) hr = ParseOptionString(optionString);
      if (SUCCEEDED(hr)) hr = LoadInstanceNames(module.Get());
    } else {
      // Once the store is open, a missing software module is a failure, although a store that does
      // not open is not.
      hr = ReportWith(GetErrorReporter(),
                      [](IErrorReporter& r) { return r.ReportUnrecoverableFailure(kNoSoftwareModule); });
    }
  }

  // Decided after the sources have been read, so that the final Simulate value counts. A model
  // from the settings or an earlier session is kept in preference to the default.
  if (currentFlags.simulate && instrumentModel.empty()) instrumentModel = driverInfo.defaultModel;
  initialFlags = currentFlags;
  return hr;
}

HRESULT CDriver::LoadDriverConfiguration(IIviDriverSession* pDriverSession) {
  if (pDriverSession == nullptr) {
    // The null pointer is reported as the value 0.
    return ReportInvalidValue("LoadDriverConfiguration", "pDriverSession", std::int32_t{0});
  }
  HRESULT hr = LoadVirtualNames(pDriverSession);
  if (FAILED(hr)) return hr;

  ConfigStoreReader reader(GetErrorReporter());
  const StoreObject session = Rooted(pDriverSession, kSessionPath);
  // Cleared again so that a direct call cannot keep an old descriptor when the session has no
  // hardware asset, which is not an error.
  ioResourceDescriptor.clear();
  StoreObject asset;
  hr = reader.Object(session, L"HardwareAsset", &asset);
  if (FAILED(hr)) return hr;
  if (asset) {
    hr = reader.Text(asset, L"IOResourceDescriptor", &ioResourceDescriptor);
    if (FAILED(hr)) return hr;
  }
  for (const SessionFlag& flag : kSessionFlags) {
    // Each value lands directly in currentFlags, so a failure part way leaves the flags before it
    // already changed.
    hr = reader.Bool(session, flag.member, &(currentFlags.*flag.flag));
    if (FAILED(hr)) return hr;
  }
  std::string sessionDriverSetup;
  hr = reader.Text(session, L"DriverSetup", &sessionDriverSetup);
  if (FAILED(hr)) return hr;
  return ParseDriverSetup(sessionDriverSetup);
}

HRESULT CDriver::LoadDriverConfiguration(const ComPtr<IIviDriverSession>& spDriverSession) {
  if (!spDriverSession) {
    return ReportInvalidValue("LoadDriverConfiguration", "spDriverSession", std::int32_t{0});
  }
  const ComPtr<IIviStructure> settings = InitialSettingsOf(spDriverSession.Get());
  // A session without the settings component is complete as it is, hence S_OK.
  return settings ? LoadConfigurableInitialSettings(settings) : S_OK;
}

HRESULT CDriver::LoadConfigurableInitialSettings(const ComPtr<IIviSoftwareModule>& spSoftwareModule) {
  if (!spSoftwareModule) {
    return ReportInvalidValue("LoadConfigurableInitialSettings", "spSoftwareModule", std::int32_t{0});
  }
  const ComPtr<IIviStructure> settings = InitialSettingsOf(spSoftwareModule.Get());
  // The ComPtr<IIviStructure> argument selects the overload below, which does the reading; this
  // one just finds the structure.
  return settings ? LoadConfigurableInitialSettings(settings) : S_OK;
}

HRESULT CDriver::LoadConfigurableInitialSettings(const ComPtr<IIviStructure>& spConfigSettings) {
  if (!spConfigSettings) {
    return ReportInvalidValue("LoadConfigurableInitialSettings", "spConfigSettings", std::int32_t{0});
  }
  // The value of each type is read through its typed interface, kept as this VARIANT type.
  struct ValueType {
    const char* type;
    const IID* iid;
    const char* interfaceName;
    VARTYPE kept;
  };
  // The kept type decides which getters answer later: GetInitialSettingString accepts VT_BSTR
  // alone, while the Bool, Long and Double getters convert.
  static const ValueType kTypes[] = {
      {"String", &store::kIidIviString, "IIviString", VT_BSTR},
      {"Integer", &store::kIidIviInteger, "IIviInteger", VT_I4},
      {"Real", &store::kIidIviReal, "IIviReal", VT_R8},
      {"Boolean", &store::kIidIviBoolean, "IIviBoolean", VT_BOOL},
  };

  ConfigStoreReader reader(GetErrorReporter());
  StoreObject components;
  std::int32_t count = 0;
  // A structure that was found must have its DataComponents; here their absence is a failure,
  // whereas InitialSettingsOf treats it as no settings.
  HRESULT hr = reader.RequiredObject(Rooted(spConfigSettings.Get(), kSettingsPath), L"DataComponents", &components);
  if (SUCCEEDED(hr)) hr = reader.Count(components, &count);
  for (std::int32_t i = 1; SUCCEEDED(hr) && i <= count; ++i) {
    StoreObject component;
    std::string name, type;
    hr = reader.Item(components, i, &component);
    if (SUCCEEDED(hr)) hr = reader.Text(component, L"Name", &name);
    if (SUCCEEDED(hr)) hr = reader.Text(component, L"Type", &type);
    if (FAILED(hr)) break;
    for (const ValueType& kind : kTypes) {
      // A component whose type matches no row passes through the loop with hr still a success, and
      // so is skipped without an error.
      if (!EqualsNoCase(type, kind.type)) continue;
      StoreObject typed;
      ComVariant value;
      hr = reader.Typed(component, *kind.iid, kind.interfaceName, &typed);
      if (SUCCEEDED(hr)) hr = reader.Converted(typed, L"Value", kind.kept, &value);
      // Leaves the inner loop only; the failed hr then ends the outer one through its condition.
      if (FAILED(hr)) break;
      // Brings any nonzero value to VARIANT_TRUE, which is -1, so that a stored 1 also compares
      // equal to it.
      if (kind.kept == VT_BOOL) V_BOOL(value.Get()) = V_BOOL(value.Get()) ? VARIANT_TRUE : VARIANT_FALSE;
      // Must match the lowered key of the getters: " Model " is stored as "model". Names that
      // differ only in case or outer blanks share one entry, and the last one read wins.
      ComVariant& setting = initialSettings[ToLowerAscii(TrimBlanks(name))];
      hr = setting.CopyFrom(value.Get());
      break;
    }
  }
  if (FAILED(hr)) return hr;
  // Reached only after every component was read, so a failed load does not change the model.
  return ApplyModelSetting();
}

HRESULT CDriver::ApplyModelSetting() {
  std::string model;
  // A missing "model" setting, or one that is not a String, leaves instrumentModel as it was.
  if (GetInitialSettingString("model", &model)) instrumentModel = model;
  return S_OK;
}

HRESULT CDriver::LoadVirtualNames(IIviDriverSession* pDriverSession) {
  virtualToPhysical.clear();
  physicalToVirtual.clear();
  ConfigStoreReader reader(GetErrorReporter());
  StoreObject names;
  std::int32_t count = 0;
  HRESULT hr = reader.Object(Rooted(pDriverSession, kSessionPath), L"VirtualNames", &names);
  if (SUCCEEDED(hr) && !names) return S_OK;
  if (SUCCEEDED(hr)) hr = reader.Count(names, &count);
  for (std::int32_t i = 1; SUCCEEDED(hr) && i <= count; ++i) {
    StoreObject entry, ranges;
    std::string name, mapTo;
    std::int32_t rangeCount = 0;
    hr = reader.Item(names, i, &entry);
    if (SUCCEEDED(hr)) hr = reader.Text(entry, L"Name", &name);
    if (SUCCEEDED(hr)) hr = reader.Text(entry, L"MapTo", &mapTo);
    if (SUCCEEDED(hr)) hr = reader.Object(entry, L"VirtualRanges", &ranges);
    // An entry without a VirtualRanges object keeps rangeCount at 0 and is handled as a single
    // name.
    if (SUCCEEDED(hr) && ranges) hr = reader.Count(ranges, &rangeCount);
    if (FAILED(hr)) break;
    if (rangeCount == 0) {
      // For Name "Input" and MapTo "CH1" this stores "input" -> "CH1", and the next line "ch1" ->
      // "Input": keys are lowered, values keep their case. When two virtual names share a physical
      // one, the reverse map keeps the later.
      virtualToPhysical[ToLowerAscii(name)] = mapTo;
      physicalToVirtual[ToLowerAscii(mapTo)] = name;
      continue;
    }
    for (std::int32_t r = 1; SUCCEEDED(hr) && r <= rangeCount; ++r) {
      StoreObject range;
      std::int32_t min = 0, max = 0, start = 0;
      hr = reader.Item(ranges, r, &range);
      if (SUCCEEDED(hr)) hr = reader.Long(range, L"Min", &min);
      if (SUCCEEDED(hr)) hr = reader.Long(range, L"Max", &max);
      if (SUCCEEDED(hr)) hr = reader.Long(range, L"StartingPhysicalIndex", &start);
      // After a failure, continue reaches the loop condition, which ends the loop. A range with
      // Max below Min is empty and is passed over without an error.
      if (FAILED(hr) || max < min) continue;
      // In 64 bits nothing wraps: a range too long, or one whose physical indexes leave
      // the 32-bit range, is a bad configuration and is refused.
      const std::int64_t names64 = std::int64_t{max} - min + 1;
      // The index of the last channel: Min 1, Max 3 and start 5 give 5 + 2 = 7.
      const std::int64_t lastPhysical = std::int64_t{start} + (max - std::int64_t{min});
      const std::string where = "Virtual name '" + name + "', range " + std::to_string(min) + " to " +
                                std::to_string(max) + " from physical index " + std::to_string(start) + ".";
      // Min 1 to Max 1000 is 1000 names and passes; Min 0 to Max 1000 is 1001 and is refused.
      // Names stored from earlier entries stay in the maps.
      if (names64 > kMaxRangeNames) {
        return ReportWith(GetErrorReporter(), [&](IErrorReporter& r) {
          return r.ReportInvalidValue("LoadVirtualNames", "Max", max, "%d", where);
        });
      }
      // Testing the upper end is enough, because the indexes rise from start, which already fits
      // in 32 bits. Start 2147483647 with two names would need 2147483648 and is refused.
      if (lastPhysical > INT32_MAX) {
        return ReportWith(GetErrorReporter(), [&](IErrorReporter& r) {
          return r.ReportInvalidValue("LoadVirtualNames", "StartingPhysicalIndex", start, "%d", where);
        });
      }
      // The counter is 64 bits wide so that the loop can end when Max is INT32_MAX; a 32-bit
      // counter would overflow on the last step.
      for (std::int64_t n = min; n <= max; ++n) {
        const std::string virtualName = Named(name, n);
        // Shifts the virtual index to the physical one: with Name "In", MapTo "CH", Min 1 and
        // start 5, n = 3 gives 3 + 5 - 1 = 7, so "In3" maps to "CH7".
        const std::string physicalName = Named(mapTo, n + start - min);
        virtualToPhysical[ToLowerAscii(virtualName)] = physicalName;
        physicalToVirtual[ToLowerAscii(physicalName)] = virtualName;
      }
    }
  }
  return hr;
}

HRESULT CDriver::LoadInstanceNames(IIviSoftwareModule* pSoftwareModule) {
  ConfigStoreReader reader(GetErrorReporter());
  StoreObject entries;
  std::int32_t count = 0;
  HRESULT hr = reader.Object(Rooted(pSoftwareModule, kModulePath), L"PhysicalNames", &entries);
  // A module without PhysicalNames is no error and leaves the instance names as they were.
  if (SUCCEEDED(hr) && !entries) return S_OK;
  if (SUCCEEDED(hr)) hr = reader.Count(entries, &count);
  for (std::int32_t i = 1; SUCCEEDED(hr) && i <= count; ++i) {
    StoreObject entry;
    std::string key, value;
    hr = reader.Item(entries, i, &entry);
    if (SUCCEEDED(hr)) hr = reader.Text(entry, L"Name", &key);
    if (SUCCEEDED(hr)) hr = reader.Text(entry, L"RCName", &value);
    // The key keeps its case because GetRepCapInstanceName looks it up unlowered. The map is not
    // cleared first: an equal key is replaced, and other entries from earlier loads remain.
    if (SUCCEEDED(hr)) instanceNames[key] = value;
  }
  return hr;
}
