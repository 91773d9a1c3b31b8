/* c_example_client: the driver's C function library as a C program uses it, with
 * nothing but the public header QORBRTDSimulator.h (and the VISA type and IVI-C headers
 * it includes: the IVI folder's Include, or dist/fallback_include/ where there is none) and
 * QORBRTDSimulator.dll, linked through its import library. One session, in simulation or
 * on a card: configure a channel through a selector, read it back with attributes and
 * functions, show how an error is reported, close.
 *
 *   c_example_client --simulate [--channel CH1]
 *   c_example_client --resource TCPIP0::<host>::INSTR [--slot N] [--channel CH1]
 *
 * Exit status 0 when every step succeeded, 1 when the driver reported an error, 2 for
 * a bad command line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "QORBRTDSimulator.h"

struct Options {
  int simulate;
  const char* resource;
  int slot;
  const char* channel;
};

static void Usage(void) {
  fprintf(stderr,
          "usage: c_example_client --simulate [--channel CHn]\n"
          "       c_example_client --resource TCPIP0::<host>::INSTR [--slot N] [--channel CHn]\n");
}

static int Parse(int argc, char** argv, struct Options* options) {
  int i;
  options->simulate = 0;
  options->resource = NULL;
  options->slot = 1;
  options->channel = "CH1";
  for (i = 1; i < argc; ++i) {
    int hasValue = i + 1 < argc;
    if (strcmp(argv[i], "--simulate") == 0) {
      options->simulate = 1;
    } else if (strcmp(argv[i], "--resource") == 0 && hasValue) {
      options->resource = argv[++i];
    } else if (strcmp(argv[i], "--slot") == 0 && hasValue) {
      char* end = NULL;
      long slot = strtol(argv[++i], &end, 10);
      if (*end != '\0' || slot < 1 || slot > 99) return 0;
      options->slot = (int)slot;
    } else if (strcmp(argv[i], "--channel") == 0 && hasValue) {
      options->channel = argv[++i];
    } else {
      return 0;
    }
  }
  return options->simulate != (options->resource != NULL);
}

/* Prints a step; on failure also the session's error record, and says so. */
static int Check(ViSession vi, const char* what, ViStatus status) {
  ViStatus code = 0;
  ViChar text[512];
  if (status == VI_SUCCESS) {
    printf("  %-52s ok\n", what);
    return 1;
  }
  QORBRTDSimulator_GetError(vi, &code, (ViInt32)sizeof text, text);
  printf("  %-52s %s 0x%08lX: %s\n", what, status < 0 ? "FAILED" : "warning", (unsigned long)status, text);
  return status > 0;
}

