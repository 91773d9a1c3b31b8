// The contents of a configuration store as the stand-in serves them: driver sessions with
// their options, hardware asset, software module, virtual names and initial settings;
// logical names of sessions; hardware assets; software modules with the APIs they publish
// and their physical names; the global published APIs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace config_store {

// A data component of "Configurable Initial Settings". The four value types carry their
// value; any other type word is kept as written, its value text in stringValue so that a
// store written back keeps it.
struct DataComponent {
  std::string name;
  std::string type;  // "Boolean", "Integer", "Real", "String" or another word
  bool booleanValue = false;
  std::int32_t integerValue = 0;
  double realValue = 0.0;
  std::string stringValue;
};

struct VirtualRange {
  std::int32_t min = 0;
  std::int32_t max = 0;
  std::int32_t startingPhysicalIndex = 0;
};

struct VirtualName {
  std::string name;
  std::string mapTo;
  std::vector<VirtualRange> ranges;
};

struct PhysicalRange {
  std::string name;
  std::int32_t min = 0;
  std::int32_t max = 0;
};

// Physical names nest: a name may hold names of its own, and ranges.
struct PhysicalName {
  std::string name;
  std::string rcName;
  std::vector<PhysicalName> physicalNames;
  std::vector<PhysicalRange> ranges;
};

// A published API; the four fields together are its key.
struct PublishedApi {
  std::string name;
  std::int32_t majorVersion = 0;
  std::int32_t minorVersion = 0;
  std::string type;  // "IVI-COM", "IVI-C", "IVI.NET" or another word
};

struct HardwareAsset {
  std::string name;
  std::string ioResourceDescriptor;
};

struct SoftwareModule {
  std::string name;
  std::string prefix;
  std::string progId;
  std::string description;
  std::string modulePath32;
  std::string modulePath64;
  std::string assemblyQualifiedClassName;
  std::string supportedInstrumentModels;
  std::vector<PublishedApi> publishedApis;  // each one of the store's global published APIs
  std::vector<PhysicalName> physicalNames;
  std::vector<DataComponent> settings;
};

struct DriverSession {
  std::string name;
  bool cache = true;
  bool interchangeCheck = false;
  bool queryInstrStatus = false;
  bool rangeCheck = true;
  bool recordCoercions = false;
  bool simulate = false;
  std::string driverSetup;
  std::string hardwareAsset;   // a HardwareAsset's name, or empty for none
  std::string softwareModule;  // a SoftwareModule's name (that may since have been removed) or empty
  std::vector<VirtualName> virtualNames;
  std::vector<DataComponent> settings;
};

struct LogicalName {
  std::string name;
  std::string session;
};

struct ConfigStoreData {
  std::vector<DriverSession> sessions;
  std::vector<LogicalName> logicalNames;
  std::vector<HardwareAsset> hardwareAssets;
  std::vector<SoftwareModule> softwareModules;
  std::vector<PublishedApi> publishedApis;
};

// Names match exactly (case counts). A logical name is looked up before a session name.
const DriverSession* FindDriverSession(const ConfigStoreData& store, const std::string& name);
const HardwareAsset* FindHardwareAsset(const ConfigStoreData& store, const std::string& name);
const SoftwareModule* FindSoftwareModule(const ConfigStoreData& store, const std::string& name);
bool SamePublishedApi(const PublishedApi& a, const PublishedApi& b);
const PublishedApi* FindPublishedApi(const ConfigStoreData& store, const PublishedApi& api);

}  // namespace config_store
