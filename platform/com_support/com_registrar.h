// Runs registry scripts (the language of portable/registry_script.h) against the
// registry: registration writes a script's keys and values below a classes root,
// unregistration removes them again. The whole script is parsed and its replacement
// words applied before the registry is touched, so a faulty script changes nothing.
#pragma once

#include <windows.h>

#include <string>

#include "platform/com_support/portable/registry_script.h"

class ComRegistrar {
 public:
  // root: the key the scripts' keys lie below (not owned), e.g. ClassesRootKey's.
  // words: the replacement words, values in UTF-8.
  ComRegistrar(HKEY root, RegistryReplacements words);

  // Registration (install) or unregistration of a script's text (UTF-8). A text that
  // does not parse, or names an unknown word or a bad key name, gives
  // HRESULT_FROM_WIN32(ERROR_BAD_FORMAT) and ErrorMessage() says why; a registry
  // failure gives its HRESULT. Registration stops at the first failure; unregistration
  // goes on past one and returns the first. Never throws.
  HRESULT Run(const std::string& text, bool install) noexcept;
  // The same with the text of a REGISTRY resource of the module.
  HRESULT RunResource(HMODULE module, UINT resourceId, bool install) noexcept;

  const std::string& ErrorMessage() const { return errorMessage_; }

 private:
  HKEY root_;
  RegistryReplacements words_;
  std::string errorMessage_;
};

// The root of class registration: HKEY_CLASSES_ROOT, or for a per-user registration
// HKEY_CURRENT_USER\Software\Classes (created when missing).
class ClassesRootKey {
 public:
  ClassesRootKey() = default;
  ClassesRootKey(const ClassesRootKey&) = delete;
  ClassesRootKey& operator=(const ClassesRootKey&) = delete;
  ~ClassesRootKey();
  HRESULT Open(bool perUser);
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  bool owned_ = false;
};

// A GUID as the registry writes it: braces and lower-case hexadecimal.
std::string GuidRegistryText(const GUID& guid);
