// Failure reports of the data interchange handler, appended to the file
// that VEQ_DIHLOG names.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "veq/dih.h"

namespace {

unsigned long ptr(const void *p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

extern "C" {

void dih_dump(DIH_CB *cb, const char *text, int code) {
  const char *path = std::getenv("VEQ_DIHLOG");
  if (!path || !*path) return;
  std::FILE *f = std::fopen(path, "a");
  if (!f) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char clock[16], date[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
  std::strftime(date, sizeof date, "%m/%d/%y", &tm);
  std::fprintf(f, "================= pid=%d %s %s rc=%d =================\n\n", static_cast<int>(getpid()), clock,
               date, code);
  std::fprintf(f, "%s\n\n", program_invocation_name);
  if (text) std::fprintf(f, "%s\n\n", text);
  std::fprintf(f, "------------ DIH_CB structure ------------\n");
  if (cb) {
    std::fprintf(f, "bid=0x%lx\n", ptr(cb->bid));
    std::fprintf(f, "btype=%d\n", cb->btype);
    std::fprintf(f, "port_name=%s\n", cb->port_name ? cb->port_name : "");
    std::fprintf(f, "dual_port=0x%lx\n", ptr(cb->dual_port));
    std::fprintf(f, "srv_port=0x%lx\n", static_cast<unsigned long>(cb->srv_port));
    std::fprintf(f, "u_indic=%d\n", cb->u_indic);
    std::fprintf(f, "i_indic=%d\n", cb->i_indic);
    std::fprintf(f, "minbufl=%d\n", static_cast<int>(cb->minbufl));
    std::fprintf(f, "u_port_id=%d\n", cb->u_port_id);
    std::fprintf(f, "server=%d\n", cb->server);
    std::fprintf(f, "mult_inst=%d\n", cb->mult_inst);
    std::fprintf(f, "conn_timeout=%d\n", cb->conn_timeout);
    std::fprintf(f, "conn_retries=%d\n", cb->conn_retries);
    std::fprintf(f, "exch_timeout=%d\n", cb->exch_timeout);
    std::fprintf(f, "exch_retries=%d\n", cb->exch_retries);
  } else {
    std::fprintf(f, "No current dih control block\n");
  }
  std::fprintf(f, "===============================================\n\n");
  std::fclose(f);
}

}  // extern "C"
