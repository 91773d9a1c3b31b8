/* QORBRTDSimulator: the C function library of the RTD simulator card driver.
 *
 * Every function returns a ViStatus: 0 for success, a negative value for an error and
 * a positive one for a warning; QORBRTDSimulator_GetError gives the text of the last
 * error of a session, QORBRTDSimulator_error_message the text of a status. A session
 * comes from QORBRTDSimulator_init or QORBRTDSimulator_InitWithOptions and ends with
 * QORBRTDSimulator_close. Functions taking a channel accept a selector such as "CH1",
 * "CH1,CH3" or "CH1-CH4".
 *
 * Texts come back into caller buffers: a function given a buffer size returns, when
 * the buffer is too small, the size the text needs (a positive number) after filling
 * the buffer with as much as fits; a size of 0 asks for the size alone. Buffers
 * without a size argument must hold 256 bytes.
 *
 * Plain C; usable from C++. */
#ifndef QORBRTDSIMULATOR_H
#define QORBRTDSIMULATOR_H

/* The VISA base types (ViStatus, ViSession, ...), VI_NULL, VI_SUCCESS, VI_TRUE, VI_FALSE
 * and _VI_FUNC come from the platform's VISA type header, the IVI inherent attribute IDs
 * from its IVI-C header, so that a program may include those headers before or after
 * this one. A machine without them finds the driver's own copies in fallback_include/
 * beside this file: put that folder on the include path there, and only there. */
#include <visatype.h>
#include <ivi.h>

/* The status of a failure that has no code of its own; the VISA type header names it
 * only as _VI_ERROR. */
#ifndef VI_ERROR
#define VI_ERROR (_VI_ERROR)
#endif

/* ---- Attribute IDs ----------------------------------------------------------
 * Inherent attributes, from <ivi.h>:
 *   ViBoolean: IVI_ATTR_RANGE_CHECK, IVI_ATTR_QUERY_INSTRUMENT_STATUS, IVI_ATTR_CACHE,
 *     IVI_ATTR_SIMULATE, IVI_ATTR_RECORD_COERCIONS, IVI_ATTR_INTERCHANGE_CHECK
 *   ViInt32, read only: IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION,
 *     IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION
 *   ViString, read only: IVI_ATTR_DRIVER_SETUP, IVI_ATTR_SPECIFIC_DRIVER_PREFIX,
 *     IVI_ATTR_IO_RESOURCE_DESCRIPTOR, IVI_ATTR_LOGICAL_NAME,
 *     IVI_ATTR_SUPPORTED_INSTRUMENT_MODELS, IVI_ATTR_GROUP_CAPABILITIES,
 *     IVI_ATTR_INSTRUMENT_FIRMWARE_REVISION, IVI_ATTR_INSTRUMENT_MANUFACTURER,
 *     IVI_ATTR_INSTRUMENT_MODEL, IVI_ATTR_SPECIFIC_DRIVER_VENDOR,
 *     IVI_ATTR_SPECIFIC_DRIVER_DESCRIPTION, IVI_ATTR_SPECIFIC_DRIVER_REVISION
 * The prefix, vendor, description, revision, supported models and class version
 * attributes can be read with VI_NULL as the session. */

/* Driver attributes, numbered from IVI_SPECIFIC_ATTR_BASE (1150000), where the IVI range
 * of driver-specific attributes begins. Those of a channel, a channel's preset points or its ramp take a channel
 * selector: reading one reads the first selected channel (no ranges), writing one writes
 * every selected channel in order. The others ignore the selector. */
