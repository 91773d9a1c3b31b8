// The two COM classes: their interfaces in order, and the IVI ones as references
// into the imported IVI driver library with their published identifiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/typelib_link/scoped_type_data.h"
#include "qorb_rtd_simulator.h"
#include "tests/wine/typelib/typelib_reader.h"

namespace qorb::test {
namespace {

using typelib_link::ScopedTypeAttr;

// Compares the class descriptions in the driver's type library with a table of expected
// interfaces, then the generated IID constants with the same published texts. Position matters:
// entry i of a row is checked against implemented type i, and entry 0 must be the default. Whether
// an entry has a published text decides which library its reference must lead to. Parse turns such
// a text into a GUID and starts from GUID_NULL, so the result has a defined value even if the
// conversion writes nothing.
GUID Parse(const wchar_t* text) {
  GUID g = GUID_NULL;
  CLSIDFromString(const_cast<LPOLESTR>(text), &g);
  return g;
}

const wchar_t kIviLibrary[] = L"{47ED5120-A398-11D4-BA58-000064657374}";

struct Listed {
  const char* name;
  const wchar_t* published;  // identifier of an imported interface; null for own ones
};

struct Coclass {
  const CLSID* clsid;
  const char* name;
  std::vector<Listed> interfaces;  // the first is the default
};

// The first row expects 11 interfaces, five of them imported. IIviComponentIdentity has its own
// entry although IIviDriverIdentity extends it.
const Coclass kCoclasses[] = {
    {&CLSID_QORBRTDSimulator,
     "QORBRTDSimulator",
     {{"IQORBRTDSimulator", nullptr},
      {"IIviDriver", L"{47ED5184-A398-11D4-BA58-000064657374}"},
      {"IIviDriverOperation", L"{47ED5188-A398-11D4-BA58-000064657374}"},
      {"IIviDriverIdentity", L"{47ED5186-A398-11D4-BA58-000064657374}"},
      {"IIviComponentIdentity", L"{47ED5185-A398-11D4-BA58-000064657374}"},
      {"IIviDriverUtility", L"{47ED5189-A398-11D4-BA58-000064657374}"},
      {"IQORBRTDSimulatorChannels", nullptr},
      {"IQORBRTDSimulatorPlatform", nullptr},
      {"IQORBRTDSimulatorTrigger", nullptr},
      {"IQORBRTDSimulatorCalibration", nullptr},
      {"IQORBRTDSimulatorCalibrationCard", nullptr}}},
    {&CLSID_QORBRTDSimulatorChannel,
     "QORBRTDSimulatorChannel",
     {{"IQORBRTDSimulatorChannel", nullptr},
      {"IQORBRTDSimulatorChannelPreset", nullptr},
      {"IQORBRTDSimulatorChannelRamp", nullptr}}},
};

TEST(TypeLibCoclasses, ListTheirInterfacesInOrderWithImportedOnesByReference) {
  ComPtr<ITypeLib> lib = LoadDriverTypeLib();
  ASSERT_TRUE(lib);
  for (const Coclass& c : kCoclasses) {
    SCOPED_TRACE(c.name);
    ComPtr<ITypeInfo> info;
    // The lookup goes by CLSID, so the name check below also proves that the identifier belongs to
    // the right class.
    ASSERT_EQ(lib->GetTypeInfoOfGuid(*c.clsid, &info), S_OK);
    const Doc doc = Describe(info.Get());
    EXPECT_EQ(doc.name, c.name);
    EXPECT_EQ(doc.help, "");
    ScopedTypeAttr attr(info.Get());
    ASSERT_EQ(info->GetTypeAttr(attr.out()), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
    // Must stop the test on a mismatch, because the loop uses the library's count to index the
    // table's list.
    ASSERT_EQ(attr->cImplTypes, c.interfaces.size());
    for (UINT i = 0; i < attr->cImplTypes; ++i) {
      const Listed& want = c.interfaces[i];
      SCOPED_TRACE(want.name);
      HREFTYPE ref = 0;
      // Starts at -1, which matches neither expected value, so flags left unwritten would fail the
      // check.
      INT flags = -1;
      ASSERT_EQ(info->GetRefTypeOfImplType(i, &ref), S_OK);
      ASSERT_EQ(info->GetImplTypeFlags(i, &flags), S_OK);
      // Compares the whole value instead of testing one bit, so an extra flag such as restricted
      // also fails.
      EXPECT_EQ(flags, i == 0 ? IMPLTYPEFLAG_FDEFAULT : 0);  // and never a source
      // A reference handle has meaning only for the type info that issued it, hence info is passed
      // along.
      const Referenced r = Resolve(info.Get(), ref);
      ASSERT_TRUE(r.info);
      EXPECT_EQ(r.name, want.name);
      if (want.published) {
        EXPECT_TRUE(IsEqualGUID(r.guid, Parse(want.published)));
        EXPECT_TRUE(IsEqualGUID(r.library, Parse(kIviLibrary)));
        EXPECT_EQ(r.major, 1);
        EXPECT_EQ(r.minor, 0);
      } else {
        EXPECT_TRUE(IsEqualGUID(r.library, LIBID_QORBRTDSimulatorLib));
      }
    }
  }
}

// The C++ declarations of the imported interfaces carry the published identifiers.
TEST(TypeLibCoclasses, GeneratedIviIdentifiersArePublishedOnes) {
  const struct {
    const IID* iid;
    const wchar_t* published;
  } rows[] = {
      {&IID_IIviDriver, L"{47ED5184-A398-11D4-BA58-000064657374}"},
      {&IID_IIviComponentIdentity, L"{47ED5185-A398-11D4-BA58-000064657374}"},
      {&IID_IIviDriverIdentity, L"{47ED5186-A398-11D4-BA58-000064657374}"},
      {&IID_IIviDriverOperation, L"{47ED5188-A398-11D4-BA58-000064657374}"},
      {&IID_IIviDriverUtility, L"{47ED5189-A398-11D4-BA58-000064657374}"},
  };
  for (const auto& row : rows) EXPECT_TRUE(IsEqualGUID(*row.iid, Parse(row.published)));
  // __uuidof reads the identifier attached to the interface declaration, which is separate from
  // the IID constant checked above.
  EXPECT_TRUE(IsEqualGUID(__uuidof(IIviDriver), IID_IIviDriver));
}

}  // namespace
}  // namespace qorb::test
