// Session handles: life cycle, the data value, and handles that are not live.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/ivi_c_shared/ivi_c_shared.h"

namespace {

// The caller owns the handle and has to dispose it. Failures are recorded with EXPECT, so the test
// goes on and a bad handle shows up in its later checks too.
ViSession NewSession() {
  ViSession handle = VI_NULL;
  EXPECT_EQ(IviSession_New(&handle), VI_SUCCESS);
  EXPECT_NE(handle, static_cast<ViSession>(VI_NULL));
  return handle;
}

TEST(IviCSharedSession, NewSessionsAreDistinctAndStartEmpty) {
  const ViSession a = NewSession();
  const ViSession b = NewSession();
  EXPECT_NE(a, b);
  // Starts non-null, so the null seen below can only have been written by GetDataPtr.
  ViAddr data = reinterpret_cast<ViAddr>(1);
  EXPECT_EQ(IviSession_GetDataPtr(a, &data), VI_SUCCESS);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(IviSession_Dispose(a), VI_SUCCESS);
  EXPECT_EQ(IviSession_Dispose(b), VI_SUCCESS);
}

TEST(IviCSharedSession, DataValueRoundTripsPerSession) {
  const ViSession a = NewSession();
  const ViSession b = NewSession();
  // A cookie widened to the pointer-sized value, and a full 64-bit value.
  const auto cookie = reinterpret_cast<ViAddr>(static_cast<uintptr_t>(0xFFFFFFFFu));
  // Its top bit and upper half are in use, so storage of only 32 bits would return 0x12345678. The
  // cookie checks the opposite case: sign extension would turn 0xFFFFFFFF into 0xFFFFFFFFFFFFFFFF.
  const auto wide = reinterpret_cast<ViAddr>(static_cast<uintptr_t>(0x8000000012345678ull));
  // Both values are stored before either is read; if the sessions shared one slot, the first read
  // would return the second value.
  ASSERT_EQ(IviSession_SetDataPtr(a, cookie), VI_SUCCESS);
  ASSERT_EQ(IviSession_SetDataPtr(b, wide), VI_SUCCESS);
  ViAddr data = nullptr;
  EXPECT_EQ(IviSession_GetDataPtr(a, &data), VI_SUCCESS);
  EXPECT_EQ(data, cookie);
  EXPECT_EQ(IviSession_GetDataPtr(b, &data), VI_SUCCESS);
  EXPECT_EQ(data, wide);
  IviSession_Dispose(a);
  IviSession_Dispose(b);
}

TEST(IviCSharedSession, NullOutPointersAreRefused) {
  EXPECT_EQ(IviSession_New(nullptr), IVI_C_SHARED_ERROR_NULL_POINTER);
  const ViSession a = NewSession();
  EXPECT_EQ(IviSession_GetDataPtr(a, nullptr), IVI_C_SHARED_ERROR_NULL_POINTER);
  IviSession_Dispose(a);
}

// Every entry point on a handle that is not a live session reports it, and none
// touches memory through the handle.
TEST(IviCSharedSession, HandlesThatAreNotLiveFail) {
  // Keeping one session alive means the bad handles are looked up while a valid one exists, not
  // just against an empty set.
  const ViSession live = NewSession();
  const ViSession disposed = NewSession();
  ASSERT_EQ(IviSession_Dispose(disposed), VI_SUCCESS);
  // Covers a handle that used to be valid, arbitrary numbers, and one derived from the live
  // handle.
  const ViSession handles[] = {disposed, 1, 0x7FFFFFFF, 0xDEADBEEF, 0xFFFFFFFF, live + 7777};
  const ViStatus invalid = IVI_C_SHARED_ERROR_INVALID_SESSION;
  for (ViSession h : handles) {
    SCOPED_TRACE(h);
    // Guards the test itself: should a fixed number ever equal the live handle, the loop stops
    // here before it disposes that session.
    ASSERT_NE(h, live);
    ViAddr data = nullptr;
    ViStatus code = 0;
    char text[8] = "x";
    ViBoolean has = VI_FALSE;
    EXPECT_EQ(IviSession_GetDataPtr(h, &data), invalid);
    EXPECT_EQ(IviSession_SetDataPtr(h, &data), invalid);
    EXPECT_EQ(IviSession_Lock(h, &has), invalid);
    EXPECT_EQ(has, VI_FALSE);
    EXPECT_EQ(IviSession_Unlock(h, nullptr), invalid);
    EXPECT_EQ(IviSession_SetError(h, 5, "t"), invalid);
    EXPECT_EQ(IviSession_GetError(h, sizeof text, &code, text), invalid);
    EXPECT_EQ(IviSession_ClearError(h), invalid);
    // For the first handle this is a second Dispose, which must be refused like the rest.
    EXPECT_EQ(IviSession_Dispose(h), invalid);
  }
  // VI_NULL is no session for the data value and the lock either.
  ViAddr data = nullptr;
  // The error functions do accept VI_NULL, as the record of the calling thread; these calls have
  // no such meaning for it.
  EXPECT_EQ(IviSession_GetDataPtr(VI_NULL, &data), invalid);
  EXPECT_EQ(IviSession_Lock(VI_NULL, nullptr), invalid);
  EXPECT_EQ(IviSession_Dispose(VI_NULL), invalid);
  IviSession_Dispose(live);
}

// Each handle is disposed before the next is created, which is when a freed number would be most
// likely to return. insert().second is false for a repeat, so any reuse within the 200 rounds
// fails.
TEST(IviCSharedSession, DisposedHandlesAreNotHandedOutAgain) {
  std::set<ViSession> seen;
  for (int i = 0; i < 200; ++i) {
    const ViSession h = NewSession();
    EXPECT_TRUE(seen.insert(h).second) << h;
    IviSession_Dispose(h);
  }
}

}  // namespace