#define QORBRTDSIMULATOR_ATTR_BACKPLANE_FAILSAFE 1150001L            /* ViBoolean, read only */
#define QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT 1150002L                 /* ViInt32, read only */
#define QORBRTDSIMULATOR_ATTR_ENABLED 1150003L                       /* ViBoolean, channel */
#define QORBRTDSIMULATOR_ATTR_EU_CONVERSION 1150004L                 /* ViInt32, channel */
#define QORBRTDSIMULATOR_ATTR_LATCHED_OVER_CURRENT 1150005L          /* ViBoolean, channel, read only */
#define QORBRTDSIMULATOR_ATTR_MEASURED_CURRENT 1150006L              /* ViReal64, channel, read only */
#define QORBRTDSIMULATOR_ATTR_MEASURED_RESISTANCE 1150007L           /* ViReal64, channel, read only */
#define QORBRTDSIMULATOR_ATTR_OUTPUT 1150009L                        /* ViReal64, channel */
#define QORBRTDSIMULATOR_ATTR_OVER_CURRENT 1150010L                  /* ViBoolean, channel, read only */
#define QORBRTDSIMULATOR_ATTR_PRESET_MODE 1150011L                   /* ViInt32, channel preset */
#define QORBRTDSIMULATOR_ATTR_RTD_TYPE 1150012L                      /* ViInt32, channel */
#define QORBRTDSIMULATOR_ATTR_END_RESISTANCE 1150013L                /* ViReal64, channel ramp */
#define QORBRTDSIMULATOR_ATTR_RAMP_TIME 1150014L                     /* ViReal64, channel ramp */
#define QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_LEVEL 1150015L          /* ViReal64, channel ramp */
#define QORBRTDSIMULATOR_ATTR_SERIAL_NUMBER 1150016L                 /* ViString, read only */
#define QORBRTDSIMULATOR_ATTR_TRIGGER_INPUT 1150017L                 /* ViInt32 */
#define QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT 1150018L                /* ViInt32 */
#define QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_REFERENCE_CHANNEL 1150019L /* ViString */
#define QORBRTDSIMULATOR_ATTR_CAL_MODE 1150021L                      /* ViBoolean */
#define QORBRTDSIMULATOR_ATTR_BACKPLANE_CONNECTION_ENABLED 1150023L  /* ViBoolean */
#define QORBRTDSIMULATOR_ATTR_BACKPLANE_CONNECTION_CHANNEL 1150024L  /* ViString */
#define QORBRTDSIMULATOR_ATTR_MODE 1150025L                          /* ViInt32 */
#define QORBRTDSIMULATOR_ATTR_DELAY 1150026L                         /* ViInt32 */

/* ---- Enumeration values ------------------------------------------------------
 * The same names and values as the driver's COM type library; a program that also
 * includes the COM declarations (qorb_rtd_simulator.h) includes those first. */
#ifndef __qorb_rtd_simulator_h__
enum QORBRTDSimulatorModeEnum {
  QORBRTDSimulatorModeOpen = 1000,
  QORBRTDSimulatorModeShort = 1001,
  QORBRTDSimulatorModeResistance = 1002,
  QORBRTDSimulatorModeResistanceRamp = 1003,
  QORBRTDSimulatorModeResistancePreset = 1004,
  QORBRTDSimulatorModeTemperature = 1005,
  QORBRTDSimulatorModeTemperaturePreset = 1006
};

enum QORBRTDSimulatorRTDTypeEnum {
  QORBRTDSimulatorRTDTypePT100_385 = 1000,
  QORBRTDSimulatorRTDTypePT200_385 = 1001,
  QORBRTDSimulatorRTDTypePT500_385 = 1002,
  QORBRTDSimulatorRTDTypePT1000_385 = 1003,
  QORBRTDSimulatorRTDTypePT100_392 = 1004,
  QORBRTDSimulatorRTDTypePT200_392 = 1005,
  QORBRTDSimulatorRTDTypePT500_392 = 1006,
  QORBRTDSimulatorRTDTypeCU10 = 1007,
  QORBRTDSimulatorRTDTypeCU100 = 1008
};

enum QORBRTDSimulatorEUConversionEnum {
  QORBRTDSimulatorEUConversionDegreeC = 1000,
  QORBRTDSimulatorEUConversionKelvin = 1001,
  QORBRTDSimulatorEUConversionDegreeF = 1002
};

enum QORBRTDSimulatorPresetModeEnum {
  QORBRTDSimulatorPresetModeCyclic = 1000,
  QORBRTDSimulatorPresetModeEnd = 1001
};

