/* The VISA library header of a platform installation, for the public-header checks:
 * the published guard, its type header by its own name, and a few of its declarations
 * that build on types the driver does not use. */
#ifndef __VISA_HEADER__
#define __VISA_HEADER__

#include "visatype.h"

#if defined(__cplusplus)
extern "C" {
#endif

typedef ViObject ViFindList;
typedef ViFindList _VI_PTR ViPFindList;
typedef ViUInt32 ViAccessMode;

ViStatus _VI_FUNC viOpenDefaultRM(ViPSession vi);
ViStatus _VI_FUNC viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt,
                             ViChar _VI_FAR desc[]);
ViStatus _VI_FUNC viOpen(ViSession sesn, ViConstString name, ViAccessMode mode, ViUInt32 timeout,
                         ViPSession vi);
ViStatus _VI_FUNC viClose(ViObject vi);
ViStatus _VI_FUNC viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);

#if defined(__cplusplus)
}
#endif

#define VI_NO_LOCK (0L)
#define VI_ERROR_SYSTEM_ERROR (_VI_ERROR+0x3FFF0000L) /* BFFF0000 */
#define VI_ERROR_RSRC_NFOUND (_VI_ERROR+0x3FFF0011L)  /* BFFF0011 */

#endif
