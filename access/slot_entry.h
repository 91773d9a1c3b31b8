// One configured slot of a driver session: a card in a mainframe, or the
// mainframe's own slot 0. Its position in the connection manager's list is its
// index on every transport session.
#pragma once

#include <cstdint>
#include <string>

// Module types as the mainframe reports them.
enum ModuleType : std::int32_t {
  ModuleTypeAnyModule = -2,   // in a scan reply: no more slots; as a filter: any type above 0
  ModuleTypeMainframe = 0,    // a mainframe's own slot 0
  ModuleTypeRtdSimulator = 10,
};

struct SlotEntry {
  std::string ipAddr;        // mainframe host; empty in simulation
  std::int32_t type = 0;     // module type
  std::int32_t slot = 0;     // card number: 100 * mainframe index + slot (1 to 99)
  std::string id;            // module name from the slots= list
  bool isChassis = false;    // the mainframe's own entry

  SlotEntry(std::string host, std::int32_t moduleType, std::int32_t cardNumber);
  SlotEntry(std::string host, std::int32_t moduleType, std::int32_t cardNumber, std::string name);
  // The mainframe's own entry: type 0, card number 0, no name.
  explicit SlotEntry(std::string host);
  SlotEntry(const SlotEntry&) = default;
  SlotEntry& operator=(const SlotEntry&) = default;

  bool IsChassis() const { return isChassis; }
};
