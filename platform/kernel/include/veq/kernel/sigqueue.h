// Signal queues: a 32-bit number sent from one process to another.
//
// The queue "\QUEUES\SIGNAL_<pid>" (pid in decimal) of a process is the Unix
// datagram socket $VEQ_RUNDIR/queues/SIGNAL_<pid>, created by the process
// that owns it and read by one thread of that process. A process has at most
// one queue.
//
// Datagram layout: a signal is exactly 4 bytes, the number as a big-endian
// two's-complement 32-bit integer. Datagrams of any other length are
// messages for the owner's on_message handler (window messages posted from
// other processes use them). Datagrams from peers that peer_allowed()
// refuses are dropped.
//
// Sending never reports success for a missing queue: signal_send gives
// not_found when the process has no queue (or has ended), busy when the
// queue stays full for the whole time-out.
//
// Termination signals: catch_termination() turns SIGTERM and SIGINT into the
// signal numbers 15 and 2 on the reading thread (the handler only writes the
// number into a self-pipe); the previous handlers come back when the queue is
// destroyed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "veq/kernel/base.h"
#include "veq/kernel/clock.h"

namespace veq::kernel {

class VEQ_API signal_queue {
 public:
  using signal_fn = std::function<void(int32_t number)>;
  using message_fn =
      std::function<void(std::span<const uint8_t> bytes, pid_t sender)>;

  signal_queue();
  // Stops the reading thread and removes the socket. Must not run on the
  // reading thread (that is, not from a handler).
  ~signal_queue();
  signal_queue(signal_queue &&) noexcept;
  signal_queue &operator=(signal_queue &&) noexcept;

  // Creates the queue of this process and starts its reading thread, which
  // calls on_signal / on_message for each datagram in arrival order.
  // exists: this process already has a queue (a socket left by an ended
  // process with the same pid is replaced).
  static err create(signal_fn on_signal, signal_queue &out,
                    message_fn on_message = {});
  err catch_termination();
  // Thread id of the reading thread.
  pid_t reader_tid() const;
  bool active() const;

  struct impl;

 private:
  std::unique_ptr<impl> p_;
};

// The socket path of the queue of process `pid`.
VEQ_API err signal_queue_path(pid_t pid, std::string &path);

// Sends signal `number` to process `pid` (the own process included).
VEQ_API err signal_send(pid_t pid, int32_t number,
                        nanos timeout = std::chrono::seconds(2),
                        clock &c = system_clock());
// Sends a message datagram (1 to 65,000 bytes, not 4) to process `pid`.
VEQ_API err queue_send(pid_t pid, std::span<const uint8_t> bytes,
                       nanos timeout = std::chrono::seconds(2),
                       clock &c = system_clock());

}  // namespace veq::kernel
