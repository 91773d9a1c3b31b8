/*
 * Keeps the cache records of the channels and translates between channel names and numbers. Record
 * lookups use channelRecords and name lookups the borrowed channelList; the two are filled
 * separately, so their lengths can differ.
 */
#include "instrument/imp_rtd_simulator_state.h"

#include <new>

#include "access/error_table.h"
#include "access/qorb_exception.h"
#include "access/slot_entry.h"
#include "access/status_codes.h"
#include "instrument/imp_rtd_simulator_channel.h"

std::int32_t ImpRTDSimulatorState::GetModuleType() const { return ModuleTypeRtdSimulator; }

void ImpRTDSimulatorState::CreateChannelRecords(std::int32_t count) {
  try {
    // Growing the vector may move the records, so pointers obtained from ChannelRecord earlier
    // must not be used afterwards.
    for (std::int32_t i = 0; i < count; ++i) channelRecords.emplace_back();
  } catch (const std::bad_alloc&) {
    throw QORBException(kIviOutOfMemory, LookupErrorMessage(kIviOutOfMemory));
  }
}

RTDSimulatorChannel* ImpRTDSimulatorState::ChannelRecord(std::int32_t channelNumber) {
  // Zero has to be ruled out here, since 0 - 1 would wrap to a huge index. With 8 records, 1 to 8
  // map to indexes 0 to 7.
  if (channelNumber < 1 || static_cast<std::size_t>(channelNumber) > channelRecords.size()) {
    return nullptr;
  }
  return &channelRecords[static_cast<std::size_t>(channelNumber) - 1];
}

std::int32_t ImpRTDSimulatorState::FindChannelNumber(const std::string& name,
                                                     std::int32_t* channelNumber) const {
  if (channelList == nullptr || channelList->empty()) return kRtdNoChannelReference;
  // The first match wins if a name occurs twice; without a match channelNumber is left unwritten.
  for (std::size_t i = 0; i < channelList->size(); ++i) {
    if ((*channelList)[i]->GetName() == name) {
      *channelNumber = static_cast<std::int32_t>(i + 1);
      return kSuccess;
    }
  }
  return kIviUnknownChannelName;
}

std::int32_t ImpRTDSimulatorState::FindChannelName(std::int32_t channelNumber, std::string* name) const {
  if (channelList == nullptr || channelList->empty()) return kRtdNoChannelReference;
  if (channelNumber < 1 || static_cast<std::size_t>(channelNumber) > channelList->size()) {
    return kIviUnknownChannelName;
  }
  *name = (*channelList)[static_cast<std::size_t>(channelNumber) - 1]->GetName();
  return kSuccess;
}
