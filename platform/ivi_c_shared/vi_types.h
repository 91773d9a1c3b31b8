// Basic C types of the driver's C interface and of the shared session component.
// Sizes follow the Windows x86-64 data model: long is 32 bits there.
#ifndef QORB_PLATFORM_IVI_C_SHARED_VI_TYPES_H
#define QORB_PLATFORM_IVI_C_SHARED_VI_TYPES_H

typedef long ViInt32;
typedef unsigned long ViUInt32;
typedef short ViInt16;
typedef unsigned short ViUInt16;
typedef double ViReal64;
typedef char ViChar;
typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViUInt16 ViBoolean;
typedef ViInt32 ViStatus;
typedef ViUInt32 ViSession;
typedef ViUInt32 ViAttr;
typedef void* ViAddr;

#define VI_NULL 0
#define VI_TRUE ((ViBoolean)1)
#define VI_FALSE ((ViBoolean)0)
#define VI_SUCCESS ((ViStatus)0)
#define VI_ERROR ((ViStatus)0x80000000UL)

#endif
