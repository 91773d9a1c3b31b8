/*
 * Checks that error arguments and the exception built from them keep their values through copying,
 * and that clearing or a bad index behaves as defined.
 */
#include <gtest/gtest.h>

#include "access/error_arguments.h"
#include "access/error_queue.h"
#include "access/error_table.h"
#include "access/log_file.h"
#include "access/qorb_exception.h"
#include "access/self_test_log_file.h"
#include "access/status_codes.h"

TEST(ErrorRecord, ArgumentsCopyAssignAndClear) {
  ErrorArguments args("a", "b", "c", "d", "e");
  ErrorArguments copy(args);
  EXPECT_EQ(copy, args);
  ErrorArguments& self = copy;
  // Self-assignment goes through a reference, and the last argument must survive it.
  copy = self;
  EXPECT_EQ(copy[4], "e");
  copy.Clear();
  for (std::size_t i = 0; i < ErrorArguments::kCount; ++i) EXPECT_EQ(copy[i], "");
  // The valid indexes are 0 to 4, so 5 is the first one that must throw.
  EXPECT_THROW(copy[5], std::out_of_range);
}

TEST(ErrorRecord, ExceptionCarriesCodeMessageAndArguments) {
  QORBException empty;
  EXPECT_EQ(empty.GetCode(), 0);
  EXPECT_EQ(empty.GetMessage(), "");
  QORBException record(kIviNullPointer, "text", ErrorArguments("m", "p"));
  QORBException copy(record);
  EXPECT_EQ(copy.GetCode(), kIviNullPointer);
  EXPECT_EQ(copy.GetMessage(), "text");
  EXPECT_EQ(copy.args[1], "p");
}
