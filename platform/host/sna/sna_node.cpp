// The node table and the LUA verbs (entry RUI) of the node stand-in.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "sna_int.h"
#include "veq/sna.h"
#include "veq/sna_link.h"

namespace veq::sna {

namespace {

std::string upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool name_ok(const std::string &s, std::size_t max) {
  if (s.empty() || s.size() > max) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '@' || c == '#' || c == '$' || c == '.'; });
}

std::mutex g_table_m;
node_table g_table;
bool g_table_read = false;

void load_table_locked() {
  const char *p = std::getenv("VEQ_SNANODE");
  g_table = p ? read_node_table(p) : node_table{};
  g_table_read = true;
}

}  // namespace

node_table read_node_table(const std::string &path) {
  node_table t;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream ls(line);
    std::vector<std::string> w;
    for (std::string x; ls >> x;) w.push_back(x);
    if (w.empty()) continue;
    const std::string kind = w[0];
    if (kind == "link" && w.size() == 4 && name_ok(w[1], 8)) {
      char *end = nullptr;
      const long port = std::strtol(w[3].c_str(), &end, 10);
      if (*end == '\0' && port > 0 && port < 65536 && !w[2].empty() && w[2].size() < 256) {
        t.links.push_back({upper(w[1]), w[2], static_cast<int>(port)});
        continue;
      }
    } else if ((kind == "lu" || kind == "plu") && w.size() == 3 && name_ok(w[1], 8) && name_ok(w[2], 8)) {
      (kind == "lu" ? t.lus : t.plus).emplace_back(upper(w[1]), upper(w[2]));
      continue;
    } else if (kind == "plu" && w.size() == 4 && name_ok(w[1], 8) && name_ok(w[2], 8) && name_ok(w[3], 17)) {
      t.plus.emplace_back(upper(w[1]), upper(w[2]));
      t.plu_names.emplace_back(upper(w[1]), upper(w[3]));
      continue;
    } else if (kind == "tp" && w.size() == 3 && name_ok(w[1], 64)) {
      char *end = nullptr;
      const long port = std::strtol(w[2].c_str(), &end, 10);
      if (*end == '\0' && port > 0 && port < 65536) {
        t.tps.emplace_back(upper(w[1]), static_cast<int>(port));
        continue;
      }
    }
    ++t.errors;
  }
  return t;
}

const node_link *node_link_of_lu(const std::string &lu) {
  std::lock_guard<std::mutex> g(g_table_m);
  if (!g_table_read) load_table_locked();
  const std::string u = upper(lu);
  for (const auto &[name, link] : g_table.lus) {
    if (name != u) continue;
    for (const auto &l : g_table.links)
      if (l.name == link) return &l;
  }
  return nullptr;
}

const node_link *node_link_of_plu(const std::string &name, bool qualified) {
  std::lock_guard<std::mutex> g(g_table_m);
  if (!g_table_read) load_table_locked();
  std::string alias = upper(name);
  if (qualified) {
    alias.clear();
    for (const auto &[a, fq] : g_table.plu_names)
      if (fq == upper(name)) alias = a;
  }
  for (const auto &[a, link] : g_table.plus) {
    if (a != alias) continue;
    for (const auto &l : g_table.links)
      if (l.name == link) return &l;
  }
  return nullptr;
}

int node_tp_port(const std::string &tp) {
  std::lock_guard<std::mutex> g(g_table_m);
  if (!g_table_read) load_table_locked();
  for (const auto &[name, port] : g_table.tps)
    if (name == upper(tp)) return port;
  return 0;
}

