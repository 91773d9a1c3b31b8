// The test servers: the driver's module object, entry points, scripts and type
// library, with a small stand-in in place of the driver class. Its objects answer
// IPersist, whose class identifier tells the test which class made them.
#include <objidl.h>

#include "com/module/qorb_rtd_simulator_module.h"
#include "platform/com_support/com_co_class.h"
#include "platform/com_support/com_interface_table.h"
#include "platform/com_support/com_object_root.h"
#include "qorb_rtd_simulator.h"

namespace {

class DriverStandIn : public ComObjectRoot,
                      public CComCoClass<DriverStandIn, &CLSID_QORBRTDSimulator>,
                      public IPersist {
 public:
  static const ComInterfaceEntry* InterfaceTable() {
    static const ComInterfaceEntry table[] = {ComInterface<DriverStandIn, IPersist>(),
                                              ComInterfaceTableEnd()};
    return table;
  }
  STDMETHOD(GetClassID)(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = CLSID_QORBRTDSimulator;
    return S_OK;
  }
};

// The broken server names a registry script its resources lack, so that its
// registration fails after the channel class's script has run.
#ifdef QORB_TEST_SERVER_BROKEN
constexpr UINT kDriverScript = 104;
#else
constexpr UINT kDriverScript = 102;
#endif

const ComObjectMapEntry kObjects[] = {
    {&CLSID_QORBRTDSimulatorChannel, nullptr, 103},
    ComObjectEntry<DriverStandIn>(kDriverScript),
};

CQORBRTDSimulatorModule module(kObjects, sizeof kObjects / sizeof kObjects[0]);

}  // namespace

CQORBRTDSimulatorModule& TheModule() { return module; }
