/*
 * Emulates a mainframe behind a listening socket and lets a test steer and watch it. One thread
 * accepts connections, and each connection passes its requests to the shared Impl, which takes the
 * reply from a matching script or from the module in the slot, adds a fault where a rule matches,
 * and records the request. The public methods work on the same state under mutex_, and changed_
 * wakes their waits when a counter or the record moves. The connection list has a mutex of its
 * own; the two are taken one after the other here, not nested.
 */
#include "tests/emulator/card_emulator.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <random>
#include <thread>

#include "tests/emulator/emu_socket.h"
#include "tests/emulator/mainframe_connection.h"

namespace emu {

namespace {
// The longest wait for a new client before the accepting thread looks again at the stop flag and
// at finished connections.
constexpr int kAcceptTickMs = 20;
constexpr int kRandomLoopbackAttempts = 64;

// An empty slot matches requests to any slot. `times` counts down as the reply is used.
struct ScriptedReply {
  std::uint32_t opcode;
  std::optional<std::uint8_t> slot;
  Reply reply;
  int times;
};

// Uses up one application of a rule; kAlways never runs out.
bool TakeOne(int& times) {
  // A count of 2 gives true twice, going to 1 and then 0, and false from then on. Used-up rules
  // stay in their list and are passed over.
  if (times == 0) return false;
  if (times > 0) --times;
  return true;
}
}  // namespace

class CardEmulator::Impl : public RequestSink {
 public:
  // A failure to listen throws before the thread exists, so there is nothing to join. The port is
  // read back from the socket because a request for port 0 leaves the choice to the system. The
  // thread starts last, when the state it uses is complete.
  Impl(const std::string& address, std::uint16_t port) : address_(address) {
    net::ListenResult r = net::Listen(address, port);
    if (!r.socket.Valid()) {
      throw ListenError("cannot listen on " + address + ":" + std::to_string(port) + ": " + r.error,
                        r.addressInUse);
    }
    listener_ = std::move(r.socket);
    port_ = net::LocalPort(listener_);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
  }

