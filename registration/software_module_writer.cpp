/*
 * Brings the software module entry of a configuration store into line with a set of values, or
 * takes it out, through calls by name on the store's collections. Write looks for the module, adds
 * the global published APIs that are missing, changes or adds the module, and last matches its
 * references; these are picked from the globals, so the globals must come first. Remove clears the
 * driver sessions' references before it removes the module. The work on collection items runs
 * inside RunStep, which turns a ComCallError into a failure that names the step.
 */
#include "registration/software_module_writer.h"

#include <functional>
#include <optional>

#include "registration/registration_step.h"

namespace registration {

namespace {

// The one code the writer takes as an answer: a global published API that another
// installer added between our walk and our Add is the one to reference.
constexpr HRESULT kAlreadyExists = static_cast<HRESULT>(0x80041205);

// The four fields that together identify a published API: two entries with the same name and
// version but another type are different APIs.
struct ApiKey {
  std::wstring name;
  long major = 0;
  long minor = 0;
  std::wstring type;
};

ApiKey DriverApi(const ModuleValues& values, const wchar_t* type) {
  return {kDriverApiName, values.apiMajor, values.apiMinor, type};
}

std::string ApiText(const ApiKey& key) {
  return Utf8(key.name) + " " + std::to_string(key.major) + "." + std::to_string(key.minor) + " " + Utf8(key.type);
}

// Converts into a separate variant, so a server that answers with another numeric type, such as a
// 16-bit integer, is read the same way and the source stays as it was.
long LongOf(const ComVariant& value) {
  ComVariant number;
  ThrowIfFailed(VariantChangeType(number.Get(), const_cast<VARIANT*>(value.Get()), 0, VT_I4));
  return V_I4(number.Get());
}

ApiKey KeyOf(const DispatchObject& api) {
  return {TextOf(api.Property(L"Name")), LongOf(api.Property(L"MajorVersion")),
          LongOf(api.Property(L"MinorVersion")), TextOf(api.Property(L"Type"))};
}

bool SameKey(const ApiKey& a, const ApiKey& b) {
  return a.name == b.name && a.major == b.major && a.minor == b.minor && a.type == b.type;
}

long CountOf(const DispatchObject& collection) { return LongOf(collection.Property(L"Count")); }

// Positions count from 1, as in FindPosition. The argument is passed as a number, so that the item
// is asked for by position and not by name.
DispatchObject ItemAt(const DispatchObject& collection, long position) {
  return collection.ObjectProperty(L"Item", Arguments(DispatchArgument::Long(position)));
}

// The 1-based position of the first item `matches` takes; 0 for none.
long FindPosition(const DispatchObject& collection, const std::function<bool(const DispatchObject&)>& matches) {
  const long count = CountOf(collection);
  for (long position = 1; position <= count; ++position) {
    if (matches(ItemAt(collection, position))) return position;
  }
  return 0;
}

// The name is captured by value, so the returned function does not depend on how long the caller's
// string lives.
std::function<bool(const DispatchObject&)> Named(const std::wstring& name) {
  return [name](const DispatchObject& item) { return TextOf(item.Property(L"Name")) == name; };
}

std::function<bool(const DispatchObject&)> Keyed(const ApiKey& key) {
  return [key](const DispatchObject& api) { return SameKey(KeyOf(api), key); };
}

// The module's text properties, in the order they are set.
struct TextProperty {
  const wchar_t* name;
  std::wstring ModuleValues::*value;  // null: set empty
};

// The prefix fills both Name and Prefix, which is why the module can later be found by its prefix.
// On a module changed in place, the two null rows replace whatever text it held with an empty one.
constexpr TextProperty kModuleTexts[] = {
    {L"Name", &ModuleValues::prefix},
    {L"Prefix", &ModuleValues::prefix},
    {L"ProgID", &ModuleValues::progId},
    {L"Description", &ModuleValues::description},
    {L"SupportedInstrumentModels", &ModuleValues::supportedModels},
    {L"ModulePath64", &ModuleValues::modulePath64},
    {L"ModulePath32", nullptr},
    {L"AssemblyQualifiedClassName", nullptr},
};

}  // namespace

// The class source is called only after the lookup has found nothing, so a store that already has
// the API needs no type library.
void SoftwareModuleWriter::AddGlobalApiIfMissing(const ClassSource& classes, const ModuleValues& values,
                                                 const wchar_t* type) const {
  const ApiKey key = DriverApi(values, type);
  const DispatchObject apis = store_.Collection(L"PublishedAPIs");
  RunStep(ExitCode::kServerFailed, "adding the published API " + ApiText(key) + " (PublishedAPIs.Add)", [&] {
    if (FindPosition(apis, Keyed(key)) != 0) return;
    const DispatchObject api = classes().Create(L"IviPublishedAPI");
    api.PutProperty(L"Name", DispatchArgument::Text(key.name));
    api.PutProperty(L"MajorVersion", DispatchArgument::Long(key.major));
    api.PutProperty(L"MinorVersion", DispatchArgument::Long(key.minor));
    api.PutProperty(L"Type", DispatchArgument::Text(key.type));
    try {
      apis.Call(L"Add", Arguments(DispatchArgument::Object(api.Get())));
    } catch (const ComCallError& error) {
      // Any other code goes on to RunStep and ends the step as a failure.
      if (error.hr != kAlreadyExists) throw;
    }
  });
}

// The driver owns the module's IviDriver references: one per interface type, at the
// version it was built against. Others of that name go; any other API stays.
void SoftwareModuleWriter::MatchApiReferences(const DispatchObject& module, const ModuleValues& values) const {
  const DispatchObject globals = store_.Collection(L"PublishedAPIs");
  RunStep(ExitCode::kServerFailed, "bringing the software module's published APIs to the driver's", [&] {
    const DispatchObject references = module.ObjectProperty(L"PublishedAPIs");
    std::vector<ApiKey> wanted;
    for (const wchar_t* type : kDriverApiTypes) wanted.push_back(DriverApi(values, type));
    // Last first, so that the positions still to be looked at stay where they are.
    for (long position = CountOf(references); position >= 1; --position) {
      const ApiKey key = KeyOf(ItemAt(references, position));
      // Going down matters when neighbours are removed: with positions 1 and 2 both to go, an
      // upward walk would remove 1, the old 2 would become 1, and the walk would step past it.
      if (key.name != kDriverApiName) continue;
      bool keep = false;
      for (const ApiKey& driverApi : wanted) keep = keep || SameKey(key, driverApi);
      if (!keep) references.Call(L"Remove", Arguments(DispatchArgument::Long(position)));
    }
    // Only what is still missing after the removals is added, so running this again with the same
    // values changes no reference.
    for (const ApiKey& key : wanted) {
      if (FindPosition(references, Keyed(key)) != 0) continue;
      const long global = FindPosition(globals, Keyed(key));
      // Write has made sure of the globals before it comes here; if one cannot be found all the
      // same, the step fails and no reference is added for it.
      if (global == 0) throw ComCallError{static_cast<HRESULT>(0x80041204), ApiText(key) + " is not in the store"};
      references.Call(L"Add", Arguments(DispatchArgument::Object(ItemAt(globals, global).Get())));
    }
  });
}

// The name is left out for a module changed in place: it was found by that very name, so it
// already equals the prefix. A new module needs it before it is added, because it is read back by
// name.
void SoftwareModuleWriter::SetTexts(const DispatchObject& module, const ModuleValues& values, bool withName) const {
  for (const TextProperty& property : kModuleTexts) {
    if (!withName && std::wstring(property.name) == L"Name") continue;
    const std::wstring text = property.value ? values.*(property.value) : std::wstring();
    RunStep(ExitCode::kServerFailed, "setting the software module's " + Utf8(property.name),
            [&] { module.PutProperty(property.name, DispatchArgument::Text(text)); });
  }
}

// The texts are set while the object is still outside the store; only then is it added and looked
// up again by its prefix. The caller gets the stored item, not the object created here.
DispatchObject SoftwareModuleWriter::AddModule(const ServerClasses& classes, const ModuleValues& values) const {
  const DispatchObject module = RunStep(ExitCode::kServerFailed,
                                        "making a new software module object (IviSoftwareModule)",
                                        [&] { return classes.Create(L"IviSoftwareModule"); });
  SetTexts(module, values, true);
  const DispatchObject modules = store_.Collection(L"SoftwareModules");
  RunStep(ExitCode::kServerFailed, "adding the software module " + Utf8(values.prefix) + " (SoftwareModules.Add)",
          [&] { modules.Call(L"Add", Arguments(DispatchArgument::Object(module.Get()))); });
  // The references go on the module as the store holds it, whether the store keeps the
  // object it was given or a copy of it.
  return RunStep(ExitCode::kServerFailed,
                 "reading back the software module " + Utf8(values.prefix) + " (SoftwareModules.Item)", [&] {
                   const long position = FindPosition(modules, Named(values.prefix));
                   if (position == 0) throw ComCallError{E_UNEXPECTED, "the store does not hold the module it added"};
                   return ItemAt(modules, position);
                 });
}

bool SoftwareModuleWriter::Write(const ModuleValues& values) const {
  // Filled at the first call of the function below and reused after that, so the type library is
  // loaded at most once per Write, and not at all when neither an API nor the module has to be
  // created.
  std::optional<ServerClasses> classes;
  const auto serverClasses = [&classes]() -> const ServerClasses& {
    if (!classes) {
      classes = RunStep(ExitCode::kServerFailed, "finding the Configuration Server's classes",
                        [] { return ServerClasses::Load(); });
    }
    return *classes;
  };
  const DispatchObject modules = store_.Collection(L"SoftwareModules");
  // Taken before anything is changed: 0 means the module must be added, and the same number later
  // decides the return value. The API additions in between work on another collection.
  const long position = RunStep(ExitCode::kServerFailed, "looking for the software module " + Utf8(values.prefix),
                                [&] { return FindPosition(modules, Named(values.prefix)); });
  for (const wchar_t* type : kDriverApiTypes) AddGlobalApiIfMissing(serverClasses, values, type);
  DispatchObject module;
  if (position != 0) {
    module = RunStep(ExitCode::kServerFailed, "reading the software module " + Utf8(values.prefix),
                     [&] { return ItemAt(modules, position); });
    SetTexts(module, values, false);
  } else {
    module = AddModule(serverClasses(), values);
  }
  MatchApiReferences(module, values);
  return position != 0;
}

// Sessions are matched by the name of the module they hold, and those without a module are passed
// over. An upward walk is enough here, since no session is removed.
void SoftwareModuleWriter::ReleaseFromSessions(const std::wstring& name, std::vector<std::wstring>* released) const {
  const DispatchObject sessions = store_.Collection(L"DriverSessions");
  RunStep(ExitCode::kServerFailed, "setting the software module of the driver sessions that hold " + Utf8(name) +
                                       " to none (DriverSessions)",
          [&] {
            const long count = CountOf(sessions);
            for (long position = 1; position <= count; ++position) {
              const DispatchObject session = ItemAt(sessions, position);
              const DispatchObject module = session.OptionalObjectProperty(L"SoftwareModule");
              if (module.Get() == nullptr || TextOf(module.Property(L"Name")) != name) continue;
              session.PutReference(L"SoftwareModule", DispatchArgument::Object(nullptr));
              // Noted only after the reference is cleared, so if a later session fails the list
              // holds just the sessions already changed. Names are appended; what the caller had
              // in the list stays.
              released->push_back(TextOf(session.Property(L"Name")));
            }
          });
}

bool SoftwareModuleWriter::Remove(const std::wstring& name, std::vector<std::wstring>* released) const {
  const DispatchObject modules = store_.Collection(L"SoftwareModules");
  const std::string what = "removing the software module " + Utf8(name) + " (SoftwareModules.Remove)";
  // Returns before any session is touched when there is no such module.
  if (RunStep(ExitCode::kServerFailed, what, [&] { return FindPosition(modules, Named(name)); }) == 0) return false;
  ReleaseFromSessions(name, released);
  RunStep(ExitCode::kServerFailed, what, [&] {
    // Found again: the walk above may not have left it where it was.
    const long position = FindPosition(modules, Named(name));
    // A position of 0 means the module has gone in the meantime, which counts as removed.
    if (position != 0) modules.Call(L"Remove", Arguments(DispatchArgument::Long(position)));
  });
  return true;
}

}  // namespace registration
