// Start and stop of the ambassador: its state, opening its pipe, and the
// one-time stop (tam_terminate) and end (tam_exit).
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tam_int.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_tbid.h"
#include "veq/dnp.h"
#include "veq/kernel/pipe.h"
#include "veq/osd.h"

TAM_CUR tam_cur;

namespace {
std::string g_port;  // the pipe name when TAM_PORT is not set
bool g_exiting = false;

// Whether a live server answers on the ambassador's pipe: then the enable
// failed because another ambassador of this user holds it.
bool portServed(const char *port) {
  namespace kn = veq::kernel;
  char name[DNP_NAMELEN];
  if (dnp_pipename(port, name, 1) != 0) return false;
  kn::pipe_end probe;
  const kn::err e = kn::pipe_open(name, probe, kn::nanos(0));
  return e == kn::err::ok || e == kn::err::busy;
}
}  // namespace

int tam_init() {
  static TAI_PB pb;
  tam_cur.pb = &pb;
  const char *rec = std::getenv("VEQ_RECOVERY");
  tam_cur.recovery = !(rec && (rec[0] == 'n' || rec[0] == 'N'));
  // The node name: VEQ_NODENAME when set, so that several ambassadors of
  // one host (each with its own run directory and pipe gateway) are
  // several nodes; else the workstation's node name.
  const std::string ws = std::string(com_gndnam()).substr(0, 30);
  const char *own = std::getenv("VEQ_NODENAME");
  tam_cur.node = own && *own ? std::string(own).substr(0, 30) : ws;
  if (strcasecmp(tam_cur.node.c_str(), ws.c_str()) != 0) tam_cur.wsnode = ws;
  tam_cur.domain = com_gdmnam();
  if (tam_cur.domain.size() > 30) tam_cur.domain.resize(30);
  if (dih_cbinit(&tam_cur.cb, "TAM_PORT", 512) != 0) return 17;
  if (!tam_cur.cb->port_name || !*tam_cur.cb->port_name) {
    g_port = TAI_DEFPORT;
    tam_cur.cb->port_name = g_port.data();
  }
  if (dih_cbobid(tam_cur.cb, 0xD402, 512) != 0) return 17;
  const int rc = dih_func(DIH_ENABLE, tam_cur.cb, nullptr);
  if (rc != 0) {
    std::string dir;
    if (portServed(tam_cur.cb->port_name) && veq::kernel::rundir(dir) == veq::kernel::err::ok) {
      const std::string text = "An ambassador is already running for this user (run directory " + dir + ")";
      tam_terminate(text.c_str(), rc);
    } else {
      tam_terminate("Enabling of communication port failed", rc);
    }
    return rc;
  }
  tam_isnd();
  tam_recovery();
  return 0;
}

void tam_localnd(TAI_PB *pb) {
  if (!tam_cur.wsnode.empty() && strcasecmp(pb->nd, tam_cur.wsnode.c_str()) == 0)
    tai_cpy(pb->nd, tam_cur.node.c_str(), sizeof pb->nd);
}

void tam_terminate(const char *text, int code) {
  if (tam_cur.term) return;
  tam_cur.term = true;
  tam_cur.exitcode = code;
  if (text && *text) {
    char line[300];
    std::snprintf(line, sizeof line, "VEQTAM: %s [%d]", text, code);
    tam_omsg(line);
  }
}

void tam_exit(int code) {
  if (!g_exiting) {
    g_exiting = true;
    if (tam_cur.cb && tam_cur.cb->server) dih_func(DIH_DISABLE, tam_cur.cb, nullptr);
    tam_sup_end();
    tam_cur.cap.clear();
    tam_cur.ncap.clear();
    tam_seen();
    tam_tidy();
    tam_os2End();
    if (tam_cur.cb) {
      dih_cbcbid(tam_cur.cb);
      dih_cbfree(tam_cur.cb);
      tam_cur.cb = nullptr;
    }
  }
  std::fflush(stdout);
  std::_Exit(code);
}

void tam_merr() {
  tam_terminate("Memory allocation error", 14);
  tam_exit(14);
}
