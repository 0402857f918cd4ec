// ups_imain, kozu_start, ups_terminate, ups_exit: start and end of a server
// process, and the globals of the runtime.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "ups_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_opcm.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/process.h"
#include "veq/usage.h"

UPS_FUNCS ups_funcs = {};

namespace veq::ups {

kozucur *cur = nullptr;
client_globals client;
server_globals server;
std::list<UPS_CLNT> clients;

namespace {

// Guards the control block between the main thread (which frees it at exit)
// and the signal reader thread (which disables the pipe through it), and
// tells the reader thread whether the main thread waits in a receive: the
// pipe is disabled under a waiting receive only, never under a request that
// is being served and answered; a main thread that is serving sees the stop
// flag before its next receive.
std::mutex cbMutex;
bool inReceive = false;

void showf(const char *fmt, const char *prog, int code) {
  char text[300];
  std::snprintf(text, sizeof text, fmt, prog, code);
  com_opcom(text);
}

void onSignal(int32_t signo) { ups_terminate(signo); }

// A start that cannot go on: the operator is told and the process ends
// with a non-zero status.
[[noreturn]] void failStart(const char *fmt, const char *prog, int code, int status) {
  showf(fmt, prog, code);
  ups_terminate(0);
  ups_exit(status);
}

// A server started by an ambassador (TAM_PID) ends with it, as on a stop
// signal: a server left by an ambassador that was killed would keep a pipe
// name that the next ambassador hands out.
void watchAmbassador() {
  const char *tam = com_genv("TAM_PID");
  const pid_t pid = tam ? static_cast<pid_t>(std::atoi(tam)) : 0;
  if (pid <= 0) return;
  static auto *watcher = new veq::kernel::thread;  // runs for the life of the process
  watcher->start([pid] {
    if (veq::kernel::process_wait_end(pid) == veq::kernel::err::ok) ups_terminate(15);
  });
}

std::string envOr(const char *name, bool *set = nullptr) {
  const char *v = com_genv(name);
  if (set) *set = v != nullptr;
  return v ? v : "";
}

}  // namespace

int receive(DIH_CB *cb) {
  {
    std::lock_guard<std::mutex> lk(cbMutex);
    if (server.term.load()) return -41;
    inReceive = true;
  }
  const int rc = dih_receiv(cb);
  std::lock_guard<std::mutex> lk(cbMutex);
  inReceive = false;
  return rc;
}

void copyText(char *dst, const char *src, std::size_t n) {
  if (!src) src = "";
  std::size_t i = 0;
  for (; i + 1 < n && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
}

void kozu_start() {
  const char *prog = cur->prog.c_str();
  const char *memMsg = "%s: Memory allocation error when loading";
  kozu_tidy();
  cur->pb = UPS_RQPB{};
  server.occ = envOr("UPS_OCC", &server.hasOcc);
  server.usage = envOr("UPS_USAGE", &server.hasUsage);
  server.profile = envOr("UPS_PROFILE", &server.hasProfile);
  bool set = false;
  server.duration = envOr("UPS_DURATION", &set);
  if (!set) server.duration = "permanent";
  const std::string name = envOr("UPS_NAME", &set);
  copyText(server.name, set ? name.c_str() : prog, 17);
  copyText(client.ndname, com_genv("UPS_CLNODE"), sizeof client.ndname);
  const char *clpid = com_genv("UPS_CLPID");
  client.pid = clpid ? std::atoi(clpid) : 0;
  client.username[0] = client.groupname[0] = client.domainname[0] = 0;
  bool hasFile = false, hasOn = false;
  cur->logFile = envOr("TAM_LOGFILE", &hasFile);
  cur->logOn = envOr("TAM_LOGON", &hasOn);
  cur->logging = hasFile && hasOn;

  DIH_CB *cb = nullptr;
  if (dih_cbinit(&cb, "UPS_PORT", 512) != 0 || !cb) failStart(memMsg, prog, 0, 2);
  if (dih_cbobid(cb, 0xD403, 512) != 0) {
    dih_cbfree(cb);
    failStart(memMsg, prog, 0, 2);
  }
  cb->mult_inst = 0;
  const char *maxinst = com_genv("UPS_MAXINST");
  if (server.usage == "multi" && maxinst) cb->mult_inst = std::atoi(maxinst);
  {
    std::lock_guard<std::mutex> lk(cbMutex);
    cur->cb = cb;
  }
  const int rc = dih_func(DIH_ENABLE, cb, nullptr);
  if (rc < 0) failStart("%s: Enable data communication port failed [%d]", prog, rc, rc);
}

}  // namespace veq::ups

using namespace veq::ups;

extern "C" {

void ups_imain(int argc, char **argv, char **envp) {
  if (ups_funcs.usage && !std::getenv("UPS_PORT")) {
    const char *slash = argc > 0 && argv && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    const char *name = slash ? slash + 1 : argc > 0 && argv && argv[0] ? argv[0] : "";
    if (veq_usage(argc, argv, ups_funcs.usage, name)) std::exit(0);
  }
  COM_DLL *ctx = comGetDllHandle();
  if (!ctx) ctx = comOpenDll();
  if (ctx) {
    if (envp) comSetenviron(ctx, envp);
    comSetarg(ctx, argc, argv);
  }
  server.id = osd_process_getId();
  const char *prog = argc > 0 && argv && argv[0] ? argv[0] : "";
  cur = new (std::nothrow) kozucur;
  if (!cur) {
    showf("%s: Memory allocation error when loading", prog, 0);
    ups_terminate(0);
    ups_exit(2);
  }
  cur->prog = prog;
  cur->pargc = argc;
  cur->pargv = argv;
  cur->sig = osd_signal_register(onSignal, 0, 0);
  ups_dropclients();
  if (com_genv("UPS_PORT")) {
    kozu_start();
    watchAmbassador();
  }
  if (ups_funcs.init) ups_funcs.init(argc, argv);
  kozu_reqh();
}

int ups_terminate(int32_t) {
  std::lock_guard<std::mutex> lk(cbMutex);
  server.term.store(1);
  if (!cur || !cur->cb || !inReceive) return 0;
  // The partner of the last request belongs to the main thread: the disable
  // works on a copy of the block without it.
  DIH_CB copy = *cur->cb;
  copy.dual_port = nullptr;
  return dih_func(DIH_DISABLE, &copy, nullptr);
}

void ups_exit(int status) {
  for (UPS_CLNT &c : clients) {
    if (!(c.flags & UPS_CL_OPEN)) continue;
    client.uid = c.uid;
    client.gid = c.gid;
    client.pid = c.pid;
    copyText(client.ndname, c.node, sizeof client.ndname);
    copyText(client.username, c.user, sizeof client.username);
    copyText(client.groupname, c.group, sizeof client.groupname);
    copyText(client.domainname, c.domain, sizeof client.domainname);
    copyText(client.tty, c.tty, sizeof client.tty);
    copyText(client.cwd, c.cwd, sizeof client.cwd);
    c.flags = static_cast<uint16_t>(c.flags & ~UPS_CL_OPEN);
    if (ups_funcs.close) ups_funcs.close(&c);
  }
  client = client_globals{};
  if (ups_funcs.kill) ups_funcs.kill();
  if (cur) {
    std::lock_guard<std::mutex> lk(cbMutex);
    if (cur->cb) {
      kozu_ubclose();
      // After a stop the partner may lie in the freed instance table.
      cur->cb->dual_port = nullptr;
      dih_func(DIH_DISABLE, cur->cb, nullptr);
      dih_cbcbid(cur->cb);
      dih_cbfree(cur->cb);
      cur->cb = nullptr;
    }
  }
  if (const char *tam = com_genv("TAM_PID"); tam && *tam) osd_signal(std::atoi(tam), server.id);
  wlogf("  Informing TAM about UPS termination [%d]", server.id);
  wlogf("  Exiting [%d]", server.id);
  if (cur) {
    if (cur->sig) osd_signal_unregister(cur->sig);
    kozu_tidy();
    delete cur;
    cur = nullptr;
  }
  ups_dropclients();
  comCloseDll();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // extern "C"
