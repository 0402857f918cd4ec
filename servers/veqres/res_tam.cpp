// veqres: the administrative requests to the local ambassador, all through
// one sender: one request block and connection per request.
#include <cstdio>
#include <cstring>
#include <string>

#include "res_int.h"
#include "veq/bind_env.h"
#include "veq/kernel/base.h"
#include "veq/tai.h"

extern char **environ;

namespace {

// What a code of the ambassador client or of the ambassador means.
void veqError(int code) {
  const char *why = "the ambassador refused the request";
  switch (code) {
    case 0: why = "no server name: -load names the server to start"; break;
    case 49: why = "the server cannot be loaded (not in the capability files, or it did not start)"; break;
    case 51: why = "no memory, or the request cannot be built"; break;
    case 70: why = "the ambassador's pipe has closed"; break;
    case 90: why = "a bad argument: the server name is missing or too long"; break;
    case 95: why = "the ambassador's reply is incomplete"; break;
    case 97: why = "the ambassador client is not set up"; break;
    default: break;
  }
  res_veqerror(code, why);
}

int res_tam_send(uint16_t code, bool noBoxes, const char *server = nullptr) {
  TAI_PB *pb = nullptr;
  int rc = tai_pball(&pb);
  if (rc == 0) rc = tai_init();
  if (rc != 0) {
    veqError(rc);
    return rc;
  }
  tai_pbclr(pb);
  if (code == TAI_PRELD) {
    rc = tai_penv(pb, environ);
    if (rc == 0) rc = tai_pterm(pb);
    // An empty or overlong name is refused before anything is sent.
    if (rc == 0 && (!server || !*server || std::strlen(server) >= sizeof pb->sn)) rc = server && *server ? 90 : 0;
    if (rc != 0 || !server || !*server) {
      veqError(rc);
      tai_kill();
      tai_pbfree(pb);
      return rc ? rc : -1;
    }
    tai_cpy(pb->sn, server, sizeof pb->sn);
  }
  rc = tai_func(code, pb);
  tai_kill();
  tai_pbfree(pb);
  if (rc == 44) {
    if (!noBoxes) res_msgbox("Reset TAM", "TAM process is not running\n");
  } else if (rc != 0) {
    veqError(rc);
  }
  return rc;
}

}  // namespace

int res_tam_reload(bool noBoxes) { return res_tam_send(TAI_RELOAD, noBoxes); }
int res_tam_load(bool noBoxes, const char *server) { return res_tam_send(TAI_PRELD, noBoxes, server); }
int res_tam_advertise(bool noBoxes) { return res_tam_send(TAI_ADVERT, noBoxes); }
int res_tam_logon(bool noBoxes) { return res_tam_send(TAI_LOGON, noBoxes); }
int res_tam_logoff(bool noBoxes) { return res_tam_send(TAI_LOGOFF, noBoxes); }
int res_tam_mem(bool noBoxes) { return res_tam_send(TAI_MEMCHK, noBoxes); }
int res_tam_status(bool noBoxes) { return res_tam_send(TAI_STATUS, noBoxes); }
int res_tam_kill(bool noBoxes) { return res_tam_send(TAI_END, noBoxes); }

std::string res_statusDir(void) {
  // The ambassador keeps its status file in the private run directory.
  std::string dir;
  if (veq::kernel::rundir(dir) != veq::kernel::err::ok) dir = ".";
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}
