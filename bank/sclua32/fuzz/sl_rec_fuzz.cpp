// A host's bytes through the node's link frame reader into sci_rec: the
// fuzz input follows ACTLU on a loopback connection of a real LUA session,
// then the host closes; sci_rec reads (and answers) what the frames give
// until the session has failed or closed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "sl_int.h"
#include "veq/sna_link.h"

namespace {

int g_listener = -1;

void setup() {
  if (g_listener >= 0) return;
  g_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(g_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(g_listener, 4) != 0) std::abort();
  socklen_t l = sizeof a;
  getsockname(g_listener, reinterpret_cast<sockaddr *>(&a), &l);
  std::string dir = (std::filesystem::temp_directory_path() / "sl_rec_fuzz_XXXXXX").string();
  const std::string d = ::mkdtemp(dir.data());
  std::ofstream(d + "/node") << "link FUZZ 127.0.0.1 " << ntohs(a.sin_port) << "\nlu FUZZLU FUZZ\n";
  ::setenv("VEQ_SNANODE", (d + "/node").c_str(), 1);
  ::mkdir((d + "/run").c_str(), 0700);
  ::setenv("VEQ_RUNDIR", (d + "/run").c_str(), 1);
  sna_node_reload();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  setup();
  sclua::record r;
  lua_verb_record &v = r.start_verb;
  v.verb = LUA_VERB_RUI;
  v.opcode = LUA_OPCODE_RUI_INIT;
  std::memcpy(v.luname, "FUZZLU  ", 8);
  v.post_handle = &r.start_sem;
  RUI(&v);
  if (v.prim_rc != LUA_IN_PROGRESS) std::abort();
  const int host = ::accept4(g_listener, nullptr, nullptr, SOCK_CLOEXEC);
  veq::sna::frame first;
  if (!veq::sna::read_frame(host, first)) std::abort();
  veq::sna::frame actlu;
  actlu.flow = 4;
  actlu.rh[0] = 0x0B;
  actlu.rh[1] = 0x80;
  actlu.ru = std::string("\x0D\x01\x01", 3);
  veq::sna::write_frame(host, actlu);
  if (size) [[maybe_unused]] auto w = ::send(host, data, size, MSG_NOSIGNAL);
  ::shutdown(host, SHUT_WR);
  r.start_sem.wait();
  if (v.prim_rc != LUA_OK) std::abort();
  r.sid = v.sid;
  r.open = true;
  for (int i = 0; i < 64 && r.sid; ++i) {
    uint8_t buf[300];
    int32_t len = sizeof buf;
    int32_t budget = -1;
    uint32_t sec = 0;
    uint8_t rh[3];
    const uint16_t rc = sclua::sci_rec(r, r.read_verb, 0x0F, buf, &len, &budget, &sec, rh);
    if (len < 0 || len > static_cast<int32_t>(sizeof buf)) std::abort();
    if (rc == LUA_SESSION_FAILURE) break;
  }
  lua_verb_record t{};
  veq::kernel::event_sem ts;
  t.verb = LUA_VERB_RUI;
  t.opcode = LUA_OPCODE_RUI_TERM;
  t.sid = v.sid;
  t.post_handle = &ts;
  RUI(&t);
  ::close(host);
  return 0;
}
