/*
 * Checks a container that keeps one stack for each thread number. Push adds to the given thread's
 * stack, Top and Pop work on that stack alone, and both return false when it is empty. The thread
 * numbers are plain arguments, so one real thread can play several.
 */
#include <gtest/gtest.h>

#include "framework/portable/thread_stacks.h"

namespace {

TEST(ThreadStacks, EachThreadSeesAndPopsOnlyItsOwnEntries) {
  ThreadStacks<int> stacks;
  stacks.Push(1, 10);
  stacks.Push(2, 20);
  stacks.Push(1, 11);  // nested call on thread 1
  int top = 0;
  ASSERT_TRUE(stacks.Top(1, &top));
  EXPECT_EQ(top, 11);
  ASSERT_TRUE(stacks.Top(2, &top));
  EXPECT_EQ(top, 20);

  // Thread 2 leaving its method does not take thread 1's entry away.
  EXPECT_TRUE(stacks.Pop(2));
  EXPECT_FALSE(stacks.Top(2, &top));
  ASSERT_TRUE(stacks.Top(1, &top));
  EXPECT_EQ(top, 11);
  EXPECT_TRUE(stacks.Pop(1));
  ASSERT_TRUE(stacks.Top(1, &top));
  EXPECT_EQ(top, 10);
}

TEST(ThreadStacks, AThreadWithNothingLeftKeepsNoStorage) {
  ThreadStacks<int> stacks;
  int top = 7;
  EXPECT_FALSE(stacks.Pop(3));
  // A failed Top leaves the output alone, so top keeps its 7.
  EXPECT_FALSE(stacks.Top(3, &top));
  EXPECT_EQ(top, 7);
  stacks.Push(3, 1);
  stacks.Push(4, 2);
  EXPECT_EQ(stacks.ThreadCount(), 2u);
  stacks.Pop(3);
  stacks.Pop(4);
  // Popping a thread's last entry also removes its stack; otherwise the count would stay at 2.
  EXPECT_EQ(stacks.ThreadCount(), 0u);
  EXPECT_EQ(stacks.Depth(3), 0u);
}

}  // namespace
