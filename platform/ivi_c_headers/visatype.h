/* visatype.h for machines without a VISA installation: the VISA base types and macros
 * that the driver's public header QORBRTDSimulator.h is written in, as the VISA type
 * definitions publish them, and nothing more. Where the platform's own visatype.h is
 * installed, that one is used and this folder stays off the include path; the guard is
 * the published one, so that if both are ever reached the first one read wins and the
 * second adds nothing. */
#ifndef __VISATYPE_HEADER__
#define __VISATYPE_HEADER__

/* x64 has a single calling convention: the keyword changes nothing there. */
#if defined(_WIN64)
#define _VI_FUNC __fastcall
#elif defined(_WIN32)
#define _VI_FUNC __stdcall
#else
#define _VI_FUNC
#endif

#define _VI_ERROR (-2147483647L - 1) /* 0x80000000 */

/* 32 bits on every platform: long where long has 32 bits (Windows), int where it has 64. */
#if defined(__LP64__) || defined(_LP64)
typedef unsigned int ViUInt32;
typedef signed int ViInt32;
#else
typedef unsigned long ViUInt32;
typedef signed long ViInt32;
#endif
typedef unsigned short ViUInt16;
typedef signed short ViInt16;
typedef char ViChar;
typedef double ViReal64;
typedef void* ViAddr;
typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViUInt16 ViBoolean;
typedef ViInt32 ViStatus;
typedef ViUInt32 ViSession;
typedef ViUInt32 ViAttr;

#define VI_SUCCESS (0L)
#define VI_NULL (0)
#define VI_TRUE (1)
#define VI_FALSE (0)

#endif
