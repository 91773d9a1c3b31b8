/*
 * Loads the driver DLL, reads its identity from a live driver object and runs its registration
 * entry points. ReadValues must come before ClassRegistered can give a useful answer, since it
 * finds the class id. Work that can fail with a ComCallError runs inside RunStep, under a
 * description naming the DLL.
 */
#include "registration/driver_library.h"

#include "ivi_driver_typelib.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "registration/registration_step.h"

namespace registration {

namespace {

using EntryPoint = HRESULT(STDAPICALLTYPE*)();
using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// Null when the DLL does not export the name; callers check before calling.
template <class F>
F EntryOf(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

template <class Getter>
std::wstring TextFrom(Getter getter) {
  ComBstr text;
  ThrowIfFailed(getter(text.Out()));
  return text.Get() == nullptr ? std::wstring() : std::wstring(text.Get(), text.Length());
}

}  // namespace

DriverLibrary::DriverLibrary(const std::wstring& path) : path_(path) {
  const std::string what = "loading the driver DLL " + Utf8(path);
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module_ == nullptr) {
    // Read at once, because later system calls, such as those that fetch the error text, may
    // overwrite the last error.
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    throw RegistrationFailure(ExitCode::kDriverFailed, what, hr, ErrorTextOf(hr));
  }
}

// module_ is not null here: when loading fails the constructor throws, and the destructor does not
// run.
DriverLibrary::~DriverLibrary() { FreeLibrary(module_); }

const ModuleValues& DriverLibrary::ReadValues() {
  const std::string what = "reading the driver's values from " + Utf8(path_);
  RunStep(ExitCode::kDriverFailed, what, [this] {
    // Comes first because DllGetClassObject needs the class id. The factory and the driver object
    // are released when the step ends, while the DLL is still loaded; they must not outlive
    // module_.
    classInfo_ = ReadDriverClassInfo(path_);
    const auto getClassObject = EntryOf<GetClassObject>(module_, "DllGetClassObject");
    if (getClassObject == nullptr) throw ComCallError{E_NOINTERFACE, "the DLL has no DllGetClassObject"};
    ComPtr<IClassFactory> factory;
    ThrowIfFailed(getClassObject(classInfo_.classId, IID_IClassFactory, factory.OutVoid()));
    ComPtr<IIviDriverIdentity> identity;
    ThrowIfFailed(factory->CreateInstance(nullptr, __uuidof(IIviDriverIdentity), identity.OutVoid()));
    IIviDriverIdentity* driver = identity.Get();
    values_.prefix = TextFrom([driver](BSTR* out) { return driver->get_Identifier(out); });
    values_.description = TextFrom([driver](BSTR* out) { return driver->get_Description(out); });
    values_.supportedModels = TextFrom([driver](BSTR* out) { return driver->get_SupportedInstrumentModels(out); });
  });
  // A prefix "Abc" with a class named "Driver" gives "Abc.Driver".
  values_.progId = values_.prefix + L"." + classInfo_.className;
  values_.modulePath64 = FileNameOf(path_);
  // Refuses a DLL that loads and answers properly but belongs to another driver.
  if (values_.prefix != kModuleName) {
    throw RegistrationFailure(ExitCode::kDriverFailed, what, E_UNEXPECTED,
                              "the driver's prefix is " + Utf8(values_.prefix) + ", not " + Utf8(kModuleName));
  }
  return values_;
}

bool DriverLibrary::ClassRegistered() const {
  if (classInfo_.className.empty()) return false;  // values not read: the class is not known
  wchar_t classText[64];
  // The text form of a GUID takes 38 characters and a terminating null, so 64 is enough.
  StringFromGUID2(classInfo_.classId, classText, 64);
  HKEY key = nullptr;
  const std::wstring path = std::wstring(L"CLSID\\") + classText;
  // Only tells that a key for the class exists, not which DLL it points to.
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void DriverLibrary::CallEntry(const char* entry) const {
  const std::string what = std::string(entry) + " of " + Utf8(path_);
  RunStep(ExitCode::kDriverFailed, what, [this, entry] {
    const auto call = EntryOf<EntryPoint>(module_, entry);
    if (call == nullptr) throw ComCallError{E_NOINTERFACE, "the DLL has no " + std::string(entry)};
    // Clears what an earlier call left on the thread, so that a failure here is not reported with
    // that call's text.
    SetErrorInfo(0, nullptr);
    ThrowIfFailed(call());
  });
}

void DriverLibrary::Register() const { CallEntry("DllRegisterServer"); }
void DriverLibrary::Unregister() const { CallEntry("DllUnregisterServer"); }

}  // namespace registration
