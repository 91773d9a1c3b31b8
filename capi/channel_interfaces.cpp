/*
 * Resolves a channel selector into COM references in two stages. GetChannelInterfaces parses the
 * text and looks the names up in the session's channel collection; the preset and ramp variants go
 * through QueryFacets, which runs that lookup first and then queries the channels found. Output
 * lists are emptied on entry, and nothing is kept between calls.
 */
#include "capi/channel_interfaces.h"

#include "capi/com_arguments.h"
#include "capi/driver_interfaces.h"
#include "capi/ivi_c_shared_calls.h"
#include "capi/portable/repcap_selector.h"
#include "capi/status_conversion.h"

namespace {

// Selector errors go to the session's record; the recorder's own failure wins.
class SessionErrorSink : public SelectorErrorSink {
 public:
  explicit SessionErrorSink(ViSession vi) : vi_(vi) {}
  std::int32_t Record(std::int32_t status, const char* text) override {
    return ivi_session::SetError(vi_, status, text);
  }

 private:
  ViSession vi_;
};

// All channels are resolved before the first is queried, so a bad name is reported ahead of a
// missing facet. If the second of three channels lacks the facet, the result is VI_ERROR with one
// entry left in facets.
template <class Facet>
ViStatus QueryFacets(ViSession vi, ViConstString selector, bool rangesAllowed,
                     InterfaceList<Facet>* facets) {
  facets->clear();
  InterfaceList<IQORBRTDSimulatorChannel> channels;
  ViStatus status = GetChannelInterfaces(vi, selector, rangesAllowed, &channels);
  if (status != VI_SUCCESS) return status;
  for (const auto& channel : channels) {
    ComPtr<Facet> facet;
    // A query that reports success but yields a null pointer also ends in VI_ERROR, so callers can
    // use list entries without a null test.
    if (FAILED(channel.As(&facet)) || !facet) return VI_ERROR;
    facets->push_back(std::move(facet));
  }
  return VI_SUCCESS;
}

}  // namespace

ViStatus GetChannelInterfaces(ViSession vi, ViConstString selector, bool rangesAllowed,
                              InterfaceList<IQORBRTDSimulatorChannel>* channels) {
  channels->clear();
  CIviCRepCapSelector parsed(selector);
  SessionErrorSink errors(vi);
  ViStatus status = parsed.Parse(errors, rangesAllowed);
  if (status != VI_SUCCESS) return status;
  for (const CIviCRepCapSelector::Entry& path : parsed.Entries()) {
    // Fetched inside the loop, so a selector that parses to no paths returns VI_SUCCESS with an
    // empty list and never asks for the driver.
    ComPtr<IQORBRTDSimulatorChannels> collection;
    status = GetChannelsInterface(vi, &collection);
    if (status != VI_SUCCESS) return status;
    // Further levels of a path play no part in finding the channel.
    ComBstr name = capi::NarrowToComBstr(path.front().c_str(), CP_THREAD_ACP);
    ComPtr<IQORBRTDSimulatorChannel> channel;
    ClearComErrorInfo();
    status = HResultToViStatus(vi, collection->get_Item(name.Get(), channel.Out()));
    // Compares with VI_SUCCESS rather than testing for failure, so a warning from the lookup also
    // stops here and its channel is not added.
    if (status != VI_SUCCESS) return status;
    if (!channel) return VI_ERROR;
    channels->push_back(std::move(channel));
  }
  return VI_SUCCESS;
}

ViStatus GetChannelPresetInterfaces(ViSession vi, ViConstString selector, bool rangesAllowed,
                                    InterfaceList<IQORBRTDSimulatorChannelPreset>* presets) {
  return QueryFacets(vi, selector, rangesAllowed, presets);
}

ViStatus GetChannelRampInterfaces(ViSession vi, ViConstString selector, bool rangesAllowed,
                                  InterfaceList<IQORBRTDSimulatorChannelRamp>* ramps) {
  return QueryFacets(vi, selector, rangesAllowed, ramps);
}
