// Fixture: a transport session whose indexes sit on slots of one RawPeer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/stack_session.h"
#include "tests/unit/transport/raw_peer.h"

namespace transport_test {

class PeerSession : public ::testing::Test {
 protected:
  ~PeerSession() override { StackFreeSession(session_); }

  // Opens one index per slot, in order, and accepts the shared connection.
  void Open(const std::vector<int>& slots, std::int32_t flags = StackFlagKeepReading) {
    StackResourceList requested, opened, failed;
    for (int slot : slots) StackNewResource(&requested, peer_.Resource(slot).c_str());
    ASSERT_EQ(StackOpenSession(&session_, flags, &requested, &opened, &failed), 0);
    EXPECT_EQ(StackFirstResource(&failed), nullptr);
    StackFreeResourceList(&opened);
    StackFreeResourceList(&failed);
    ASSERT_TRUE(peer_.Accept());
    SetTimeoutMs(300);
  }

  void SetTimeoutMs(int milliseconds) {
    const StackTimeout t{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    ASSERT_EQ(StackSetTimeout(session_, &t), 0);
  }

  // Flushes what the driver queued and returns it as the peer sees it.
  Bytes Sent(std::size_t n) {
    EXPECT_EQ(StackFlush(session_), 0);
    return peer_.Read(n);
  }

  SocketLibrary library_;
  RawPeer peer_;
  StackSession* session_ = nullptr;
};

}  // namespace transport_test
