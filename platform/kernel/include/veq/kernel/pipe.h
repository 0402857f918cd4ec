// Named pipes in message mode over Unix stream sockets.
//
// Names: "\PIPE\a\b\c" ('/' accepted for '\', letters compared without case)
// is the socket $VEQ_RUNDIR/pipe/a!b!c; a name whose socket path would not
// fit a socket address is replaced by "h-" and a 64-bit hash in hex. Empty
// parts and the names "." and ".." are invalid.
// Remote names: a node-form name ("\node\N\rest", or "\\N\PIPE\rest" as a
// client opens it) names the pipe "\PIPE\rest" on host N. pipe_open reaches
// it through the pipe gateway of N (pipenet.h); it has no socket path here
// and cannot be served here (both give err::unreachable).
//
// Bytes on the socket:
//   - when a server instance takes a client it sends one byte 0x01; the
//     client's open returns only after it has that byte;
//   - then every message, in both directions, is a 4-byte big-endian length
//     followed by that many bytes. Zero-length writes send nothing.
// Message mode as callers expect it: a read returns bytes of one message
// only; a read shorter than the waiting message returns that many bytes and
// leaves the rest for the next read (`more` tells that some is left); a peer
// that closed (or reset) its end reads as 0 bytes.
//
// Server: a pipe_listener owns the name and at most max_instances (1..200)
// pipe_instance objects; an instance waits for one client with connect(),
// serves it, and is free again after disconnect(). A client's open waits
// (up to its time-out) while no instance waits for a client, and gives
// err::busy when the time-out passes first.
// Both sides check the peer with SO_PEERCRED (see base.h): a refused client
// is dropped by the server before it is served, a refused server gives
// err::denied to the client.
//
// Pipe semaphore: a pipe_sem attaches pipe ends, each with a 16-bit key, to
// an event semaphore. A poll thread (with an eventfd for changes) posts the
// semaphore when data arrives on an attached end or its peer closes it; after
// a report an end is watched again at the next query(). query() gives one
// record per attached, connected end: "data" with the bytes waiting when the
// end can be read, else "closed" when the peer closed it, and "write space"
// when it can be written. Data is reported before a close, so a message that
// a client sent just before closing is never lost. An owner that waits with
// pipe_sem::wait watches the ends itself instead of the poll thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "veq/kernel/base.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/sem.h"

namespace veq::kernel {

inline constexpr unsigned pipe_max_instances = 200;

// The socket path of a local pipe name; unreachable for node-form names.
VEQ_API err pipe_path(std::string_view name, std::string &path);

// What an end has received and not yet given out (pipe_end::backlog): the
// messages (or the rest of the one being read) that are there in full, up
// to the first that is not; the first bytes of them; whether a message or
// its length is there only in part; whether the peer has closed its end;
// whether the end holds as much as it takes in before a read.
struct pipe_backlog {
  std::size_t whole = 0;  // message bytes, framing not counted
  uint8_t head[4] = {};
  std::size_t head_len = 0;
  bool partial = false;
  bool closed = false;
  bool full = false;
};

// One message of a gathered write (pipe_end::write of several).
struct pipe_piece {
  const void *data;
  std::size_t size;
};

// One connected end of a pipe (a client's end, or the base of an instance).
// read and write may run at the same time in two threads; two readers may
// not.
class VEQ_API pipe_end {
 public:
  pipe_end();
  virtual ~pipe_end();
  pipe_end(pipe_end &&) noexcept;
  pipe_end &operator=(pipe_end &&) noexcept;