  // The accepting thread is joined first, so no connection can be added after the list is taken.
  // All connections are told to stop before the first is joined, so they wind down side by side,
  // and mutex_ is free meanwhile for requests they are still finishing.
  ~Impl() override {
    {
      // The flag is atomic, but it is set under the lock so that PauseAfterStart cannot test it,
      // miss the notification and sleep on to its limit.
      std::lock_guard<std::mutex> l(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();  // ends a test's pause of the accepting thread
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::unique_ptr<MainframeConnection>> all;
    {
      std::lock_guard<std::mutex> l(connectionsMutex_);
      all.swap(connections_);
    }
    for (auto& c : all) c->Stop();
    all.clear();  // joins each
  }

  // The module handles the request before it is recorded, so a test that saw the
  // record also sees what the request did to the module.
  PlannedReply OnRequest(const RecordedRequest& request) override {
    PlannedReply plan;
    std::shared_ptr<GenericModule> module;
    bool scripted = false;
    {
      std::lock_guard<std::mutex> l(mutex_);
      // Fault and script are taken independently, so one request can use up one application of
      // each. A scripted reply bypasses the module, whose state then stays as it was.
      plan.fault = TakeFault(request);
      scripted = TakeScript(request, plan.reply);
      // The shared pointer keeps the module alive if it is removed or replaced while it handles
      // this request.
      if (!scripted) module = ModuleAt(request.slot);
    }
    // Runs without mutex_: EmptySlotReply locks it itself, and a module that takes its time does
    // not hold up the other connections or the test.
    if (!scripted) plan.reply = module ? module->Handle(request.opcode, request.body) : EmptySlotReply(request);
    std::lock_guard<std::mutex> l(mutex_);
    requests_.push_back(request);
    // Read under the same lock as the recording, so a release made once the test has seen the
    // request counts as new. Recorded at 2 and released to 3, the request is let go at once even
    // if its wait begins later.
    plan.releasesBefore = releases_;
    changed_.notify_all();
    return plan;
  }

  // False when the time runs out without a newer release.
  bool WaitForRelease(std::uint64_t releasesBefore, std::chrono::milliseconds timeout) override {
    std::unique_lock<std::mutex> l(mutex_);
    return changed_.wait_for(l, timeout, [&] { return releases_ > releasesBefore; });
  }

  void OnProtocolError() override {
    std::lock_guard<std::mutex> l(mutex_);
    ++protocolErrors_;
  }

  std::string address_;
  std::uint16_t port_ = 0;
  // Declared before the sockets and connections, so it is constructed before them and destroyed
  // after them.
  net::Library library_;
  net::Socket listener_;
  std::thread acceptThread_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  std::vector<ScriptedReply> scripts_;
  std::vector<FaultRule> faults_;
  std::shared_ptr<MainframeModule> mainframe_ = std::make_shared<MainframeModule>();
  std::map<std::uint8_t, std::shared_ptr<GenericModule>> modules_;
  // Counts every connection ever accepted; it does not fall when one ends.
  int accepted_ = 0;
  int protocolErrors_ = 0;
  // Releases and drops are counters, not flags: a waiter compares with the value it saw earlier,
  // so one event can wake several waiters and nothing has to be reset.
  std::uint64_t releases_ = 0;
  std::uint64_t drops_ = 0;
  std::optional<int> pauseAfter_;  // PauseAcceptingAfterStartOf
  std::chrono::milliseconds pauseLimit_{0};

  // Only the accepting thread adds to the list; only it and the destructor (after
  // joining it) remove from it, so a connection in the list outlives any lock held on it.
  std::mutex connectionsMutex_;
  std::vector<std::unique_ptr<MainframeConnection>> connections_;
  int nextConnectionId_ = 0;

 private:
  void AcceptLoop() {
    while (!stopping_) {
      net::WaitResult w = net::WaitReadable(listener_, kAcceptTickMs);
      if (w == net::WaitResult::kReady) AcceptPending();
      ReapFinished();
    }
  }

  // A connection joins the list, then the count, before its thread starts, so
  // neither the count nor a request it records can run ahead of what
  // DropConnections reaches (a drop before the start just ends it at once).
  void AcceptPending() {
    // One readiness signal may stand for several waiting clients, so it accepts until none is
    // left.
    for (;;) {
      net::Socket s = net::Accept(listener_);
      if (!s.Valid()) return;
      MainframeConnection* connection;
      int id;
      {
        std::lock_guard<std::mutex> l(connectionsMutex_);
        id = nextConnectionId_++;
        connections_.push_back(std::make_unique<MainframeConnection>(id, std::move(s), *this));
        connection = connections_.back().get();
      }
      {
        std::lock_guard<std::mutex> l(mutex_);
        ++accepted_;
        changed_.notify_all();
      }
      connection->Start();
      PauseAfterStart(id);
    }
  }

  // A test's pause, where it asked for one after this connection's start: until the next
  // drop has walked the connections.
  void PauseAfterStart(int id) {
    std::unique_lock<std::mutex> l(mutex_);
    // An empty optional differs from every id, so without a request there is no pause. Ids are not
    // reused, so a request pauses at most once.
    if (pauseAfter_ != id) return;
    const std::uint64_t before = drops_;
    changed_.wait_for(l, pauseLimit_, [&] { return drops_ > before || stopping_; });
  }

  // Joins connections that ended so a long run does not pile up threads.
  void ReapFinished() {
    // Declared outside the locked block: the finished connections are destroyed, and their threads
    // joined, only after the lock is released, so the joins do not block OpenConnections or
    // DropConnections.
    std::vector<std::unique_ptr<MainframeConnection>> done;
    {
      std::lock_guard<std::mutex> l(connectionsMutex_);
      auto it = std::stable_partition(connections_.begin(), connections_.end(),
                                      [](const auto& c) { return !c->Finished(); });
      for (auto d = it; d != connections_.end(); ++d) done.push_back(std::move(*d));
      connections_.erase(it, connections_.end());
    }
  }

  // Fields that are not set match anything. The first matching rule with applications left wins,
  // so a later rule takes over when an earlier one is used up.
  std::optional<FaultRule> TakeFault(const RecordedRequest& r) {
    for (FaultRule& f : faults_) {
      if (f.opcode && *f.opcode != r.opcode) continue;
      if (f.connection && *f.connection != r.connection) continue;
      if (f.slot && *f.slot != r.slot) continue;
      if (TakeOne(f.times)) return f;
    }
    return std::nullopt;
  }

  // Follows the order in which the scripts were added: a reply given once, followed by one for
  // kAlways, answers the first request, and the second script answers the rest.
  bool TakeScript(const RecordedRequest& r, Reply& out) {
    for (ScriptedReply& s : scripts_) {
      if (s.opcode != r.opcode || (s.slot && *s.slot != r.slot)) continue;
      if (TakeOne(s.times)) {
        out = s.reply;
        return true;
      }
    }
    return false;
  }

  // Takes no lock itself; the caller must hold mutex_.
  std::shared_ptr<GenericModule> ModuleAt(std::uint8_t slot) const {
    if (slot == 0) return mainframe_;
    auto it = modules_.find(slot);
    return it == modules_.end() ? nullptr : it->second;
  }

  Reply EmptySlotReply(const RecordedRequest& r) const {
    if (r.opcode != kOpModuleType) return Reply::Status(kStatusUnsupported);
    bool moduleAbove;
    {
      std::lock_guard<std::mutex> l(mutex_);
      // The map is ordered, so its last key is the highest occupied slot. With modules in 1 and 4,
      // slot 3 answers kEmptySlotType and slot 5 kEndOfScanType, which tells a scan that nothing
      // follows.
      moduleAbove = !modules_.empty() && modules_.rbegin()->first > r.slot;
    }
    return Reply::Of(0, BodyWriter().I32(moduleAbove ? kEmptySlotType : kEndOfScanType));
  }
};

CardEmulator::CardEmulator(const std::string& address, std::uint16_t port)
    : impl_(std::make_unique<Impl>(address, port)) {}

CardEmulator::~CardEmulator() = default;

std::unique_ptr<CardEmulator> CardEmulator::OnRandomLoopback(std::uint16_t port) {
  std::random_device seed;
  std::mt19937 rng(seed());
  std::uniform_int_distribution<int> octet(0, 255);
  std::uniform_int_distribution<int> host(1, 254);
  for (int attempt = 1;; ++attempt) {
    std::string address = "127." + std::to_string(octet(rng)) + "." + std::to_string(octet(rng)) +
                          "." + std::to_string(host(rng));
    try {
      return std::make_unique<CardEmulator>(address, port);
    } catch (const ListenError& e) {
      if (!e.AddressInUse() || attempt == kRandomLoopbackAttempts) throw;
    }
  }
}

// Address and port are fixed once the constructor is done, so they are read without the lock.
const std::string& CardEmulator::Address() const { return impl_->address_; }
std::uint16_t CardEmulator::Port() const { return impl_->port_; }

MainframeModule& CardEmulator::Mainframe() { return *impl_->mainframe_; }

// A module already in the slot is replaced; a request it is handling at that moment still finishes
// on it.
void CardEmulator::Insert(std::uint8_t slot, std::shared_ptr<GenericModule> module) {
  if (slot == 0) throw std::invalid_argument("slot 0 is the mainframe's own");
  if (!module) throw std::invalid_argument("no module given");
  std::lock_guard<std::mutex> l(impl_->mutex_);
  impl_->modules_[slot] = std::move(module);
}

void CardEmulator::Remove(std::uint8_t slot) {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  impl_->modules_.erase(slot);
}

std::shared_ptr<GenericModule> CardEmulator::Module(std::uint8_t slot) const {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  if (slot == 0) return impl_->mainframe_;
  auto it = impl_->modules_.find(slot);
  return it == impl_->modules_.end() ? nullptr : it->second;
}

void CardEmulator::Script(std::uint32_t opcode, Reply reply, int times,
                          std::optional<std::uint8_t> slot) {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  impl_->scripts_.push_back(ScriptedReply{opcode, slot, std::move(reply), times});
}

void CardEmulator::AddFault(const FaultRule& rule) {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  impl_->faults_.push_back(rule);
}

// Lets go the requests recorded so far. One recorded after this call waits for the next release.
void CardEmulator::ReleaseHeld() {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  ++impl_->releases_;
  impl_->changed_.notify_all();
}

// A plan already handed to a connection keeps its reply and its fault.
void CardEmulator::ClearScriptsAndFaults() {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  impl_->scripts_.clear();
  impl_->faults_.clear();
}

std::vector<RecordedRequest> CardEmulator::Requests() const {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  return impl_->requests_;
}

void CardEmulator::ClearRequests() {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  impl_->requests_.clear();
}

// Counts what is in the record now, so after ClearRequests the count starts from zero again.
bool CardEmulator::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> l(impl_->mutex_);
  return impl_->changed_.wait_for(l, timeout, [&] { return impl_->requests_.size() >= count; });
}

int CardEmulator::AcceptedConnections() const {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  return impl_->accepted_;
}

// Connections that have ended may stay in the list until the accepting thread reaps them, so they
// are filtered out here.
int CardEmulator::OpenConnections() const {
  std::lock_guard<std::mutex> l(impl_->connectionsMutex_);
  return static_cast<int>(std::count_if(impl_->connections_.begin(), impl_->connections_.end(),
                                        [](const auto& c) { return !c->Finished(); }));
}

bool CardEmulator::WaitForConnections(int accepted, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> l(impl_->mutex_);
  return impl_->changed_.wait_for(l, timeout, [&] { return impl_->accepted_ >= accepted; });
}

// The drop is counted only after the whole list has been walked, so a paused accepting thread goes
// on when every listed connection has been told to stop. The stopped ones are removed later by
// that thread.
void CardEmulator::DropConnections() {
  {
    std::lock_guard<std::mutex> l(impl_->connectionsMutex_);
    for (auto& c : impl_->connections_) c->Stop();
  }
  std::lock_guard<std::mutex> l(impl_->mutex_);
  ++impl_->drops_;
  impl_->changed_.notify_all();
}

// `connection` is the id given in order of acceptance, from 0. The call must come before that
// connection has started, since the request is looked at just once, right after the start.
void CardEmulator::PauseAcceptingAfterStartOf(int connection, std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  impl_->pauseAfter_ = connection;
  impl_->pauseLimit_ = limit;
}

int CardEmulator::ProtocolErrors() const {
  std::lock_guard<std::mutex> l(impl_->mutex_);
  return impl_->protocolErrors_;
}

}  // namespace emu
