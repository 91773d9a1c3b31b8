/*
 * Destroying the log closes it, so an owner need not.
 */
#include "access/self_test_log_file.h"

SelfTestLogFile::~SelfTestLogFile() { Close(); }
