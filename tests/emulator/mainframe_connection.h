// One accepted connection of the emulated mainframe: reads frames, pairs each
// preamble with its argument frame (per slot), asks the emulator what to
// answer and writes the reply, bent by a fault when one applies.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "tests/emulator/card_emulator.h"
#include "tests/emulator/emu_frame.h"
#include "tests/emulator/emu_reply.h"
#include "tests/emulator/emu_socket.h"

namespace emu {

struct PlannedReply {
  Reply reply;
  std::optional<FaultRule> fault;
  // How many releases of held replies came before the request was recorded; a
  // kHold reply goes out after the next one.
  std::uint64_t releasesBefore = 0;
};

class RequestSink {
 public:
  virtual ~RequestSink() = default;
  // Records the request and decides the answer (called on the connection's thread).
  virtual PlannedReply OnRequest(const RecordedRequest& request) = 0;
  // The peer sent something that is not a frame or not a preamble.
  virtual void OnProtocolError() = 0;
  // True once held replies were released more than `releasesBefore` times; waits
  // at most `timeout` for it.
  virtual bool WaitForRelease(std::uint64_t releasesBefore, std::chrono::milliseconds timeout) = 0;
};

class MainframeConnection {
 public:
  MainframeConnection(int id, net::Socket socket, RequestSink& sink);
  ~MainframeConnection();  // stops and joins
  MainframeConnection(const MainframeConnection&) = delete;
  MainframeConnection& operator=(const MainframeConnection&) = delete;

  void Start();
  // Asks the thread to end and wakes it; safe from any thread, any number of times.
  void Stop();
  bool Finished() const { return finished_; }
  int Id() const { return id_; }

 private:
  void Run();
  bool ReadAndServe();
  bool ServeFrame(const Frame& frame);
  bool Answer(const RecordedRequest& request, PlannedReply plan);
  bool SendBytes(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds gap);
  bool Pause(std::chrono::milliseconds duration) const;
  bool AwaitRelease(std::uint64_t releasesBefore);

  const int id_;
  net::Socket socket_;
  RequestSink& sink_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  // Only the connection's thread touches the rest.
  FrameDecoder decoder_;
  bool reading_ = true;
  std::uint32_t framesReceived_ = 0;
  std::uint32_t framesSent_ = 0;
  std::map<std::uint8_t, RecordedRequest> awaitingArguments_;
};

}  // namespace emu
