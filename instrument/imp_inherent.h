// The inherent life cycle shared by drivers built on this layer: Initialize (option
// parse, connections, the card's own steps), Close and the Initialized query. A card
// supplies its steps after connecting and before disconnecting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "access/slot_entry.h"
#include "instrument/lib_inherent.h"

class LibrarySession;
class State;

class ImpInherent : public LibInherent {
 public:
  // Uses a session handed in without owning it, or makes and owns one. The cache
  // (state) is set by the derived constructor once it exists.
  explicit ImpInherent(LibrarySession* sessionIn);
  ~ImpInherent() override;
  ImpInherent(const ImpInherent&) = delete;
  ImpInherent& operator=(const ImpInherent&) = delete;

  std::int32_t Close() override;
  std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset) override;
  std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset,
                          const std::string& optionString) override;
  std::int32_t get_Initialized(bool* value) override;

 protected:
  virtual std::int32_t OpenSessions();
  virtual std::int32_t InitializeInstrument(bool reset) = 0;
  virtual std::int32_t CloseInstrument() = 0;

  LibrarySession* session = nullptr;
  State* state = nullptr;
  bool ownsSession = false;
  std::vector<SlotEntry> slotList;

 private:
  std::int32_t RunInitializeSteps(std::int32_t status, const std::string& resourceName,
                                  const std::string& optionString, bool reset);
  std::int32_t FinishInitialize(std::int32_t status);

  std::unique_ptr<LibrarySession> ownedSession;
};
