#include "registration/software_module_writer.h"

#include "registration/registration_step.h"

namespace registration {

namespace {

// The server's codes that the writer meets as answers rather than failures.
constexpr HRESULT kAlreadyExists = static_cast<HRESULT>(0x80041205);
constexpr HRESULT kDoesNotExist = static_cast<HRESULT>(0x80041207);

std::string ApiText(const ModuleValues& values, const wchar_t* type) {
  return Utf8(kDriverApiName) + " " + std::to_string(values.apiMajor) + "." + std::to_string(values.apiMinor) +
         " " + Utf8(type);
}

std::vector<DispatchArgument> ApiKey(const ModuleValues& values, const wchar_t* type) {
  return Arguments(DispatchArgument::Text(kDriverApiName), DispatchArgument::Long(values.apiMajor),
                   DispatchArgument::Long(values.apiMinor), DispatchArgument::Text(type));
}

// The module's text properties, in the order they are set.
struct TextProperty {
  const wchar_t* name;
  std::wstring ModuleValues::*value;  // null: set empty
};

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

bool SoftwareModuleWriter::Remove(const std::wstring& name) const {
  const DispatchObject modules = store_.Collection(L"SoftwareModules");
  try {
    modules.Call(L"Remove", Arguments(DispatchArgument::Text(name)));
  } catch (const ComCallError& error) {
    if (error.hr == kDoesNotExist) return false;
    throw RegistrationFailure(ExitCode::kServerFailed,
                              "removing the software module " + Utf8(name) + " (SoftwareModules.Remove)", error.hr,
                              error.text);
  }
  return true;
}

void SoftwareModuleWriter::AddGlobalApi(const ServerClasses& classes, const ModuleValues& values,
                                        const wchar_t* type) const {
  const std::string what = "adding the published API " + ApiText(values, type) + " (PublishedAPIs.Add)";
  const DispatchObject apis = store_.Collection(L"PublishedAPIs");
  RunStep(ExitCode::kServerFailed, what, [&] {
    const DispatchObject api = classes.Create(L"IviPublishedAPI");
    api.PutProperty(L"Name", DispatchArgument::Text(kDriverApiName));
    api.PutProperty(L"MajorVersion", DispatchArgument::Long(values.apiMajor));
    api.PutProperty(L"MinorVersion", DispatchArgument::Long(values.apiMinor));
    api.PutProperty(L"Type", DispatchArgument::Text(type));
    try {
      apis.Call(L"Add", Arguments(DispatchArgument::Object(api.Get())));
    } catch (const ComCallError& error) {
      if (error.hr != kAlreadyExists) throw;  // one already there is the one to reference
    }
  });
}

void SoftwareModuleWriter::ReferenceApi(const DispatchObject& module, const ModuleValues& values,
                                        const wchar_t* type) const {
  const DispatchObject apis = store_.Collection(L"PublishedAPIs");
  RunStep(ExitCode::kServerFailed,
          "referencing the published API " + ApiText(values, type) + " from the software module", [&] {
            const DispatchObject global = apis.ObjectProperty(L"Item", ApiKey(values, type));
            module.ObjectProperty(L"PublishedAPIs").Call(L"Add", Arguments(DispatchArgument::Object(global.Get())));
          });
}

DispatchObject SoftwareModuleWriter::NewModule(const ServerClasses& classes, const ModuleValues& values) const {
  DispatchObject module = RunStep(ExitCode::kServerFailed, "making a new software module object (IviSoftwareModule)",
                                  [&] { return classes.Create(L"IviSoftwareModule"); });
  for (const TextProperty& property : kModuleTexts) {
    const std::wstring text = property.value ? values.*(property.value) : std::wstring();
    RunStep(ExitCode::kServerFailed, "setting the software module's " + Utf8(property.name),
            [&] { module.PutProperty(property.name, DispatchArgument::Text(text)); });
  }
  return module;
}

void SoftwareModuleWriter::Add(const ModuleValues& values) const {
  const ServerClasses classes = RunStep(ExitCode::kServerFailed, "finding the Configuration Server's classes",
                                        [] { return ServerClasses::Load(); });
  Remove(values.prefix);
  for (const wchar_t* type : kDriverApiTypes) AddGlobalApi(classes, values, type);
  const DispatchObject module = NewModule(classes, values);
  const DispatchObject modules = store_.Collection(L"SoftwareModules");
  RunStep(ExitCode::kServerFailed, "adding the software module " + Utf8(values.prefix) + " (SoftwareModules.Add)",
          [&] { modules.Call(L"Add", Arguments(DispatchArgument::Object(module.Get()))); });
  // The references go on the module as the store holds it, whether the store keeps the
  // object it was given or a copy of it.
  const DispatchObject stored = RunStep(
      ExitCode::kServerFailed, "reading back the software module " + Utf8(values.prefix) + " (SoftwareModules.Item)",
      [&] { return modules.ObjectProperty(L"Item", Arguments(DispatchArgument::Text(values.prefix))); });
  for (const wchar_t* type : kDriverApiTypes) ReferenceApi(stored, values, type);
}

}  // namespace registration