  // Up to n bytes of the current message into buf. ok with got > 0: bytes
  // read, *more = true when the message has more; ok with got == 0: the peer
  // closed its end. closed: this end is not connected. timeout.
  err read(void *buf, std::size_t n, std::size_t &got, bool *more = nullptr,
           nanos timeout = forever, clock &c = system_clock());
  // Takes in what the socket holds now (never waits) and tells what a
  // reader could have without waiting; see pipe_backlog. closed: this end
  // is not connected.
  err backlog(pipe_backlog &b);
  // One message of n bytes (n < 4 GiB). closed: not connected or the peer
  // is gone (the end stays open until closed or disconnected). timeout: the
  // peer took too little of it for `timeout`; part of the message may be
  // on its way, so the end is of no more use than to be closed.
  err write(const void *buf, std::size_t n, nanos timeout = forever,
            clock &c = system_clock());
  // count messages, one after another: the same bytes as a write of each in
  // turn (every message keeps its own length), handed to the socket in as
  // few system calls as it takes them. Results as write; `timeout` bounds
  // the whole of it.
  err write(const pipe_piece *pieces, std::size_t count, nanos timeout = forever,
            clock &c = system_clock());
  // count messages as write gives them, but never waiting: what the socket
  // does not take now waits in this end, and goes out (in order, before
  // any later message) by flush() as the peer reads. An end attached to a
  // pipe semaphore is reported to its owner's wait when it can take more.
  // busy: the bytes waiting would pass `most` (part of the message may
  // have gone: the end is of no more use than to be closed); closed.
  err write_queued(const pipe_piece *pieces, std::size_t count, std::size_t most);
  // Hands waiting bytes to the socket as far as it takes them now: ok
  // (some may still wait), closed, or the socket's error.
  err flush();
  // Waits until the peer has taken every byte written on this end: the
  // bytes queued here go out first, then the wait lasts while the socket
  // holds bytes the peer has not read (for a remote name the peer is the
  // pipe gateway). ok; closed: not connected, or the peer went away while
  // bytes were left; timeout.
  err drain(nanos timeout = forever, clock &c = system_clock());
  // Bytes that wait to be written.
  std::size_t queued() const;
  bool connected() const;
  // The socket (for poll loops); -1 when not connected.
  int fd() const;
  // Credentials of the peer, taken when the connection was made.
  pid_t peer_pid() const;
  uid_t peer_uid() const;
  // The kernel's credentials of the socket's peer (SO_PEERCRED), read from
  // the socket once per connection and kept: the kernel fixes them when the
  // connection is made, so a server that checks every request does not ask
  // again. The kept copy goes when the end takes another socket. ok;
  // closed: not connected; else the socket's error (nothing kept then).
  err socket_peer(pid_t &pid, uid_t &uid, gid_t &gid) const;
  // Closes this end (a client's disconnect).
  void close();

  struct impl;

 protected:
  friend class pipe_sem;
  friend VEQ_API err pipe_open(std::string_view name, pipe_end &out,
                               nanos busy_timeout, clock &c);
  friend VEQ_API err pipe_adopt(int fd, pipe_end &out);
  std::unique_ptr<impl> p_;
};

class pipe_instance;

class VEQ_API pipe_listener {
 public:
  pipe_listener();
  // Stops (see stop); connected instances keep their clients.
  ~pipe_listener();
  pipe_listener(pipe_listener &&) noexcept;
  pipe_listener &operator=(pipe_listener &&) noexcept;

  // Serves `name` with at most max_instances instances (0 means 200, more
  // than 200 is 200). exists when a live server has the name; a socket left
  // by a dead server is replaced. unreachable for node-form names.
  static err create(std::string_view name, unsigned max_instances,
                    pipe_listener &out);
  // A new free instance; busy when max_instances instances exist (an
  // instance counts until it is destroyed).
  err new_instance(pipe_instance &out);
  unsigned max_instances() const;
  unsigned instances() const;
  // Waits until a client waits to be taken by an instance: ok; timeout;
  // closed when the listener is stopped (or stops meanwhile). For a server
  // whose instances are all busy, which may free one for that client.
  err wait_client(nanos timeout = forever, clock &c = system_clock());
  // Ends every wait in connect (they return closed), refuses new clients
  // and removes the socket. Safe to call from any thread.
  void stop();
  bool running() const;
  const std::string &path() const;

