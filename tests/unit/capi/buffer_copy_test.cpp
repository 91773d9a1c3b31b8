// The two rules by which C functions hand texts and arrays to their callers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capi/portable/buffer_copy.h"
#include "capi/portable/ivi_c_status.h"

namespace {

// The text rule and the array rule treat a small buffer differently. Text is cut to fit,
// terminated, and the size needed for the whole is returned; an array is cut without an error, and
// the number copied is reported through a separate output. In both, a negative size lifts the
// limit. The tests fill buffers and outputs with marker values beforehand, so a write past the end
// or a missing write becomes visible.
struct TextCase {
  std::int32_t bufferSize;
  bool nullBuffer;
  // 0 when the whole text fitted, otherwise the size needed including the terminating NUL: 3
  // characters + 1 = 4 for "CH1".
  std::int32_t result;
  const char* written;  // null: the buffer is untouched
};

class TextCopy : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextCopy, FollowsTheRule) {
  const TextCase& c = GetParam();
  // Larger than the text needs, so a write past the stated size lands on a marker inside the
  // vector and can be detected.
  std::vector<char> buffer(16, '#');
  char* target = c.nullBuffer ? nullptr : buffer.data();
  EXPECT_EQ(CopyTextToBuffer(std::string("CH1"), c.bufferSize, target), c.result);
  if (c.written == nullptr) {
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(16, '#'));
  } else {
    const std::size_t n = std::strlen(c.written);
    // Comparing n + 1 characters takes in the NUL. For "CH" these are C, H and NUL, and index 3
    // must still be a marker.
    EXPECT_EQ(std::string(buffer.data(), n + 1), std::string(c.written, n + 1));
    EXPECT_EQ(buffer[n + 1], '#') << "wrote past the terminating NUL";
  }
}

// A size of 3 leaves room for "CH" and the NUL and returns 4; a size of 4 fits exactly and returns
// 0. A null buffer asks for the size even when the stated size, here 8, would do.
INSTANTIATE_TEST_SUITE_P(Sizes, TextCopy,
                         ::testing::Values(TextCase{0, true, 4, nullptr},
                                           TextCase{0, false, 4, nullptr},
                                           TextCase{8, true, 4, nullptr},
                                           TextCase{1, false, 4, ""},
                                           TextCase{3, false, 4, "CH"},
                                           TextCase{4, false, 0, "CH1"},
                                           TextCase{5, false, 0, "CH1"},
                                           TextCase{-1, false, 0, "CH1"}));

// Empty text still needs one byte for its NUL: a size of 1 succeeds, and a size of 0 returns 1.
TEST(TextCopy, EmptyText) {
  char buffer[2] = {'#', '#'};
  EXPECT_EQ(CopyTextToBuffer(std::string(), 1, buffer), 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(CopyTextToBuffer(std::string(), 0, nullptr), 1);
}

// Stores a pointer into the vector, not a copy, so the vector must outlive the source.
ArraySource Ready(const std::vector<double>& values) {
  ArraySource s;
  s.state = ArraySource::State::kReady;
  s.data = values.data();
  s.count = values.size();
  return s;
}

// Two of five values are copied and the call still succeeds; only actual tells the caller how many
// arrived. The third element guards the end of the stated size.
TEST(ArrayCopy, FiveIntoTwo) {
  const std::vector<double> five = {1, 2, 3, 4, 5};
  double out[3] = {-1, -1, -1};
  std::int32_t actual = -7;
  EXPECT_EQ(CopyArrayToBuffer(Ready(five), 2, out, &actual), kIviCSuccess);
  EXPECT_EQ(actual, 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], -1);
}

// With -1 the caller vouches for the room, here exactly five elements. With 0 the call succeeds
// too, and actual drops from 5 to 0.
TEST(ArrayCopy, NegativeSizeCopiesAllAndZeroCopiesNone) {
  const std::vector<double> five = {1, 2, 3, 4, 5};
  double out[5] = {};
  std::int32_t actual = -7;
  EXPECT_EQ(CopyArrayToBuffer(Ready(five), -1, out, &actual), kIviCSuccess);
  EXPECT_EQ(actual, 5);
  EXPECT_EQ(out[4], 5);
  EXPECT_EQ(CopyArrayToBuffer(Ready(five), 0, out, &actual), kIviCSuccess);
  EXPECT_EQ(actual, 0);
}

// Fails before the count is written, so -7 survives. An unreadable source, by contrast, fails with
// the count set to 0.
TEST(ArrayCopy, NullCallerArrayLeavesTheSizeAlone) {
  const std::vector<double> five = {1, 2, 3, 4, 5};
  std::int32_t actual = -7;
  EXPECT_EQ(CopyArrayToBuffer(Ready(five), 5, nullptr, &actual), kIviCError);
  EXPECT_EQ(actual, -7);
}

TEST(ArrayCopy, NoArrayAndUnreadableArray) {
  double out[1] = {-1};
  std::int32_t actual = -7;
  // A default-built source means that there is no array, which is a success with nothing copied.
  EXPECT_EQ(CopyArrayToBuffer(ArraySource(), 1, out, &actual), kIviCSuccess);
  EXPECT_EQ(actual, 0);
  ArraySource broken;
  broken.state = ArraySource::State::kUnreadable;
  // Seeded again because the call above already left 0 here, which would hide a missing write.
  actual = -7;
  EXPECT_EQ(CopyArrayToBuffer(broken, 1, out, &actual), kIviCError);
  EXPECT_EQ(actual, 0);
  EXPECT_EQ(out[0], -1);
}

}  // namespace
