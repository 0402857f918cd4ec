// Inner records of pipe ends and pipe semaphores (shared by kn_pipe.cpp and
// kn_pipesem.cpp; not exported).
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "veq/kernel/pipe.h"

namespace veq::kernel {

// Received bytes wait in `rb` (framing included) between rpos and rlen;
// `left` counts the bytes of the current message still to be given out,
// some of them perhaps still in the buffer. The buffer holds a whole largest
// system message with its piece framing, so a reader that wants whole
// messages can wait for one without reading it.
struct pipe_end::impl {
  static constexpr std::size_t rb_first = 8 * 1024;   // grows by doubling
  static constexpr std::size_t rb_most = 128 * 1024;

  unique_fd fd;
  std::mutex wmu;                 // one message at a time on the wire
  std::atomic<uint32_t> left{0};  // bytes left of the message being read
  std::vector<uint8_t> rb;        // allocated at the first read
  std::size_t rpos = 0, rlen = 0;
  std::atomic<std::size_t> buffered{0};  // rlen - rpos, for the pipe semaphore
  bool eof = false;                      // the peer closed (after the buffered bytes)
  ucred peer{0, static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
  std::shared_ptr<pipe_sem::impl> sem;  // attachment, if any
  // Framed bytes of write_queued that the socket has not taken yet, from
  // opos on (under wmu); `waiting` mirrors whether there are any, for the
  // pipe semaphore, which then watches the end for room too.
  std::vector<uint8_t> out;
  std::size_t opos = 0;
  std::atomic<std::size_t> waiting{0};
  std::atomic<uint64_t> conn{0};  // bumped for every new socket
  uint64_t out_conn = 0;          // the socket `out` was queued for
  // The socket's peer credentials as the kernel gave them, for the socket
  // numbered cred_conn (0: none read yet).
  std::mutex cred_mu;
  uint64_t cred_conn = 0;
  ucred cred_kept{};

  ~impl();
  // Installs a connected socket (or none: -1, closing the old one) and
  // tells the pipe semaphore, which stops watching the old descriptor
  // before it is closed.
  void set_fd(int newfd);
  // Takes in what the socket has now, without waiting, as far as the buffer
  // has room. ok (eof set when the peer has closed), or the socket's error.
  err pull();
  std::size_t avail() const { return rlen - rpos; }
  // Hands queued bytes to the socket while it takes them (under wmu): ok
  // (perhaps some left), or closed / the socket's error.
  err push_out();
  void consume(std::size_t n) {
    rpos += n;
    if (rpos == rlen) rpos = rlen = 0;
    buffered = rlen - rpos;
  }
};

struct pipe_sem::impl {
  struct entry {
    pipe_end::impl *end;
    uint16_t key;
    int fd;
    bool armed;
  };

  event_sem *sem = nullptr;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<entry> entries;
  unique_fd wake;     // eventfd: entries changed or quit
  uint64_t gen = 0;   // bumped on every change of entries
  uint64_t built = 0; // the generation the poll thread watches
  bool quit = false;
  // An owner waits in pipe_sem::wait and watches the ends (from its first
  // wait on); `ring` wakes it for changes and interrupt().
  bool owner = false;
  bool interrupted = false;
  unique_fd ring;
  thread poller;

  void run();
  void kick();
  void ring_owner();
  // The poll list: `first` (the waker), then every armed end; which[k - 1]
  // is the entry of fds[k].
  void watch_list(int first, std::vector<pollfd> &fds, std::vector<std::size_t> &which) const;
  // Disarms the entries whose descriptors poll reported; whether any was.
  bool disarm_ready(const std::vector<pollfd> &fds, const std::vector<std::size_t> &which);
  // Waits until the poll thread watches generation >= the current one.
  void sync(std::unique_lock<std::mutex> &lk);
  // The end's descriptor changed (-1: none).
  void update(pipe_end::impl *end, int fd);
  void remove(pipe_end::impl *end);
};

namespace detail {
// A connection to the pipe of another host named by a node-form name,
// through that host's gateway (kn_pipenet.cpp): after ok, `out` carries pipe
// messages. invalid: malformed name; unreachable: no node entry, no secret
// or no gateway answering; denied: the gateway refused us or failed to prove
// the secret; not_found or busy as the pipe there gave them.
err gateway_connect(std::string_view name, unique_fd &out, nanos busy_timeout);
}  // namespace detail

}  // namespace veq::kernel
