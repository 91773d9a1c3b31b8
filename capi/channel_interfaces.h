// Channel interfaces named by a repeated-capability selector: the selector is parsed,
// then each selected path's first level name is looked up in the driver's channel
// collection, in selector order, stopping at the first failure. The list holds what
// was resolved before a failure; use it only on 0 (its references free themselves).
#pragma once

#include <vector>

#include "capi/driver_declarations.h"
#include "platform/com_support/com_ptr.h"

template <class I>
using InterfaceList = std::vector<ComPtr<I>>;

ViStatus GetChannelInterfaces(ViSession vi, ViConstString selector, bool rangesAllowed,
                              InterfaceList<IQORBRTDSimulatorChannel>* channels);
// The same, then each channel asked for its preset or ramp interface; a channel that
// lacks it gives VI_ERROR.
ViStatus GetChannelPresetInterfaces(ViSession vi, ViConstString selector, bool rangesAllowed,
                                    InterfaceList<IQORBRTDSimulatorChannelPreset>* presets);
ViStatus GetChannelRampInterfaces(ViSession vi, ViConstString selector, bool rangesAllowed,
                                  InterfaceList<IQORBRTDSimulatorChannelRamp>* ramps);

// The three by interface type, for the function templates.
inline ViStatus GetChannelFacets(ViSession vi, ViConstString selector, bool rangesAllowed,
                                 InterfaceList<IQORBRTDSimulatorChannel>* out) {
  return GetChannelInterfaces(vi, selector, rangesAllowed, out);
}
inline ViStatus GetChannelFacets(ViSession vi, ViConstString selector, bool rangesAllowed,
                                 InterfaceList<IQORBRTDSimulatorChannelPreset>* out) {
  return GetChannelPresetInterfaces(vi, selector, rangesAllowed, out);
}
inline ViStatus GetChannelFacets(ViSession vi, ViConstString selector, bool rangesAllowed,
                                 InterfaceList<IQORBRTDSimulatorChannelRamp>* out) {
  return GetChannelRampInterfaces(vi, selector, rangesAllowed, out);
}
