// The C layer's status tables: which HRESULTs map to which ViStatus, and the text of
// each ViStatus that QORBRTDSimulator_error_message and the attribute accessors give.
// Both lookups are built once, on first use (safely when two threads get there at
// once), from the one row table in ivi_c_status_map.cpp, and only read afterwards.
//
// Only the HRESULTs listed map; "low 16 bits on a base" is how the values were
// chosen, not a rule that covers codes outside the table. Placeholders such as "%1"
// in the texts are part of the texts and are never filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class CIviCStatusMap {
 public:
  static constexpr std::size_t kEntries = 46;

  static const CIviCStatusMap& Instance();
  // True and the mapped status for a listed HRESULT.
  bool Lookup(std::int32_t hresult, std::int32_t* status) const;
  std::size_t Size() const { return map_.size(); }

 private:
  CIviCStatusMap();
  std::unordered_map<std::int32_t, std::int32_t> map_;
};

class CIviCMessageMap {
 public:
  static constexpr std::size_t kEntries = 51;

  static const CIviCMessageMap& Instance();
  // The status's text, or null when the table has none.
  const char* Find(std::int32_t status) const;
  std::size_t Size() const { return map_.size(); }

 private:
  CIviCMessageMap();
  std::unordered_map<std::int32_t, const char*> map_;
};

// The text of a status; "" when the table has none.
const char* GetStatusMessage(std::int32_t status);