enum QORBRTDSimulatorTriggerInputEnum {
  QORBRTDSimulatorTriggerInputSoftware = 1000,
  QORBRTDSimulatorTriggerInputFrontpanel = 1001,
  QORBRTDSimulatorTriggerInputBPL0 = 1002,
  QORBRTDSimulatorTriggerInputBPL1 = 1003,
  QORBRTDSimulatorTriggerInputBPL2 = 1004,
  QORBRTDSimulatorTriggerInputBPL3 = 1005,
  QORBRTDSimulatorTriggerInputBPL4 = 1006,
  QORBRTDSimulatorTriggerInputBPL5 = 1007,
  QORBRTDSimulatorTriggerInputBPL6 = 1008,
  QORBRTDSimulatorTriggerInputBPL7 = 1009
};

enum QORBRTDSimulatorTriggerOutputEnum {
  QORBRTDSimulatorTriggerOutputNone = 1000,
  QORBRTDSimulatorTriggerOutputFrontpanel = 1001,
  QORBRTDSimulatorTriggerOutputBPL0 = 1002,
  QORBRTDSimulatorTriggerOutputBPL1 = 1003,
  QORBRTDSimulatorTriggerOutputBPL2 = 1004,
  QORBRTDSimulatorTriggerOutputBPL3 = 1005,
  QORBRTDSimulatorTriggerOutputBPL4 = 1006,
  QORBRTDSimulatorTriggerOutputBPL5 = 1007,
  QORBRTDSimulatorTriggerOutputBPL6 = 1008,
  QORBRTDSimulatorTriggerOutputBPL7 = 1009
};

enum QORBRTDSimulatorCalibrationConstantEnum {
  QORBRTDSimulatorCalibrationConstantCurrentADCGain1x = 1000,
  QORBRTDSimulatorCalibrationConstantCurrentADCOffset1x = 1001,
  QORBRTDSimulatorCalibrationConstantCurrentADCGain10x = 1002,
  QORBRTDSimulatorCalibrationConstantCurrentADCOffset10X = 1003,
  QORBRTDSimulatorCalibrationConstantVoltageADCGain1x = 1004,
  QORBRTDSimulatorCalibrationConstantVoltageADCOffset1x = 1005,
  QORBRTDSimulatorCalibrationConstantVoltageADCGain10x = 1006,
  QORBRTDSimulatorCalibrationConstantVoltageADCOffset10X = 1007,
  QORBRTDSimulatorCalibrationConstantProportionalGain = 1008,
  QORBRTDSimulatorCalibrationConstantDate = 1009,
  QORBRTDSimulatorCalibrationConstantDueDate = 1010
};

enum QORBRTDSimulatorCalibrationGainEnum {
  QORBRTDSimulatorCalibrationGainx1 = 1000,
  QORBRTDSimulatorCalibrationGainx10 = 1001
};
#endif

/* ---- Functions ---------------------------------------------------------------- */

