// The driver's own identifiers, fixed once. Every role that needs one of them
// (QueryInterface maps, registration, error-information sources, the C layer)
// takes it from the declarations the IDL compiler generates from these values,
// so nothing else in the tree spells a GUID of the driver.
//
// Plain text, not C: this file is read by the IDL preprocessor, where the
// values stand inside uuid(...) attributes.

#ifndef QORB_COM_DRIVER_GUIDS_H
#define QORB_COM_DRIVER_GUIDS_H

#define QORB_UUID_LIBRARY                          7C3C4B36-A256-42C2-A665-858DCAD4624F

#define QORB_UUID_IQORBRTDSimulator                DCA4F338-45C9-4DA7-B00C-CF0B80143109
#define QORB_UUID_IQORBRTDSimulatorChannels        B1C5452A-8B5F-4D2B-8565-7D55B3536455
#define QORB_UUID_IQORBRTDSimulatorChannel         5DF22B45-9B3E-4073-A686-4CE2084456B2
#define QORB_UUID_IQORBRTDSimulatorChannelPreset   72016838-6DB4-4471-81C6-1999BEE3A342
#define QORB_UUID_IQORBRTDSimulatorChannelRamp     7260D896-9A6B-4D2A-AD90-5D471B1795B5
#define QORB_UUID_IQORBRTDSimulatorPlatform        B2859A39-D54A-40A1-8599-43A1EAAF4FE1
#define QORB_UUID_IQORBRTDSimulatorTrigger         B5BC5AC6-46D2-4BB7-9CC8-A5A9F34B26AF
#define QORB_UUID_IQORBRTDSimulatorCalibration     1D636558-96CA-4BEA-9BA8-60B046EA9A1F
#define QORB_UUID_IQORBRTDSimulatorCalibrationCard 580F2B23-8F65-45F9-BAA9-6B659812C8D0

#define QORB_UUID_ModeEnum                         214DAF35-66A6-4CB1-BEB5-460B7DBA5BE4
#define QORB_UUID_RTDTypeEnum                      5948CD02-39F1-4484-AF29-3D4BAFD47B50
#define QORB_UUID_EUConversionEnum                 DC920236-A85E-4390-8C83-6075490055E8
#define QORB_UUID_PresetModeEnum                   FCF9A3B4-9155-440B-BB08-C607FD82ECA7
#define QORB_UUID_TriggerInputEnum                 119BCC11-2DAB-48A4-8EE1-17AE3A87C546
#define QORB_UUID_TriggerOutputEnum                51711CD4-90AE-488F-B60F-864F5A17D429
#define QORB_UUID_CalibrationConstantEnum          4B505918-838B-4143-B6AB-E5093976EE8F
#define QORB_UUID_CalibrationGainEnum              AB9D6EA3-6B83-4585-9874-0BCF3F9A1724
#define QORB_UUID_ErrorCodesEnum                   A9B6FDA9-9400-416B-995C-F3793ABC633F

#define QORB_UUID_QORBRTDSimulator                 0D9D0418-8BA2-4C80-B327-4762A1FB9D93
#define QORB_UUID_QORBRTDSimulatorChannel          39BA3C74-02E9-4F10-93B6-943C0894C0C6

// The server's application identifier: no type library role; registration and the
// module read it from here.
#define QORB_UUID_APPID                            A5E3AED8-4530-4E78-B996-883A841D799F

#endif
