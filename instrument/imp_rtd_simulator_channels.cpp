/*
 * Builds the channel objects on demand and finds them by name or by position. Each of the three
 * getters calls CreateChannels first, so the list is filled by whichever is used first. The list's
 * address is also kept in the shared state from construction to destruction.
 */
#include "instrument/imp_rtd_simulator_channels.h"

#include <new>

#include "access/error_queue.h"
#include "access/error_table.h"
#include "access/library_session.h"
#include "access/qorb_exception.h"
#include "access/status_codes.h"
#include "instrument/card_operation.h"
#include "instrument/imp_rtd_simulator_channel.h"

ImpRTDSimulatorChannels::ImpRTDSimulatorChannels(LibrarySession& sessionIn, ImpRTDSimulatorState& stateIn)
    : session(&sessionIn), state(&stateIn) {
  Count = ReadOnlyProperty<LibRTDSimulatorChannels, std::int32_t>(this, &LibRTDSimulatorChannels::get_Count);
  Item = ReadOnlyProperty<LibRTDSimulatorChannels, LibRTDSimulatorChannel*, const std::string&>(
      this, &LibRTDSimulatorChannels::get_Item);
  Name = ReadOnlyProperty<LibRTDSimulatorChannels, std::string, std::int32_t>(
      this, &LibRTDSimulatorChannels::get_Name);
  // The state now points into this object, which must not move while it is registered.
  state->channelList = &channelList;
}

ImpRTDSimulatorChannels::~ImpRTDSimulatorChannels() {
  // Ends the life of the objects behind all pointers that get_Item has handed out.
  DeleteChannels();
  // Cleared only if it still points to this list, so a list registered later by another collection
  // stays in place.
  if (state->channelList == &channelList) state->channelList = nullptr;
}

void ImpRTDSimulatorChannels::CreateChannels() {
  // Keeps pointers from get_Item valid across calls. With a channelCount of 0 the list stays
  // empty, and the next call tries again.
  if (!channelList.empty()) return;
  try {
    for (std::int32_t number = 1; number <= state->channelCount; ++number) {
      channelList.push_back(std::make_unique<ImpRTDSimulatorChannel>(
          *session, *state, "CH" + std::to_string(number), number));
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory reaches the caller as the library's own exception type with its table
    // message.
    throw QORBException(kIviOutOfMemory, LookupErrorMessage(kIviOutOfMemory));
  }
}

void ImpRTDSimulatorChannels::DeleteChannels() {
  while (!channelList.empty()) channelList.pop_back();
}

std::int32_t ImpRTDSimulatorChannels::get_Count(std::int32_t* count) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannels::get_Count");
  op.Trace({});
  if (op.CheckConnected() && op.CheckOutput(count, "Count")) {
    CreateChannels();
    *count = static_cast<std::int32_t>(channelList.size());
  }
  return op.Finish();
}

LibRTDSimulatorChannel* ImpRTDSimulatorChannels::get_Item(const std::string& channelName) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannels::get_Item");
  op.Trace({op.Log().FormatString("ChannelName", channelName)});
  CreateChannels();
  LibRTDSimulatorChannel* found = nullptr;
  for (const auto& channel : channelList) {
    // The comparison is exact, so "ch1" does not find "CH1".
    if (channel->GetName() == channelName) found = channel.get();
  }
  if (found == nullptr) {
    op.Fail(kIviUnknownNameInSelector);
    op.Finish();
  }
  return found;
}

std::string ImpRTDSimulatorChannels::get_Name(std::int32_t index) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannels::get_Name");
  op.Trace({op.Log().FormatInt("Index", index)});
  CreateChannels();
  std::string name;
  // Positions count from 1: with four channels, 1 gives "CH1" while 0 and 5 fail and return an
  // empty text. Testing for values below 1 first keeps negative numbers out of the unsigned cast.
  if (index < 1 || static_cast<std::size_t>(index) > channelList.size()) {
    op.Fail(kIviUnknownNameInSelector);
    op.Finish();
  } else {
    name = channelList[static_cast<std::size_t>(index) - 1]->GetName();
  }
  return name;
}
