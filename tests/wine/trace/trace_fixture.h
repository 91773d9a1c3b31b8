// Shared pieces of the trace tests: a scratch folder that is the current folder for the
// test, a file read back and parsed, traced calls made the way the COM bodies make them,
// and a parameter record holding any VARIANT.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "framework/method_trace.h"
#include "framework/trace_parameter.h"
#include "framework/trace_writer.h"
#include "platform/com_support/com_strings.h"
#include "tests/xml/mini_xml.h"

namespace trace_test {

inline std::string Narrow(const std::wstring& text) { return WideToNarrow(text.c_str(), text.size(), CP_ACP); }

// A fresh folder, current while the object lives, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"qorb_trace_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(counter++);
    CreateDirectoryW(path_.c_str(), nullptr);
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    previous_ = current;
    SetCurrentDirectoryW(path_.c_str());
  }
  ~ScratchFolder() {
    SetCurrentDirectoryW(previous_.c_str());
    Remove(path_);
  }
  const std::wstring& Path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }
  // Every file name in the folder.
  std::vector<std::wstring> Files() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }

 private:
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring full = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Remove(full);
        else DeleteFileW(full.c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::wstring path_;
  std::wstring previous_;
};

inline std::string ReadFile(const std::wstring& path) {
  std::ifstream in(Narrow(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFileText(const std::wstring& path, const std::string& text) {
  std::ofstream out(Narrow(path), std::ios::binary);
  out << text;
}

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The document of a trace file; fails the test when it is not well-formed.
inline mini_xml::Document ParseTrace(const std::string& text) {
  mini_xml::Document document;
  std::string error;
  EXPECT_TRUE(mini_xml::Parse(text, &document, &error)) << error << "\n" << text;
  return document;
}

inline std::string Attr(const mini_xml::Element& e, const char* name) {
  const std::string* value = e.Attribute(name);
  return value ? *value : "(absent)";
}

// A parameter record holding any VARIANT (by value; In unless told otherwise).
class AnyParameter : public CTraceParameter {
 public:
  AnyParameter(const char* name, const VARIANT& value, std::int32_t direction = kIn) : CTraceParameter(name, 0L) {
    VariantCopy(&value_, const_cast<VARIANT*>(&value));
    direction_ = direction;
  }
};

// A traced call: the trace made after the checks, then the "adaptor" runs and sets the
// result (and, for a failure, the error information).
template <class Body>
HRESULT TracedCall(CTraceWriter* writer, const char* iface, const char* method,
                   std::initializer_list<CTraceParameter*> parameters, Body body) {
  HRESULT hr = S_OK;
  CMethodTrace trace(writer, iface, method, &hr, parameters);
  hr = body();
  return hr;
}

inline HRESULT SetError(HRESULT hr, const wchar_t* description) {
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetDescription(const_cast<LPOLESTR>(description));
    IErrorInfo* info = nullptr;
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    SetErrorInfo(0, info);
    info->Release();
    create->Release();
  }
  return hr;
}

// A writer with a trace file open in the current folder under a given name.
inline void OpenTrace(CTraceWriter& writer, const char* name) {
  writer.SetTrace(true);
  writer.SetTraceName(name);
  writer.SetBaseName("QORBRTDSimulator");
  ASSERT_EQ(writer.Open(), S_OK);
  ASSERT_EQ(writer.GetState(), CTraceWriter::kTraceOpen);
}

}  // namespace trace_test
