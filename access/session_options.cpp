/*
 * Assigning a fresh object resets newly added fields too.
 */
#include "access/session_options.h"

void SessionOptions::Reset() { *this = SessionOptions(); }