namespace {

// One LUA session: its connection, the units read and not yet taken, and
// the read and bid that wait for a unit.
struct session {
  uint32_t sid = 0;
  std::string lu, link;
  node_link where;
  int fd = -1;
  int slot = -1;
  std::thread reader;
  std::mutex m;
  std::mutex wm;  // writes
  std::deque<frame> in;
  lua_verb_record *init = nullptr;
  lua_verb_record *read = nullptr;
  lua_verb_record *bid = nullptr;
  bool active = false;  // ACTLU seen
  bool failed = false;
  bool ended = false;
  uint16_t seq = 0;
  ~session() {
    if (reader.joinable()) {
      if (reader.get_id() == std::this_thread::get_id()) reader.detach();
      else reader.join();
    }
    if (fd >= 0) ::close(fd);
  }
};

// Never destroyed: the watcher and the readers may run while the process
// ends.
std::mutex &g_m = *new std::mutex;
std::map<uint32_t, std::shared_ptr<session>> &g_sessions = *new std::map<uint32_t, std::shared_ptr<session>>;
uint32_t g_next_sid = 1;
std::once_flag g_watch_once;

void post(lua_verb_record *v) {
  if (v->post_handle) v->post_handle->post();
}

void complete(lua_verb_record *v, uint16_t prim, uint32_t sec) {
  v->prim_rc = prim;
  v->sec_rc = sec;
  post(v);
}

// Hands waiting units to the read and the bid (the session's lock held).
void serve(session &s) {
  if (s.read) {
    const uint8_t flows = s.read->flag1 & 0x0F;
    for (auto it = s.in.begin(); it != s.in.end(); ++it) {
      if (!(it->flow & flows)) continue;
      lua_verb_record *r = s.read;
      s.read = nullptr;
      const std::size_t n = std::min<std::size_t>(it->ru.size(), r->max_length);
      if (n && r->data_ptr) std::memcpy(r->data_ptr, it->ru.data(), n);
      r->data_length = static_cast<uint16_t>(n);
      std::memcpy(r->th, it->th, 6);
      std::memcpy(r->rh, it->rh, 3);
      r->message_type = message_type(*it);
      r->flag2 = it->flow;
      const bool cut = it->ru.size() > n;
      s.in.erase(it);
      complete(r, cut ? uint16_t{LUA_UNSUCCESSFUL} : uint16_t{LUA_OK}, cut ? uint32_t{LUA_DATA_TRUNCATED} : uint32_t{0});
      break;
    }
  }
  if (s.bid && !s.in.empty()) {
    lua_verb_record *b = s.bid;
    s.bid = nullptr;
    const frame &f = s.in.front();
    b->message_type = message_type(f);
    b->flag2 = f.flow;
    b->data_length = static_cast<uint16_t>(std::min<std::size_t>(f.ru.size(), 0xFFFF));
    std::memset(b->peek_data, 0, sizeof b->peek_data);
    std::memcpy(b->peek_data, f.ru.data(), std::min<std::size_t>(f.ru.size(), sizeof b->peek_data));
    std::memcpy(b->rh, f.rh, 3);
    complete(b, LUA_OK, 0);
  }
}

// The session is lost: every waiting verb ends with LUA_SESSION_FAILURE.
void fail(session &s) {
  s.failed = true;
  if (s.init) complete(std::exchange(s.init, nullptr), LUA_SESSION_FAILURE, 0);
  if (s.read) complete(std::exchange(s.read, nullptr), LUA_SESSION_FAILURE, 0);
  if (s.bid) complete(std::exchange(s.bid, nullptr), LUA_SESSION_FAILURE, 0);
}

int connect_to(const node_link &l) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *res = nullptr;
  if (getaddrinfo(l.host.c_str(), std::to_string(l.port).c_str(), &hints, &res) != 0) return -1;
  int fd = -1;
  for (addrinfo *a = res; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (kernel::connect_socket(fd, a->ai_addr, a->ai_addrlen) == 0) {
      // Units are small and answered one by one: no coalescing delay.
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      break;
    }
    ::close(fd);
    fd = -1;
  }
  freeaddrinfo(res);
  return fd;
}

}  // namespace

int node_connect(const node_link &l) { return connect_to(l); }

namespace {

void reader_main(std::shared_ptr<session> sp) {
  session &s = *sp;
  for (;;) {
    frame f;
    if (!read_frame(s.fd, f)) break;
    std::unique_lock<std::mutex> g(s.m);
    if (!s.active) {
      // Before ACTLU only the SSCP's activation counts.
      if (f.flow == LUA_FLAG_SSCP_NORM && !(f.rh[0] & 0x80) && !f.ru.empty() && static_cast<uint8_t>(f.ru[0]) == 0x0D) {
        frame r;
        r.flow = f.flow;
        r.th[4] = f.th[4];
        r.th[5] = f.th[5];
        r.rh[0] = static_cast<uint8_t>(0x80 | (f.rh[0] & 0x6B) | 0x04);
        r.rh[1] = f.rh[1] & 0xA0;
        r.ru = std::string(1, '\x0D');
        g.unlock();
        {
          std::lock_guard<std::mutex> w(s.wm);
          write_frame(s.fd, r);
        }
        g.lock();
        s.active = true;
        if (s.init) {
          s.init->sid = s.sid;
          complete(std::exchange(s.init, nullptr), LUA_OK, 0);
        }
      }
      continue;
    }
    // A request with FI set but no request code is dropped.
    if (!(f.rh[0] & 0x80) && (f.rh[0] & 0x08) && f.ru.empty()) continue;
    s.in.push_back(std::move(f));
    serve(s);
  }
  std::lock_guard<std::mutex> g(s.m);
  fail(s);
  if (s.slot >= 0) {
    links_leave(s.slot);
    s.slot = -1;
  }
}

// Watches the link table for deactivations of this process's links.
void watcher() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard<std::mutex> g(g_m);
    for (auto &[sid, sp] : g_sessions) {
      std::lock_guard<std::mutex> sg(sp->m);
      if (sp->slot >= 0 && sp->fd >= 0 && links_drop_asked(sp->slot)) ::shutdown(sp->fd, SHUT_RDWR);
    }
  }
}

