// Transport sessions: resource strings, connection sharing, failed resources,
// flags, time-outs and the plain receive.
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/transport/peer_session.h"

namespace transport_test {
namespace {

// Keeps a test's session together with what the open reported about it. The destructor frees the
// session on each way out of a test, including a failed ASSERT that returns early. As a local of
// the test body it goes before the fixture's members, so the peer still exists while the session
// is torn down.
struct Opened {
  StackSession* session = nullptr;
  std::vector<std::pair<std::string, std::int32_t>> opened, failed;  // name, status
  std::int32_t result = 0;
  ~Opened() { StackFreeSession(session); }
};

// Copies names and statuses into strings and integers before freeing the list, because the
// resources themselves are gone afterwards. Tests can then look at the outcome for as long as the
// Opened lives.
void Collect(StackResourceList* list, std::vector<std::pair<std::string, std::int32_t>>* out) {
  for (StackResource* r = StackFirstResource(list); r != nullptr; r = StackNextResource(r)) {
    out->emplace_back(r->name, r->status);
  }
  StackFreeResourceList(list);
}

// Returns void because ASSERT_NE needs that. A failed assertion leaves this helper but not the
// calling test, which then goes on with an Opened whose session is still null.
void OpenAll(Opened* o, const std::vector<std::string>& names, std::int32_t flags = StackFlagKeepReading) {
  StackResourceList requested, opened, failed;
  for (const std::string& n : names) ASSERT_NE(StackNewResource(&requested, n.c_str()), nullptr) << n;
  o->result = StackOpenSession(&o->session, flags, &requested, &opened, &failed);
  // The open must hand each requested resource on to the opened or the failed list. That is why
  // just those two lists are collected and freed here.
  EXPECT_EQ(StackFirstResource(&requested), nullptr);
  Collect(&opened, &o->opened);
  Collect(&failed, &o->failed);
}

class Sessions : public ::testing::Test {
 protected:
  // Declared before the peer, so it is constructed first and destroyed last, and covers the peer's
  // whole life.
  SocketLibrary library_;
  RawPeer peer_;
};

struct NameCase {
  std::string name;
  std::int32_t status;
};

TEST_F(Sessions, ResourceNamesNameHostOptionalPortAndSlot) {
  const std::string port = std::to_string(peer_.Port());
  const NameCase cases[] = {
      {"127.0.0.1 " + port + " 3", 0},
      {"127.0.0.1 " + port + " 255", 0},
      {"", 0},
      {"127.0.0.1 300", StackErrInvalidAddress},
      {"127.0.0.1 " + port + " -1", StackErrInvalidAddress},
      {"127.0.0.1", StackErrInvalidAddress},
      {"127.0.0.1 x 3", StackErrInvalidAddress},
      {"127.0.0.1 3x", StackErrInvalidAddress},
      {"127.0.0.1 1 2 3", StackErrInvalidAddress},
      {"127.0.0.1 0 3", StackErrInvalidAddress},
      {"::1 " + port + " 3", StackErrInvalidAddress},  // no IPv4 address
  };
  for (const NameCase& c : cases) {
    // A fresh Opened for each name frees the previous session before the next one opens.
    Opened o;
    OpenAll(&o, {c.name});
    EXPECT_EQ(o.result, 0) << c.name;
    // The expected status picks the list to search, so a resource that landed in the wrong list
    // shows up as a size mismatch. The open itself returns 0 even when its one name is bad.
    const auto& list = c.status == 0 ? o.opened : o.failed;
    ASSERT_EQ(list.size(), 1u) << c.name;
    EXPECT_EQ(list[0].second, c.status) << c.name;
  }
}

// The empty name opens successfully but gives index 0 no slot. A frame count of -1 marks such an
// index, as opposed to 0 for one that has sent nothing yet.
TEST_F(Sessions, IndexWithoutSlotIsUnknownToRequests) {
  Opened o;
  OpenAll(&o, {""});
  EXPECT_EQ(StackSendRequest(o.session, 0, OpModuleOpen, ""), StackErrUnknownIndex);
  EXPECT_EQ(StackGetFramesSent(o.session, 0), -1);
}

TEST_F(Sessions, SlotsOfOneHostAndPortShareOneConnection) {
  const std::string port = std::to_string(peer_.Port());
  struct Case {
    std::vector<std::string> names;
    std::int32_t flags;
    std::size_t connections;
  } cases[] = {
      {{"127.0.0.1 " + port + " 1", "127.0.0.1 " + port + " 2"}, StackFlagKeepReading, 1},
      {{"127.0.0.1 " + port + " 1", "localhost " + port + " 2"}, StackFlagKeepReading, 2},
      {{"127.0.0.1 " + port + " 1", "127.0.0.1 " + port + " 2"}, StackFlagNoSharing, 2},
  };
  for (const Case& c : cases) {
    Opened o;
    OpenAll(&o, c.names, c.flags);
    EXPECT_EQ(o.opened.size(), 2u);
    EXPECT_EQ(o.session->connections.size(), c.connections);
    // Accepting the connections on the peer's side shows that the session's entries stand for real
    // ones.
    for (std::size_t i = 0; i < c.connections; ++i) EXPECT_TRUE(peer_.Accept());
  }
}

// Indexes follow the order of the names, so the first of two equal names is index 0. It is the one
// that fails and loses its slot, while index 1 is usable and has sent 0 frames.
TEST_F(Sessions, LaterIndexKeepsADuplicatedSlot) {
  const std::string name = peer_.Resource(1);
  Opened o;
  OpenAll(&o, {name, name});
  ASSERT_EQ(o.failed.size(), 1u);
  EXPECT_EQ(o.failed[0].second, StackErrDuplicateEntry);
  EXPECT_EQ(StackGetFramesSent(o.session, 0), -1);
  EXPECT_EQ(StackGetFramesSent(o.session, 1), 0);
}

TEST_F(Sessions, RefusedConnectionFailsItsResourcesButNotTheOpen) {
  int closedPort = 0;
  {
    // Lives just long enough to supply a port number; once it is destroyed, nothing is expected to
    // listen there.
    RawPeer gone;
    closedPort = gone.Port();
  }
  const std::string host = "127.0.0.1 " + std::to_string(closedPort);
  Opened o;
  // Slots 1 and 2 name the same host and port, so one refusal has to be reported on both. Slot 3
  // goes to the live peer and must be unaffected.
  OpenAll(&o, {host + " 1", host + " 2", peer_.Resource(3)});
  EXPECT_EQ(o.result, 0);
  ASSERT_EQ(o.failed.size(), 2u);
  EXPECT_EQ(o.failed[0].second, StackErrConnectionRefused);
  EXPECT_EQ(o.failed[1].second, StackErrConnectionRefused);
  ASSERT_EQ(o.opened.size(), 1u);
  // The refused connection must not stay behind in the session's list.
  EXPECT_EQ(o.session->connections.size(), 1u);
}

TEST_F(Sessions, RemovingTheLastIndexOfAConnectionClosesIt) {
  Opened o;
  OpenAll(&o, {peer_.Resource(1), peer_.Resource(2)});
  ASSERT_TRUE(peer_.Accept());
  // Both indexes share one connection, so removing index 0 may release just that index. Removing
  // it again finds nothing.
  EXPECT_EQ(StackRemoveIndex(o.session, 0), 0);
  EXPECT_EQ(StackRemoveIndex(o.session, 0), StackErrUnknownIndex);
  EXPECT_TRUE(peer_.Silent(20));  // still open for index 1
  EXPECT_EQ(StackRemoveIndex(o.session, 1), 0);
  EXPECT_TRUE(peer_.Read(1, 1000).empty());  // end of stream
  EXPECT_TRUE(o.session->connections.empty());
}

TEST_F(Sessions, FlagsAndTimeOutsAreChecked) {
  Opened o;
  // No names are given, so this flag lets the open succeed without any connection.
  OpenAll(&o, {}, StackFlagKeepReading | StackFlagNoResources);
  // Sharing is settled while opening and cannot be changed later. A refused call must leave the
  // flags alone, which the exact comparison below confirms.
  EXPECT_EQ(StackSetFlags(o.session, StackFlagNoSharing), StackErrInitOnly);
  EXPECT_EQ(StackSetFlags(o.session, 0x40), StackErrInvalidCall);
  EXPECT_EQ(StackSetFlags(o.session, StackFlagSimulate), 0);
  EXPECT_EQ(StackGetFlags(o.session), StackFlagKeepReading | StackFlagNoResources | StackFlagSimulate);
  EXPECT_EQ(StackClearFlags(o.session, StackFlagKeepReading), 0);
  EXPECT_EQ(StackGetFlags(o.session), StackFlagNoResources | StackFlagSimulate);
  EXPECT_EQ(StackSetFlags(nullptr, StackFlagSimulate), StackErrInvalidSession);

  StackTimeout t{};
  EXPECT_EQ(StackGetTimeout(o.session, &t), 0);
  // The time-out a session has when nobody set one.
  EXPECT_EQ(t.seconds, 25);
  const StackTimeout negative{-1, 0};
  EXPECT_EQ(StackSetTimeout(o.session, &negative), StackErrInvalidTime);
  EXPECT_EQ(StackSetTimeout(o.session, nullptr), StackErrInvalidTime);
  EXPECT_EQ(StackSetTimeout(nullptr, &t), StackErrInvalidSession);
}

TEST_F(Sessions, SessionWithoutConnectionsHasNothingToRead) {
  Opened o;
  OpenAll(&o, {}, StackFlagKeepReading | StackFlagNoResources);
  std::int32_t index = -1, status = 0;
  // With no connection to wait for, the call reports this at once as its own status instead of a
  // time-out.
  EXPECT_EQ(StackReceiveReply(o.session, &index, 0, "%4", &status), StackErrNothingToDo);
  EXPECT_EQ(StackReceiveReply(nullptr, &index, 0, "%4", &status), StackErrInvalidSession);
}

TEST_F(Sessions, PlainReceiveTakesWhatIsThereOrWaitsOutItsTimeOut) {
  Opened o;
  OpenAll(&o, {peer_.Resource(1)});
  ASSERT_TRUE(peer_.Accept());
  StackConnection* c = o.session->connections.front();
  std::uint8_t buffer[8] = {};
  // 0 means that nothing has arrived, both when polling and when a wait runs out.
  EXPECT_EQ(StackRecv(c, buffer, 8, StackTimeout{0, 0}), 0);
  EXPECT_EQ(StackRecv(c, buffer, 8, StackTimeout{0, 50000000}), 0);
  peer_.Write({1, 2, 3});
  // Asks for 8 bytes but returns with the 3 that are there; the receive does not wait for a full
  // buffer.
  EXPECT_EQ(StackRecv(c, buffer, 8, StackTimeout{0, 200000000}), 3);
  EXPECT_EQ(buffer[2], 3);
  peer_.CloseConnection();
  // A closed stream has to be an error here, since a plain 0 already means that no data came.
  EXPECT_EQ(StackRecv(c, buffer, 8, StackTimeout{1, 0}), StackErrConnectionLost);
}

// Sending one connection's buffer: 0 when all of it went, 0xBAAD0016 when part
// of it went, and the error itself when nothing went. A peer that never reads
// fills the socket until a send can take nothing.
TEST_F(Sessions, SendingOneConnectionTellsAllFromPartFromNothing) {
  Opened o;
  OpenAll(&o, {peer_.Resource(1)});
  ASSERT_TRUE(peer_.Accept());
  StackConnection* c = o.session->connections.front();
  EXPECT_EQ(StackSendConnection(c), 0);  // nothing to send
  // Marks the buffer as full without building a request. It also overwrites what a partial send
  // left over, which does no harm because the peer never looks at the bytes.
  auto fill = [c] {
    std::memset(c->sendBuffer, 0x55, sizeof c->sendBuffer);
    c->sendUsed = c->sendCapacity;
  };
  bool sawAll = false, sawNothing = false;
  // The bound ends the test if the socket never fills up; sawNothing then stays false and the last
  // check fails.
  for (int i = 0; i < 20000 && !sawNothing; ++i) {
    fill();
    const std::int32_t result = StackSendConnection(c);
    // sendUsed counts the bytes still unsent, so comparing it with 0 and with the capacity tells
    // independently of the result which case occurred.
    if (c->sendUsed == 0) {
      EXPECT_EQ(result, 0);
      sawAll = true;
    } else if (c->sendUsed < c->sendCapacity) {
      EXPECT_EQ(result, StackErrPartlySent);  // how often depends on the socket buffers
    } else {
      EXPECT_EQ(result, StackErrWouldBlock);
      sawNothing = true;
    }
  }
  // Without these two checks the loop could pass while never reaching one of the branches.
  EXPECT_TRUE(sawAll);
  EXPECT_TRUE(sawNothing);
}

TEST(ResourceLists, MoveFindAndFree) {
  StackResourceList a, b;
  StackResource* x = StackNewResource(&a, "x 1");
  StackResource* y = StackNewResource(&a, "y 2");
  // A name of 128 characters is refused and adds nothing to the list, as the count of 1 when
  // freeing it confirms.
  EXPECT_EQ(StackNewResource(&a, std::string(128, 'h').c_str()), nullptr);
  x->index = 4;
  y->spare = 9;
  // Moving relinks the same object: x keeps its address and its index but is now found through b.
  EXPECT_EQ(StackMoveResource(x, &b), 0);
  EXPECT_EQ(StackFirstResource(&a), y);
  EXPECT_EQ(StackLastResource(&b), x);
  EXPECT_EQ(StackFindResourceByIndex(&b, 4), x);
  // The search matches the beginning of a name, so "y " finds "y 2".
  EXPECT_EQ(StackFindResourceByName(&a, "y "), y);
  EXPECT_EQ(StackFindResourceBySpare(&a, 9), y);
  EXPECT_EQ(StackFindResourceBySpare(&a, 0), nullptr);
  EXPECT_EQ(StackPrevResource(y), nullptr);
  // Returns how many resources were freed; x is no longer among them because it moved to b.
  EXPECT_EQ(StackFreeResourceList(&a), 1);
  EXPECT_EQ(StackFreeResourceList(&b), 1);
}

}  // namespace
}  // namespace transport_test