static int Run(const struct Options* options) {
  ViSession vi = VI_NULL;
  char optionString[128];
  char resource[256];
  char selector[64];
  ViInt32 count = 0, mode = 0, type = 0, unit = 0, actual = 0;
  ViReal64 output = 0.0, coefficients[3] = {0.0, 0.0, 0.0};
  ViBoolean enabled = VI_FALSE;
  ViChar name[64], model[256], text[512];
  ViStatus code = 0, status;

  if (options->simulate) {
    sprintf(optionString, "Simulate=True, DriverSetup=slots=(%d=rtd)", options->slot);
    strcpy(resource, "TCPIP0::simulated::INSTR");
  } else {
    sprintf(optionString, "DriverSetup=slots=(%d)", options->slot);
    strncpy(resource, options->resource, sizeof resource - 1);
    resource[sizeof resource - 1] = '\0';
  }
  printf("Session %s, options \"%s\"\n", options->simulate ? "in simulation" : resource, optionString);
  if (!Check(VI_NULL, "QORBRTDSimulator_InitWithOptions",
             QORBRTDSimulator_InitWithOptions(resource, VI_FALSE, VI_FALSE, optionString, &vi))) {
    return 1;
  }

  if (!Check(vi, "channel count",
             QORBRTDSimulator_GetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT, &count)) ||
      !Check(vi, "first channel name", QORBRTDSimulator_GetChannelName(vi, 1, (ViInt32)sizeof name, name)) ||
      !Check(vi, "instrument model",
             QORBRTDSimulator_GetAttributeViString(vi, "", IVI_ATTR_INSTRUMENT_MODEL, (ViInt32)sizeof model,
                                                   model))) {
    goto failed;
  }
  printf("  %ld channels from %s, model \"%s\"\n", (long)count, name, model);

  /* Functions and attributes of channels take a selector; here one channel's name. */
  sprintf(selector, "%.60s", options->channel);
  if (!Check(vi, "card mode = resistance",
             QORBRTDSimulator_SetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_MODE,
                                                  QORBRTDSimulatorModeResistance)) ||
      !Check(vi, "sensor PT100_385, unit kelvin",
             QORBRTDSimulator_ConfigureTemperature(vi, selector, QORBRTDSimulatorRTDTypePT100_385,
                                                   QORBRTDSimulatorEUConversionKelvin)) ||
      !Check(vi, "output = 110 ohms",
             QORBRTDSimulator_SetAttributeViReal64(vi, selector, QORBRTDSIMULATOR_ATTR_OUTPUT, 110.0)) ||
      !Check(vi, "enabled",
             QORBRTDSimulator_SetAttributeViBoolean(vi, selector, QORBRTDSIMULATOR_ATTR_ENABLED, VI_TRUE))) {
    goto failed;
  }

  if (!Check(vi, "read back mode", QORBRTDSimulator_GetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_MODE, &mode)) ||
      !Check(vi, "read back output",
             QORBRTDSimulator_GetAttributeViReal64(vi, selector, QORBRTDSIMULATOR_ATTR_OUTPUT, &output)) ||
      !Check(vi, "read back enabled",
             QORBRTDSimulator_GetAttributeViBoolean(vi, selector, QORBRTDSIMULATOR_ATTR_ENABLED, &enabled)) ||
      !Check(vi, "read back sensor type",
             QORBRTDSimulator_GetAttributeViInt32(vi, selector, QORBRTDSIMULATOR_ATTR_RTD_TYPE, &type)) ||
      !Check(vi, "read back unit",
             QORBRTDSimulator_GetAttributeViInt32(vi, selector, QORBRTDSIMULATOR_ATTR_EU_CONVERSION, &unit)) ||
      !Check(vi, "coefficients", QORBRTDSimulator_GetCoefficients(vi, selector, 3, coefficients, &actual))) {
    goto failed;
  }
  printf("  read back: mode %ld, output %.3f ohms, enabled %s, sensor type %ld, unit %ld\n", (long)mode, output,
         enabled ? "yes" : "no", (long)type, (long)unit);
  printf("  coefficients (%ld): A %.6g, B %.6g, C %.6g\n", (long)actual, coefficients[0], coefficients[1],
         coefficients[2]);
  if (options->simulate) printf("  (in simulation integers read back as 0 and reals as the last value set)\n");

  /* An error as C programs see it: a status, and the session's error record. */
  status = QORBRTDSimulator_ResetOverCurrent(vi, "CH99");
  QORBRTDSimulator_GetError(vi, &code, (ViInt32)sizeof text, text);
  printf("  a channel the card does not have: status 0x%08lX, error 0x%08lX \"%s\"\n", (unsigned long)status,
         (unsigned long)code, text);
  QORBRTDSimulator_error_message(vi, status, text);
  printf("  the status's own text: \"%s\"\n", text);
  QORBRTDSimulator_ClearError(vi);

  return Check(vi, "QORBRTDSimulator_close", QORBRTDSimulator_close(vi)) ? 0 : 1;

failed:
  QORBRTDSimulator_close(vi);
  return 1;
}

int main(int argc, char** argv) {
  struct Options options;
  if (!Parse(argc, argv, &options)) {
    Usage();
    return 2;
  }
  return Run(&options);
}