  struct state;

 private:
  std::shared_ptr<state> s_;
};

class VEQ_API pipe_instance : public pipe_end {
 public:
  pipe_instance();
  ~pipe_instance() override;
  pipe_instance(pipe_instance &&) noexcept;
  pipe_instance &operator=(pipe_instance &&) noexcept;

  // Waits for the next client: ok (connected), timeout, closed (listener
  // stopped), invalid (already connected or no listener). Clients that
  // have gone or whose credentials are refused are dropped on the way.
  err connect(nanos timeout = forever, clock &c = system_clock());
  // Drops the client; the instance is free for connect again.
  err disconnect();

 private:
  friend class pipe_listener;
  std::shared_ptr<pipe_listener::state> s_;
};

// Opens a client end of `name`, waiting up to busy_timeout while every
// instance is busy. not_found: no server; busy: time-out while busy;
// denied: the server's credentials are refused. A node-form name goes
// through the gateway of its node (pipenet.h): invalid when malformed,
// unreachable when the node has no entry or gateway, denied when the
// shared secrets differ; its waits run on the real clock, not on `c`. The
// end of such a pipe has no peer credentials (peer_pid 0, peer_uid -1).
VEQ_API err pipe_open(std::string_view name, pipe_end &out,
                      nanos busy_timeout = forever,
                      clock &c = system_clock());

// The process that serves the local pipe `name` now, without taking an
// instance of it (the server sees a client that left at once): ok with its
// process id; not_found when no live server has the name; busy when one
// has it but takes no more clients now (pid 0); denied as pipe_open.
VEQ_API err pipe_owner(std::string_view name, pid_t &pid);

// An end over a connected stream socket that already carries pipe messages
// (past the greeting): the socket is owned by `out` from then on. For a
// program that made the connection itself, and for tests. invalid: fd < 0.
VEQ_API err pipe_adopt(int fd, pipe_end &out);

// One state record of an attached pipe end (status, flag, key, count).
struct pipe_state {
  uint8_t status;
  uint8_t flag;    // 0
  uint16_t key;
  uint16_t avail;  // bytes waiting (framing included) or writable, <= 65535
};
enum : uint8_t {
  pipe_state_end = 0,
  pipe_state_data = 1,
  pipe_state_space = 2,
  pipe_state_closed = 3,
};

class VEQ_API pipe_sem {
 public:
  // Posts `sem`, which must outlive this object.
  explicit pipe_sem(event_sem &sem);
  ~pipe_sem();  // detaches every end
  pipe_sem(const pipe_sem &) = delete;
  pipe_sem &operator=(const pipe_sem &) = delete;

  // Attaches an end (connected or not; an instance stays attached across
  // connect and disconnect) with a key. invalid: attached to another
  // pipe_sem. Attaching again changes the key. The attachment moves with
  // the end; a destroyed end is detached.
  err attach(pipe_end &end, uint16_t key);
  void detach(pipe_end &end);
  // Records of the attached ends (attach order), and re-arms the reports.
  // space false: no "write space" records (their figures cost two more
  // system calls per end).
  err query(std::vector<pipe_state> &out, bool space = true);
  // Waits in the calling thread for what the poll thread reports: an
  // attached, armed end with data or whose peer closed is reported as the
  // poll thread does (disarmed, the semaphore posted) and ok is returned;
  // ok too after interrupt(); timeout. From the first wait on, the poll
  // thread leaves the ends to the waiter, so reports come while the owner
  // waits (and the one waiter saves the poll thread's hop); the semaphore
  // of a waiting owner is still posted for every report.
  err wait(nanos timeout = forever, clock &c = system_clock());
  // Ends the current (or the next) wait with ok.
  void interrupt();

  struct impl;

 private:
  std::shared_ptr<impl> p_;
};

}  // namespace veq::kernel