std::shared_ptr<session> find(uint32_t sid) {
  std::lock_guard<std::mutex> g(g_m);
  auto it = g_sessions.find(sid);
  return it == g_sessions.end() ? nullptr : it->second;
}

std::string luname_of(const lua_verb_record *v) {
  std::string s(v->luname, strnlen(v->luname, 8));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void rui_init(lua_verb_record *v) {
  const std::string lu = luname_of(v);
  const node_link *l = lu.empty() ? nullptr : node_link_of_lu(lu);
  if (!l) return complete(v, LUA_PARAMETER_CHECK, LUA_INVALID_LUNAME);
  if (!v->post_handle) return complete(v, LUA_PARAMETER_CHECK, LUA_INVALID_POST_HANDLE);
  auto sp = std::make_shared<session>();
  sp->lu = lu;
  sp->where = *l;
  sp->link = l->name;
  {
    std::lock_guard<std::mutex> g(g_m);
    for (auto &[sid, other] : g_sessions) {
      std::lock_guard<std::mutex> og(other->m);
      if (other->lu == sp->lu && !other->ended && !other->failed) return complete(v, LUA_STATE_CHECK, LUA_BID_ALREADY_ENABLED);
    }
    sp->sid = g_next_sid++;
    if (g_next_sid == 0) g_next_sid = 1;
    g_sessions[sp->sid] = sp;
  }
  std::call_once(g_watch_once, [] { std::thread(watcher).detach(); });
  sp->fd = connect_to(*l);
  if (sp->fd < 0) {
    std::lock_guard<std::mutex> g(g_m);
    g_sessions.erase(sp->sid);
    return complete(v, LUA_SESSION_FAILURE, LUA_LINK_NOT_STARTED);
  }
  sp->slot = links_enter(sp->link);
  frame first;
  first.flow = 0;
  std::string name = lu;
  name.resize(8, ' ');
  first.ru = name;
  v->prim_rc = LUA_IN_PROGRESS;
  sp->init = v;
  if (!write_frame(sp->fd, first)) {
    std::lock_guard<std::mutex> g(sp->m);
    fail(*sp);
  }
  sp->reader = std::thread(reader_main, sp);
}

void rui_term(lua_verb_record *v) {
  std::shared_ptr<session> sp;
  {
    std::lock_guard<std::mutex> g(g_m);
    if (v->sid) {
      auto it = g_sessions.find(v->sid);
      if (it != g_sessions.end()) sp = it->second;
    } else {
      const std::string lu = luname_of(v);
      // A live session of the LU before a failed one.
      for (auto &[sid, s] : g_sessions) {
        std::lock_guard<std::mutex> sg(s->m);
        if (s->lu == lu && (!sp || sp->failed)) sp = s;
      }
    }
    if (!sp) return complete(v, LUA_PARAMETER_CHECK, v->sid ? LUA_BAD_SESSION_ID : LUA_INVALID_LUNAME);
    g_sessions.erase(sp->sid);
  }
  {
    std::lock_guard<std::mutex> g(sp->m);
    sp->ended = true;
    if (sp->fd >= 0) ::shutdown(sp->fd, SHUT_RDWR);
  }
  if (sp->reader.joinable()) sp->reader.join();
  {
    std::lock_guard<std::mutex> g(sp->m);
    if (sp->fd >= 0) ::close(sp->fd);
    sp->fd = -1;
  }
  complete(v, LUA_OK, 0);
}

void rui_read(lua_verb_record *v) {
  auto sp = find(v->sid);
  if (!sp) return complete(v, LUA_PARAMETER_CHECK, LUA_BAD_SESSION_ID);
  if (!(v->flag1 & 0x0F)) return complete(v, LUA_PARAMETER_CHECK, LUA_INVALID_FLOW);
  if (!v->data_ptr && v->max_length) return complete(v, LUA_PARAMETER_CHECK, LUA_BAD_DATA_PTR);
  std::lock_guard<std::mutex> g(sp->m);
  if (sp->failed) return complete(v, LUA_SESSION_FAILURE, 0);
  if (sp->read) return complete(v, LUA_STATE_CHECK, 0);
  v->prim_rc = LUA_IN_PROGRESS;
  sp->read = v;
  serve(*sp);
  if (sp->read == v && (v->flag1 & LUA_FLAG_NOWAIT)) {
    sp->read = nullptr;
    complete(v, LUA_UNSUCCESSFUL, LUA_NO_DATA);
  }
}

void rui_write(lua_verb_record *v) {
  auto sp = find(v->sid);
  if (!sp) return complete(v, LUA_PARAMETER_CHECK, LUA_BAD_SESSION_ID);
  const uint8_t flow = v->flag1 & 0x0F;
  if (flow != 1 && flow != 2 && flow != 4 && flow != 8) return complete(v, LUA_PARAMETER_CHECK, LUA_INVALID_FLOW);
  if (v->data_length && !v->data_ptr) return complete(v, LUA_PARAMETER_CHECK, LUA_BAD_DATA_PTR);
  frame f;
  f.flow = flow;
  std::memcpy(f.rh, v->rh, 3);
  {
    std::lock_guard<std::mutex> g(sp->m);
    if (sp->failed) return complete(v, LUA_SESSION_FAILURE, 0);
    if (v->rh[0] & 0x80) {
      f.th[4] = v->th[4];
      f.th[5] = v->th[5];
    } else {
      ++sp->seq;
      f.th[4] = static_cast<uint8_t>(sp->seq >> 8);
      f.th[5] = static_cast<uint8_t>(sp->seq);
      v->th[4] = f.th[4];
      v->th[5] = f.th[5];
    }
  }
  if (v->data_length) f.ru.assign(static_cast<const char *>(v->data_ptr), v->data_length);
  bool ok;
  {
    std::lock_guard<std::mutex> w(sp->wm);
    ok = write_frame(sp->fd, f);
  }
  if (!ok) {
    std::lock_guard<std::mutex> g(sp->m);
    fail(*sp);
    return complete(v, LUA_SESSION_FAILURE, 0);
  }
  complete(v, LUA_OK, 0);
}

void rui_purge(lua_verb_record *v) {
  auto sp = find(v->sid);
  if (!sp) return complete(v, LUA_PARAMETER_CHECK, LUA_BAD_SESSION_ID);
  std::lock_guard<std::mutex> g(sp->m);
  if (!sp->read || sp->read != v->data_ptr) return complete(v, LUA_UNSUCCESSFUL, LUA_NO_READ_TO_PURGE);
  complete(std::exchange(sp->read, nullptr), LUA_CANCELLED, LUA_PURGED);
  complete(v, LUA_OK, 0);
}

void rui_bid(lua_verb_record *v) {
  auto sp = find(v->sid);
  if (!sp) return complete(v, LUA_PARAMETER_CHECK, LUA_BAD_SESSION_ID);
  std::lock_guard<std::mutex> g(sp->m);
  if (sp->failed) return complete(v, LUA_SESSION_FAILURE, 0);
  if (sp->bid) return complete(v, LUA_STATE_CHECK, LUA_BID_ALREADY_ENABLED);
  v->prim_rc = LUA_IN_PROGRESS;
  sp->bid = v;
  serve(*sp);
}

}  // namespace
}  // namespace veq::sna

using namespace veq::sna;

SNA_API void RUI(lua_verb_record *v) {
  if (!v) return;
  v->prim_rc = LUA_OK;
  v->sec_rc = 0;
  if (v->verb != LUA_VERB_RUI) return complete(v, LUA_INVALID_VERB, 0);
  switch (v->opcode) {
    case LUA_OPCODE_RUI_INIT: return rui_init(v);
    case LUA_OPCODE_RUI_TERM: return rui_term(v);
    case LUA_OPCODE_RUI_READ: return rui_read(v);
    case LUA_OPCODE_RUI_WRITE: return rui_write(v);
    case LUA_OPCODE_RUI_PURGE: return rui_purge(v);
    case LUA_OPCODE_RUI_BID: return rui_bid(v);
    default: return complete(v, LUA_PARAMETER_CHECK, LUA_INVALID_OPCODE);
  }
}

SNA_API int sna_node_errors(void) {
  std::lock_guard<std::mutex> g(g_table_m);
  if (!g_table_read) load_table_locked();
  return g_table.errors;
}

SNA_API void sna_node_reload(void) {
  std::lock_guard<std::mutex> g(g_table_m);
  load_table_locked();
}
