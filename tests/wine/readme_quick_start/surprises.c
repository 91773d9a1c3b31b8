/* The README's "Behaviour that may surprise you", shown through the installed C interface:
 * an option name the driver does not know is ignored; after Initialize the getters of
 * Cache, InterchangeCheck, RangeCheck and RecordCoercions answer true, false, true and false
 * whatever the option string set, and answer back what is set later; a file path in
 * DriverSetup reaches the file system lower-cased and without blanks, while TraceName keeps
 * its text. It prints what it finds; the test compares that with surprises.expected. */
#include <stdio.h>
#include <windows.h>
#include "QORBRTDSimulator.h"

static void PrintFlags(ViSession vi, const char* when) {
  static const struct { ViAttr id; const char* name; } kFlags[] = {
      {IVI_ATTR_CACHE, "Cache"},
      {IVI_ATTR_INTERCHANGE_CHECK, "InterchangeCheck"},
      {IVI_ATTR_RANGE_CHECK, "RangeCheck"},
      {IVI_ATTR_RECORD_COERCIONS, "RecordCoercions"},
      {IVI_ATTR_QUERY_INSTRUMENT_STATUS, "QueryInstrumentStatus"},
      {IVI_ATTR_SIMULATE, "Simulate"},
  };
  printf("%s:", when);
  for (size_t i = 0; i < sizeof kFlags / sizeof kFlags[0]; ++i) {
    ViBoolean value = 2;
    const ViStatus status = QORBRTDSimulator_GetAttributeViBoolean(vi, "", kFlags[i].id, &value);
    if (status < VI_SUCCESS) printf(" %s failed 0x%08lX", kFlags[i].name, (unsigned long)status);
    else printf(" %s=%s", kFlags[i].name, value ? "true" : "false");
  }
  printf("\n");
}

/* The names, as the file system holds them, of the files in C:\users\Public that start
 * with "QORB" in any case. */
static void PrintFiles(void) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("C:\\users\\Public\\qorb*", &found);
  if (search == INVALID_HANDLE_VALUE) {
    printf("no file\n");
    return;
  }
  do printf("file %s\n", found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
}

int main(void) {
  ViSession vi = VI_NULL;
  ViStatus status = QORBRTDSimulator_InitWithOptions(
      "TCPIP0::192.0.2.10::INSTR", VI_FALSE, VI_FALSE,
      "Simulate=True, Cache=False, RangeCheck=False, RecordCoercions=True, "
      "QueryInstrumentStatus=True, DriverSetup=slots=(1=rtd), "
      "logfile=C:\\users\\Public\\QORB Call Log.TXT, Trace=true, TraceName=C:\\users\\Public\\QORB Trace",
      &vi);
  if (status < VI_SUCCESS) {
    ViChar text[512] = "";
    QORBRTDSimulator_GetError(VI_NULL, &status, (ViInt32)sizeof text, text);
    printf("init failed 0x%08lX: %s\n", (unsigned long)status, text);
    return 1;
  }
  PrintFlags(vi, "after Initialize");
  QORBRTDSimulator_SetAttributeViBoolean(vi, "", IVI_ATTR_CACHE, VI_FALSE);
  QORBRTDSimulator_SetAttributeViBoolean(vi, "", IVI_ATTR_INTERCHANGE_CHECK, VI_TRUE);
  PrintFlags(vi, "after setting Cache false and InterchangeCheck true");
  QORBRTDSimulator_close(vi);
  PrintFiles();
  return 0;
}
