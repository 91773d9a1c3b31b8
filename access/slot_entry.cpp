/*
 * Constructors that move the caller's strings into the entry; the host-only form fixes type and
 * card number and alone marks the entry as a chassis.
 */
#include "access/slot_entry.h"

#include <utility>

SlotEntry::SlotEntry(std::string host, std::int32_t moduleType, std::int32_t cardNumber)
    : ipAddr(std::move(host)), type(moduleType), slot(cardNumber) {}

SlotEntry::SlotEntry(std::string host, std::int32_t moduleType, std::int32_t cardNumber,
                     std::string name)
    : ipAddr(std::move(host)), type(moduleType), slot(cardNumber), id(std::move(name)) {}

SlotEntry::SlotEntry(std::string host)
    : ipAddr(std::move(host)), type(ModuleTypeMainframe), slot(0), isChassis(true) {}
