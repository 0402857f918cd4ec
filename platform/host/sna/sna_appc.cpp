// The APPC conversation verbs of the node stand-in: transaction programs,
// one TCP connection per conversation to the partner's node (the frames of
// sna_appc.h), a reader thread per conversation that completes
// RECEIVE_AND_POST, and the link table for LINKDROP.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "sna_int.h"
#include "veq/sna.h"
#include "veq/sna_appc.h"

namespace veq::sna {

namespace {

struct tp_entry {
  std::string name;      // EBCDIC, 64, as given
  std::string alias;     // ASCII, 8
  std::string lu_name;   // EBCDIC, 17
  std::string user_id;   // EBCDIC, 10 (a server TP's, from its attach)
};

struct conv {
  uint32_t id = 0;
  uint64_t tp = 0;
  int fd = -1;
  int slot = -1;
  std::thread reader;
  std::mutex m;
  std::condition_variable cv;
  std::deque<appc_frame> in;
  appc_verb *recv = nullptr;
  bool failed = false;
  uint16_t fail_prim = AP_CONV_FAILURE_NO_RETRY;
  bool rts = false;
  std::mutex wm;  // writes
  ~conv() {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (reader.joinable()) {
      if (reader.get_id() == std::this_thread::get_id()) reader.detach();
      else reader.join();
    }
    if (fd >= 0) ::close(fd);
  }
};

// Never destroyed: readers may run while the process ends.
std::mutex &g_conv_m = *new std::mutex;
std::map<uint64_t, tp_entry> &g_tps = *new std::map<uint64_t, tp_entry>;
std::map<uint32_t, std::shared_ptr<conv>> &g_convs = *new std::map<uint32_t, std::shared_ptr<conv>>;
std::map<std::string, int> &g_listeners = *new std::map<std::string, int>;
uint64_t g_next_tp = 1;
uint32_t g_next_conv = 1;
std::once_flag g_conv_watch_once;

void codes(appc_verb *v, uint16_t p, uint32_t s) {
  v->primary_rc = p;
  v->secondary_rc = s;
}

uint64_t tp_key(const uint8_t *id) {
  uint64_t k = 0;
  for (int i = 0; i < 8; ++i) k = (k << 8) | id[i];
  return k;
}
void put_tp(uint64_t k, uint8_t *id) {
  for (int i = 7; i >= 0; --i, k >>= 8) id[i] = static_cast<uint8_t>(k);
}

std::string field(const char *p, std::size_t n) { return std::string(p, n); }
// An ASCII name without its blanks and NULs.
std::string trimmed(const char *p, std::size_t n) {
  std::string s(p, strnlen(p, n));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
std::string ebcdic_text(const char *p, std::size_t n) {
  std::string s(p, n);
  const uint8_t *t = sna_e2a_table();
  for (auto &c : s) c = static_cast<char>(t[static_cast<uint8_t>(c)]);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
std::string ebcdic_of(const std::string &text, std::size_t n) {
  std::string s = text.substr(0, n);
  s.resize(n, ' ');
  const uint8_t *t = sna_a2e_table();
  for (auto &c : s) c = static_cast<char>(t[static_cast<uint8_t>(c)]);
  return s;
}

std::shared_ptr<conv> find_conv(uint32_t id) {
  std::lock_guard<std::mutex> g(g_conv_m);
  auto it = g_convs.find(id);
  return it == g_convs.end() ? nullptr : it->second;
}

bool send_frame(conv &c, const appc_frame &f) {
  std::lock_guard<std::mutex> g(c.wm);
  return write_appc(c.fd, f);
}

// Hands what arrived to the waiting RECEIVE_AND_POST (the lock held).
void serve_conv(conv &c) {
  // A request to send is a flag, never a receive's event.
  while (!c.in.empty() && c.in.front().kind == appc_kind::request_to_send) {
    c.rts = true;
    c.in.pop_front();
  }
  appc_verb *v = c.recv;
  if (!v) return;
  auto done = [&](uint16_t p, uint32_t s) {
    c.recv = nullptr;
    v->rts_rcvd = c.rts ? 1 : 0;
    codes(v, p, s);
    if (v->sema) v->sema->post();
  };
  if (c.in.empty()) {
    if (c.failed) done(c.fail_prim, 0);
    return;
  }
  appc_frame &f = c.in.front();
  auto status_after = [&]() {
    if (c.in.empty()) return;
    const appc_frame &n = c.in.front();
    if (n.kind == appc_kind::turn) v->what_rcvd[0] = AP_WR_SEND;
    else if (n.kind == appc_kind::confirm) v->what_rcvd[0] = AP_WR_CONFIRM;
    else if (n.kind == appc_kind::deallocate && n.flag == 1) v->what_rcvd[0] = AP_WR_CONFIRM_DEALLOCATE;
    else return;
    c.in.pop_front();
  };
  switch (f.kind) {
    case appc_kind::data: {
      const std::size_t room = v->dptr ? v->max_len : 0;
      const std::size_t n = std::min(room, f.bytes.size());
      if (n) std::memcpy(v->dptr, f.bytes.data(), n);
      v->dlen = static_cast<uint16_t>(n);
      if (n < f.bytes.size()) {
        // The rest of the record stays for the next receive.
        f.bytes.erase(0, n);
        v->what_rcvd[1] = AP_DATA_INCOMPLETE;
      } else {
        v->what_rcvd[1] = f.flag ? AP_DATA_INCOMPLETE : AP_DATA_COMPLETE;
        c.in.pop_front();
        if (v->what_rcvd[1] == AP_DATA_COMPLETE) status_after();
      }
      return done(AP_OK, 0);
    }
    case appc_kind::turn: c.in.pop_front(); v->what_rcvd[0] = AP_WR_SEND; return done(AP_OK, 0);
    case appc_kind::confirm: c.in.pop_front(); v->what_rcvd[0] = AP_WR_CONFIRM; return done(AP_OK, 0);
    case appc_kind::deallocate: {
      const uint8_t t = f.flag;
      c.in.pop_front();
      if (t == 1) {
        v->what_rcvd[0] = AP_WR_CONFIRM_DEALLOCATE;
        return done(AP_OK, 0);
      }
      c.failed = true;
      c.fail_prim = t == 0 ? AP_DEALLOC_NORMAL : AP_DEALLOC_ABEND_PROG;
      return done(c.fail_prim, 0);
    }
    case appc_kind::send_error: {
      const uint8_t t = f.flag;
      c.in.pop_front();
      return done(t ? AP_SVC_ERROR_PURGING : AP_PROG_ERROR_PURGING, 0);
    }
    default:
      // Anything else out of place (a confirmed nobody asked for) is dropped.
      c.in.pop_front();
      return serve_conv(c);
  }
}

void conv_reader(std::shared_ptr<conv> cp) {
  conv &c = *cp;
  for (;;) {
    appc_frame f;
    if (!read_appc(c.fd, f)) break;
    // Frames the partner sent together are taken together: a record and the
    // turn behind it reach the receive as one.
    std::vector<appc_frame> got{std::move(f)};
    bool ok = true;
    for (int avail = 0; ok && ::ioctl(c.fd, FIONREAD, &avail) == 0 && avail > 0;) {
      appc_frame more;
      ok = read_appc(c.fd, more);
      if (ok) got.push_back(std::move(more));
    }
    std::lock_guard<std::mutex> g(c.m);
    for (auto &x : got) c.in.push_back(std::move(x));
    serve_conv(c);
    c.cv.notify_all();
    if (!ok) break;
  }
  std::lock_guard<std::mutex> g(c.m);
  if (!c.failed) {
    c.failed = true;
    c.fail_prim = c.slot >= 0 && links_drop_asked(c.slot) ? AP_DEALLOC_ABEND_SVC : AP_CONV_FAILURE_NO_RETRY;
  }
  if (c.slot >= 0) {
    links_leave(c.slot);
    c.slot = -1;
  }
  serve_conv(c);
  c.cv.notify_all();
}

// Closes the connections of conversations whose link a deactivation asked for.
void conv_watcher() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard<std::mutex> g(g_conv_m);
    for (auto &[id, cp] : g_convs) {
      std::lock_guard<std::mutex> cg(cp->m);
      if (cp->slot >= 0 && cp->fd >= 0 && links_drop_asked(cp->slot)) ::shutdown(cp->fd, SHUT_RDWR);
    }
  }
}

std::shared_ptr<conv> start_conv(int fd, uint64_t tp, const std::string &link) {
  auto cp = std::make_shared<conv>();
  cp->fd = fd;
  cp->tp = tp;
  cp->slot = link.empty() ? -1 : links_enter(link);
  {
    std::lock_guard<std::mutex> g(g_conv_m);
    cp->id = g_next_conv++;
    if (g_next_conv == 0) g_next_conv = 1;
    g_convs[cp->id] = cp;
  }
  std::call_once(g_conv_watch_once, [] { std::thread(conv_watcher).detach(); });
  cp->reader = std::thread(conv_reader, cp);
  return cp;
}

void end_conv(uint32_t id) {
  std::shared_ptr<conv> cp;
  {
    std::lock_guard<std::mutex> g(g_conv_m);
    auto it = g_convs.find(id);
    if (it == g_convs.end()) return;
    cp = it->second;
    g_convs.erase(it);
  }
  {
    // A receive still outstanding belongs to a caller that has moved on.
    std::lock_guard<std::mutex> g(cp->m);
    cp->recv = nullptr;
  }
  ::shutdown(cp->fd, SHUT_RDWR);
}

// Waits for the partner's answer to a confirmation request.
uint16_t await_confirmed(conv &c) {
  std::unique_lock<std::mutex> g(c.m);
  for (;;) {
    while (!c.in.empty() && c.in.front().kind == appc_kind::request_to_send) {
      c.rts = true;
      c.in.pop_front();
    }
    if (!c.in.empty()) {
      const appc_frame f = c.in.front();
      if (f.kind == appc_kind::confirmed) {
        c.in.pop_front();
        return AP_OK;
      }
      if (f.kind == appc_kind::send_error) {
        c.in.pop_front();
        return f.flag ? AP_SVC_ERROR_PURGING : AP_PROG_ERROR_PURGING;
      }
      if (f.kind == appc_kind::deallocate) {
        c.in.pop_front();
        c.failed = true;
        c.fail_prim = f.flag == 0 ? AP_DEALLOC_NORMAL : AP_DEALLOC_ABEND_PROG;
        return c.fail_prim;
      }
    }
    if (c.failed) return c.fail_prim;
    c.cv.wait(g);
  }
}

void tp_started(appc_verb *v) {
  tp_entry t;
  t.name = field(v->tp_name, 64);
  t.alias = trimmed(v->lu_alias, 8);
  t.lu_name = ebcdic_of("VEQNET." + t.alias, 17);
  t.user_id = ebcdic_of("", 10);
  std::lock_guard<std::mutex> g(g_conv_m);
  const uint64_t k = g_next_tp++;
  g_tps[k] = t;
  put_tp(k, v->tp_id);
  codes(v, AP_OK, 0);
}

void get_tp_properties(appc_verb *v) {
  std::lock_guard<std::mutex> g(g_conv_m);
  auto it = g_tps.find(tp_key(v->tp_id));
  if (it == g_tps.end()) return codes(v, AP_PARAMETER_CHECK, AP_BAD_TP_ID);
  const tp_entry &t = it->second;
  std::memcpy(v->tp_name, t.name.data(), 64);
  std::memset(v->lu_alias, ' ', 8);
  std::memcpy(v->lu_alias, t.alias.data(), std::min<std::size_t>(t.alias.size(), 8));
  std::memcpy(v->lu_name, t.lu_name.data(), 17);
  std::memcpy(v->user_id, t.user_id.data(), 10);
  codes(v, AP_OK, 0);
}

void tp_ended(appc_verb *v) {
  const uint64_t k = tp_key(v->tp_id);
  std::vector<uint32_t> ids;
  {
    std::lock_guard<std::mutex> g(g_conv_m);
    if (!g_tps.erase(k)) return codes(v, AP_PARAMETER_CHECK, AP_BAD_TP_ID);
    for (auto &[id, cp] : g_convs)
      if (cp->tp == k) ids.push_back(id);
  }
  // Its conversations end abnormally.
  for (uint32_t id : ids) {
    if (auto cp = find_conv(id)) {
      appc_frame d;
      d.kind = appc_kind::deallocate;
      d.flag = 2;
      send_frame(*cp, d);
    }
    end_conv(id);
  }
  codes(v, AP_OK, 0);
}

bool tp_known(const uint8_t *id) {
  std::lock_guard<std::mutex> g(g_conv_m);
  return g_tps.count(tp_key(id)) != 0;
}

void allocate(appc_verb *v) {
  if (!tp_known(v->tp_id)) return codes(v, AP_PARAMETER_CHECK, AP_BAD_TP_ID);
  const std::string fq = ebcdic_text(v->fqplu_name, 17);
  const std::string alias = trimmed(v->plu_alias, 8);
  const node_link *lp = !alias.empty() ? node_link_of_plu(alias, false) : node_link_of_plu(fq, true);
  if (!lp) return codes(v, AP_PARAMETER_CHECK, AP_UNKNOWN_PARTNER);
  const node_link l = *lp;
  const int fd = node_connect(l);
  if (fd < 0) return codes(v, AP_ALLOCATION_ERROR, AP_ALLOCATION_FAILURE_NO_RETRY);
  appc_frame a;
  a.kind = appc_kind::attach;
  a.tp_name = field(v->tp_name, 64);
  a.mode_name = field(v->mode_name, 8);
  a.sync_level = v->sync_level;
  a.conv_type = v->opext;
  a.security = v->security;
  if (v->security) {
    a.user_id = field(v->user_id, 10);
    a.password = field(v->pwd, 10);
  }
  {
    std::lock_guard<std::mutex> g(g_conv_m);
    a.lu_name = g_tps[tp_key(v->tp_id)].lu_name;
  }
  if (v->pip_dlen && v->pip_dptr) a.pip.assign(static_cast<const char *>(v->pip_dptr), v->pip_dlen);
  appc_frame ans;
  if (!write_appc(fd, a) || !read_appc(fd, ans) || ans.kind != appc_kind::answer) {
    ::close(fd);
    return codes(v, AP_ALLOCATION_ERROR, AP_ALLOCATION_FAILURE_NO_RETRY);
  }
  if (ans.primary != 0) {
    ::close(fd);
    return codes(v, ans.primary, ans.secondary);
  }
  auto cp = start_conv(fd, tp_key(v->tp_id), l.name);
  v->conv_id = cp->id;
  codes(v, AP_OK, 0);
}

int listener_for(const std::string &tp) {
  std::lock_guard<std::mutex> g(g_conv_m);
  auto it = g_listeners.find(tp);
  if (it != g_listeners.end()) return it->second;
  const int port = node_tp_port(tp);
  if (!port) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  g_listeners[tp] = fd;
  return fd;
}

void receive_allocate(appc_verb *v) {
  const std::string name = ebcdic_text(v->tp_name, 64);
  const int lfd = name.empty() ? -1 : listener_for(name);
  if (lfd < 0) return codes(v, AP_PARAMETER_CHECK, AP_UNKNOWN_TP);
  for (;;) {
    const int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return codes(v, AP_UNSUCCESSFUL, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    appc_frame a;
    if (!read_appc(fd, a) || a.kind != appc_kind::attach) {
      ::close(fd);  // not a partner: wait for the next
      continue;
    }
    appc_frame ok;
    ok.kind = appc_kind::answer;
    if (!write_appc(fd, ok)) {
      ::close(fd);
      continue;
    }
    tp_entry t;
    t.name = a.tp_name;
    t.alias = name.substr(0, 8);
    t.lu_name = a.lu_name;
    t.user_id = a.user_id.empty() ? ebcdic_of("", 10) : a.user_id;
    uint64_t k;
    {
      std::lock_guard<std::mutex> g(g_conv_m);
      k = g_next_tp++;
      g_tps[k] = t;
    }
    auto cp = start_conv(fd, k, "");
    put_tp(k, v->tp_id);
    v->conv_id = cp->id;
    v->sync_level = a.sync_level;
    v->opext = a.conv_type;
    std::memcpy(v->tp_name, a.tp_name.data(), 64);
    std::memcpy(v->fqplu_name, a.lu_name.data(), 17);
    std::memcpy(v->mode_name, a.mode_name.data(), 8);
    return codes(v, AP_OK, 0);
  }
}

void conv_verb(appc_verb *v) {
  auto cp = find_conv(v->conv_id);
  if (!cp) return codes(v, AP_PARAMETER_CHECK, AP_BAD_CONV_ID);
  conv &c = *cp;
  auto out = [&](appc_kind k, uint8_t flag = 0) {
    appc_frame f;
    f.kind = k;
    f.flag = flag;
    return send_frame(c, f);
  };
  auto failed = [&]() -> bool {
    std::lock_guard<std::mutex> g(c.m);
    if (!c.failed || !c.in.empty()) return false;
    codes(v, c.fail_prim, 0);
    return true;
  };
  auto rts = [&] {
    std::lock_guard<std::mutex> g(c.m);
    while (!c.in.empty() && c.in.front().kind == appc_kind::request_to_send) {
      c.rts = true;
      c.in.pop_front();
    }
    v->rts_rcvd = c.rts ? 1 : 0;
    c.rts = false;
  };
  switch (v->opcode) {
    case APPC_SEND_DATA: {
      if (failed()) return;
      appc_frame d;
      d.kind = appc_kind::data;
      if (v->dlen && v->dptr) d.bytes.assign(static_cast<const char *>(v->dptr), v->dlen);
      if (!send_frame(c, d)) return codes(v, AP_CONV_FAILURE_NO_RETRY, 0);
      uint16_t p = AP_OK;
      if (v->type == 2 || v->type == 4) {
        out(appc_kind::confirm);
        p = await_confirmed(c);
      }
      if (p == AP_OK && (v->type == 3 || v->type == 4)) out(appc_kind::turn);
      rts();
      return codes(v, p, 0);
    }
    case APPC_CONFIRM: {
      if (failed()) return;
      out(appc_kind::confirm);
      const uint16_t p = await_confirmed(c);
      rts();
      return codes(v, p, 0);
    }
    case APPC_CONFIRMED:
      out(appc_kind::confirmed);
      return codes(v, AP_OK, 0);
    case APPC_FLUSH:
      return failed() ? void() : codes(v, AP_OK, 0);
    case APPC_PREPARE_TO_RECEIVE:
      if (failed()) return;
      out(appc_kind::turn);
      return codes(v, AP_OK, 0);
    case APPC_REQUEST_TO_SEND:
      if (failed()) return;
      out(appc_kind::request_to_send);
      return codes(v, AP_OK, 0);
    case APPC_SEND_ERROR:
      if (failed()) return;
      {
        // An outstanding receive is purged.
        std::lock_guard<std::mutex> g(c.m);
        if (appc_verb *r = std::exchange(c.recv, nullptr)) {
          codes(r, AP_CANCELLED, 0);
          if (r->sema) r->sema->post();
        }
      }
      out(appc_kind::send_error, v->type ? 1 : 0);
      rts();
      return codes(v, AP_OK, 0);
    case APPC_TEST_RTS: {
      std::lock_guard<std::mutex> g(c.m);
      while (!c.in.empty() && c.in.front().kind == appc_kind::request_to_send) {
        c.rts = true;
        c.in.pop_front();
      }
      const bool r = c.rts;
      c.rts = false;
      return codes(v, r ? AP_OK : AP_UNSUCCESSFUL, 0);
    }
    case APPC_DEALLOCATE: {
      uint16_t p = AP_OK;
      bool gone;
      {
        std::lock_guard<std::mutex> g(c.m);
        gone = c.failed;
      }
      if (!gone) {
        // 0 follows the sync level, 1 flushes, 2 to 5 abend.
        if (v->type == 0 && v->sync_level == 1) {
          out(appc_kind::deallocate, 1);
          p = await_confirmed(c);
        } else {
          out(appc_kind::deallocate, v->type <= 1 ? 0 : 2);
        }
      }
      end_conv(c.id);
      return codes(v, p, 0);
    }
    case APPC_RECEIVE_AND_POST: {
      if (!v->sema) return codes(v, AP_PARAMETER_CHECK, 0);
      std::lock_guard<std::mutex> g(c.m);
      if (c.recv) return codes(v, AP_STATE_CHECK, AP_NOT_IN_RECEIVE);
      v->what_rcvd[0] = v->what_rcvd[1] = 0;
      v->dlen = 0;
      codes(v, AP_OK, 0);
      c.recv = v;
      serve_conv(c);
      return;
    }
    default:
      return codes(v, AP_INVALID_VERB, 0);
  }
}

}  // namespace

void appc_conversation_verb(void *record) {
  auto *v = static_cast<appc_verb *>(record);
  switch (v->opcode) {
    case APPC_TP_STARTED: return tp_started(v);
    case APPC_GET_TP_PROPERTIES: return get_tp_properties(v);
    case APPC_TP_ENDED: return tp_ended(v);
    case APPC_ALLOCATE: return allocate(v);
    case APPC_RECEIVE_ALLOCATE: return receive_allocate(v);
    default: return conv_verb(v);
  }
}

}  // namespace veq::sna
