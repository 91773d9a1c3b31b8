/*
 * Returns the sum of two macros, one of them from second_build.h.
 */
#include "generated.h"
#include "second_build.h"

int second_build() { return SECOND_BUILD + GENERATED; }
