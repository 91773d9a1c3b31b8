// The classes QORBRTDSimulator.dll serves, in the order registration runs them, and
// the module object built from them.
#include "com/module/qorb_rtd_simulator_module.h"
#include "com/qorb_rtd_simulator_driver.h"
#include "qorb_rtd_simulator.h"

namespace {

// The channel class is registered but has no class object: channel objects come only
// from the driver object's channel collection.
const ComObjectMapEntry kObjects[] = {
    {&CLSID_QORBRTDSimulatorChannel, nullptr, 103},
    ComObjectEntry<QORBRTDSimulator>(102),
};

CQORBRTDSimulatorModule module(kObjects, sizeof kObjects / sizeof kObjects[0]);

}  // namespace

CQORBRTDSimulatorModule& TheModule() { return module; }