#ifdef __cplusplus
extern "C" {
#endif

/* Sessions, errors and locks. */
ViStatus _VI_FUNC QORBRTDSimulator_init(ViRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset,
                                        ViSession* Vi);
ViStatus _VI_FUNC QORBRTDSimulator_InitWithOptions(ViRsrc ResourceName, ViBoolean IdQuery,
                                                   ViBoolean Reset, ViConstString OptionString,
                                                   ViSession* Vi);
ViStatus _VI_FUNC QORBRTDSimulator_close(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_error_message(ViSession Vi, ViStatus ErrorCode,
                                                 ViChar ErrorMessage[256]);
ViStatus _VI_FUNC QORBRTDSimulator_GetError(ViSession Vi, ViStatus* ErrorCode, ViInt32 BufferSize,
                                            ViChar Description[]);
ViStatus _VI_FUNC QORBRTDSimulator_ClearError(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_LockSession(ViSession Vi, ViBoolean* CallerHasLock);
ViStatus _VI_FUNC QORBRTDSimulator_UnlockSession(ViSession Vi, ViBoolean* CallerHasLock);

/* Attributes. */
ViStatus _VI_FUNC QORBRTDSimulator_GetAttributeViBoolean(ViSession Vi, ViConstString RepCapIdentifier,
                                                         ViAttr AttributeID, ViBoolean* AttributeValue);
ViStatus _VI_FUNC QORBRTDSimulator_GetAttributeViInt32(ViSession Vi, ViConstString RepCapIdentifier,
                                                       ViAttr AttributeID, ViInt32* AttributeValue);
ViStatus _VI_FUNC QORBRTDSimulator_GetAttributeViReal64(ViSession Vi, ViConstString RepCapIdentifier,
                                                        ViAttr AttributeID, ViReal64* AttributeValue);
ViStatus _VI_FUNC QORBRTDSimulator_GetAttributeViSession(ViSession Vi, ViConstString RepCapIdentifier,
                                                         ViAttr AttributeID, ViSession* AttributeValue);
ViStatus _VI_FUNC QORBRTDSimulator_GetAttributeViString(ViSession Vi, ViConstString RepCapIdentifier,
                                                        ViAttr AttributeID, ViInt32 BufferSize,
                                                        ViChar AttributeValue[]);
ViStatus _VI_FUNC QORBRTDSimulator_SetAttributeViBoolean(ViSession Vi, ViConstString RepCapIdentifier,
                                                         ViAttr AttributeID, ViBoolean AttributeValue);
ViStatus _VI_FUNC QORBRTDSimulator_SetAttributeViInt32(ViSession Vi, ViConstString RepCapIdentifier,
                                                       ViAttr AttributeID, ViInt32 AttributeValue);
ViStatus _VI_FUNC QORBRTDSimulator_SetAttributeViReal64(ViSession Vi, ViConstString RepCapIdentifier,
                                                        ViAttr AttributeID, ViReal64 AttributeValue);
ViStatus _VI_FUNC QORBRTDSimulator_SetAttributeViSession(ViSession Vi, ViConstString RepCapIdentifier,
                                                         ViAttr AttributeID, ViSession AttributeValue);
ViStatus _VI_FUNC QORBRTDSimulator_SetAttributeViString(ViSession Vi, ViConstString RepCapIdentifier,
                                                        ViAttr AttributeID, ViConstString AttributeValue);

/* Card-wide operations and the inherent utility and operation functions. */
ViStatus _VI_FUNC QORBRTDSimulator_Abort(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_Initiate(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_reset(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_ResetWithDefaults(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_Disable(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_SendSoftwareTrigger(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_CloseLogFile(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_ClearInterchangeWarnings(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_InvalidateAllAttributes(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_ResetInterchangeCheck(ViSession Vi);
ViStatus _VI_FUNC QORBRTDSimulator_OpenLogFile(ViSession Vi, ViConstString FileName,
                                               ViConstString AccessMode);
ViStatus _VI_FUNC QORBRTDSimulator_GetNextCoercionRecord(ViSession Vi, ViInt32 BufferSize,
                                                         ViChar Record[]);
ViStatus _VI_FUNC QORBRTDSimulator_GetNextInterchangeWarning(ViSession Vi, ViInt32 BufferSize,
                                                             ViChar Warning[]);
ViStatus _VI_FUNC QORBRTDSimulator_error_query(ViSession Vi, ViInt32* ErrorCode,
                                               ViChar ErrorMessage[256]);
ViStatus _VI_FUNC QORBRTDSimulator_self_test(ViSession Vi, ViInt16* TestResult,
                                             ViChar TestMessage[256]);
ViStatus _VI_FUNC QORBRTDSimulator_revision_query(ViSession Vi, ViChar DriverRev[256],
                                                  ViChar InstrRev[256]);

/* Calibration. The Channel and ChannelName arguments here name one channel as
 * written; they are no selectors. */
ViStatus _VI_FUNC QORBRTDSimulator_Load(ViSession Vi, ViInt32 CalibrationSet);
ViStatus _VI_FUNC QORBRTDSimulator_Save(ViSession Vi, ViInt32 CalibrationSet, ViInt32 Password);
ViStatus _VI_FUNC QORBRTDSimulator_Read(ViSession Vi, ViConstString ChannelName, ViInt32 Type,
                                        ViReal64* Value);
ViStatus _VI_FUNC QORBRTDSimulator_Write(ViSession Vi, ViConstString ChannelName, ViInt32 Type,
                                         ViReal64 Value);
ViStatus _VI_FUNC QORBRTDSimulator_ReadFile(ViSession Vi, ViInt32 CalibrationSet, ViInt32 BufferSize,
                                            ViChar String[]);
ViStatus _VI_FUNC QORBRTDSimulator_WriteFile(ViSession Vi, ViInt32 CalibrationSet, ViInt32 Password,
                                             ViConstString Data);
ViStatus _VI_FUNC QORBRTDSimulator_GetRawDac(ViSession Vi, ViConstString Channel, ViInt32* RawDac);
ViStatus _VI_FUNC QORBRTDSimulator_SetRawDac(ViSession Vi, ViConstString Channel, ViInt32 value);
ViStatus _VI_FUNC QORBRTDSimulator_GetRawDigipot(ViSession Vi, ViConstString Channel,
                                                 ViInt32* RawDigipot);
ViStatus _VI_FUNC QORBRTDSimulator_SetRawDigipot(ViSession Vi, ViConstString Channel, ViInt32 value);
ViStatus _VI_FUNC QORBRTDSimulator_GetVoltageGain(ViSession Vi, ViConstString Channel,
                                                  ViInt32* VoltageGain);
ViStatus _VI_FUNC QORBRTDSimulator_SetVoltageGain(ViSession Vi, ViConstString Channel, ViInt32 value);
ViStatus _VI_FUNC QORBRTDSimulator_GetCurrentGain(ViSession Vi, ViConstString Channel,
                                                  ViInt32* CurrentGain);
ViStatus _VI_FUNC QORBRTDSimulator_SetCurrentGain(ViSession Vi, ViConstString Channel, ViInt32 value);
ViStatus _VI_FUNC QORBRTDSimulator_GetRawVoltage(ViSession Vi, ViConstString Channel,
                                                 ViInt32* RawVoltage);
ViStatus _VI_FUNC QORBRTDSimulator_GetRawCurrent(ViSession Vi, ViConstString Channel,
                                                 ViInt32* RawCurrent);

/* Channels, by selector: operations run on every selected channel in order and stop
 * at the first status other than VI_SUCCESS; the array reads use the first selected
 * channel and refuse ranges. */
ViStatus _VI_FUNC QORBRTDSimulator_GetChannelName(ViSession Vi, ViInt32 Index, ViInt32 BufferSize,
                                                  ViChar Name[]);
ViStatus _VI_FUNC QORBRTDSimulator_ConfigureTemperature(ViSession Vi, ViConstString Channel,
                                                        ViInt32 RTDType, ViInt32 EUConversion);
ViStatus _VI_FUNC QORBRTDSimulator_ResetOverCurrent(ViSession Vi, ViConstString Channel);
ViStatus _VI_FUNC QORBRTDSimulator_Configure(ViSession Vi, ViConstString Channel,
                                             ViReal64 EndResistance, ViReal64 RampTime,
                                             ViReal64 TriggerOutputLevel);
ViStatus _VI_FUNC QORBRTDSimulator_PutPresetPoints(ViSession Vi, ViConstString Channel, ViInt32 count,
                                                   const ViReal64 PresetPoints[]);
ViStatus _VI_FUNC QORBRTDSimulator_GetCoefficients(ViSession Vi, ViConstString Channel,
                                                   ViInt32 BufferSize, ViReal64 RTD[],
                                                   ViInt32* RTDActualSize);
ViStatus _VI_FUNC QORBRTDSimulator_GetPresetPoints(ViSession Vi, ViConstString Channel,
                                                   ViInt32 BufferSize, ViReal64 PresetPoints[],
                                                   ViInt32* PresetPointsActualSize);

#ifdef __cplusplus
}
#endif

#endif /* QORBRTDSIMULATOR_H */
