// Set-up, options and end of the client call library: the process-wide
// state, upx_open, upx_init, upx_gopt, upx_clr, upx_close, upx_preload,
// upx_disc, upx_end and upx_get_errno.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "upx_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_misc.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"

namespace {

// The environment handed to the common-library context: a copy of the
// process environment taken when the context is set up. The context keeps
// the vector as given, so it must outlive the context (a later setenv may
// move or free the process's own vector); it is taken anew only for a new
// context, which no earlier copy was handed to.
char **environmentCopy() {
  static std::vector<std::string> texts;
  static std::vector<char *> vec;
  texts.clear();
  vec.clear();
  for (char **e = environ; e && *e; ++e) texts.emplace_back(*e);
  for (std::string &t : texts) vec.push_back(t.data());
  vec.push_back(nullptr);
  return vec.data();
}

void copyServerName(UPI_PB *pb, const char *server) {
  std::strncpy(pb->sn, server, sizeof pb->sn - 1);
  pb->sn[sizeof pb->sn - 1] = '\0';
}

}  // namespace

namespace upx {

State &state() {
  static State s;
  return s;
}

void copyName(UPI_PB *pb, const char *server) { copyServerName(pb, server); }

}  // namespace upx

extern "C" {

char **upx_open(void) {
  COM_DLL *ctx = comOpenDll();
  if (!ctx) return nullptr;
  if (!ctx->environ) comSetenviron(ctx, environmentCopy());
  return ctx->environ;
}

int upx_init(void) {
  upx::State &s = upx::state();
  if (!upx_open()) {
    s.err = 51;
    return -4;
  }
  if (!s.pb) {
    com_i_argx();
    if (upi_pball(&s.pb) != 0 || !s.pb) {
      s.pb = nullptr;
      s.err = 51;
      return -4;
    }
    // A missing ambassador shows at the first exchange (97).
    (void)upi_init(s.pb);
  }
  if (!s.view) s.view = tlv_open(s.viewMem, sizeof s.viewMem, 0, nullptr, 0, nullptr);
  if (!s.subView) s.subView = tlv_open(s.subViewMem, sizeof s.subViewMem, 0, nullptr, 0, nullptr);
  if (!s.result) s.result = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  if (!s.view || !s.subView || !s.result) {
    s.err = 51;
    return -4;
  }
  return 0;
}

void upx_gopt(UPI_PB *pb) {
  if (!pb) return;
  pb->debug = 0;
  pb->lg = 0;
  if (const char *opt = com_genv("UPX_OPT")) {
    if (std::strchr(opt, 'd')) pb->debug = 1;
    if (std::strchr(opt, 'l')) pb->lg = 1;
  }
}

int upx_clr(void) {
  upx::State &s = upx::state();
  if (s.pb) upi_pbclr(s.pb);
  return 0;
}

int upx_close(const char *server) {
  upx::State &s = upx::state();
  if (!server || !*server) {
    s.err = 90;
    return -4;
  }
  if (!s.pb) {  // never set up, or ended: no connection to end
    s.err = 97;
    return -4;
  }
  copyServerName(s.pb, server);
  s.err = upi_close(s.pb);
  if (s.err == 0 || s.err == 70) {
    upx_clr();
    return s.err == 0 ? 0 : -5;
  }
  return -4;
}

int upx_disc(const char *server) {
  upx::State &s = upx::state();
  if (!s.pb) {  // never set up, or ended: nothing to address
    s.err = 97;
    return -4;
  }
  if (server && *server) copyServerName(s.pb, server);
  return upi_disc(s.pb);
}

int upx_preload(const char *server) {
  upx::State &s = upx::state();
  if (upx_init() != 0) {
    s.err = -4;
    return -4;
  }
  if (!server || !*server) {
    s.err = 90;
    return -4;
  }
  copyServerName(s.pb, server);
  upx_gopt(s.pb);  // a server run for debugging is not preloaded
  if (int rc = upi_preld(s.pb)) {
    s.err = rc;
    return -4;
  }
  return 0;
}

int upx_end(void) {
  upx::State &s = upx::state();
  if (!s.pb && !s.result && !s.view && !s.subView) return 0;  // nothing set up
  for (TLV_ADM **h : {&s.subView, &s.view, &s.result}) {
    if (*h) tlv_close(*h);
    *h = nullptr;
  }
  int result = 0;
  if (s.pb) {
    // The record is freed even when ending the connections failed, so that
    // nothing is left behind; the first failure is reported.
    if (int rc = upi_kill(s.pb)) {
      s.err = rc;
      result = -4;
    }
    if (int rc = upi_pbfree(s.pb); rc && result == 0) {
      s.err = rc;
      result = -4;
    }
    s.pb = nullptr;
  }
  // A server keeps its context: the server runtime still uses it.
  if (!com_genv("UPS_PORT")) comCloseDll();
  return result;
}

int upx_get_errno(void) { return upx::state().err; }

const char *upx_errtext(int sr, int reason) {
  switch (sr) {
    case -1: return "the server cannot be loaded (not in the ambassador's capability files, or it did not start)";
    case -2: return "no connection: the ambassador (veqtam) or the server does not answer";
    case -3: return "the server does not run";
    case -5: return "the server's pipe has closed";
    default: break;
  }
  switch (reason) {
    case -4: return "the client call library cannot be set up";
    case 44: return "the ambassador (veqtam) cannot be reached";
    case 49: return "the server cannot be loaded (not in the ambassador's capability files, or it did not start)";
    case 51: return "no memory";
    case 70: return "the server has ended";
    case 90: return "a bad or missing argument";
    case 95: return "the reply has no result buffer";
    case 97: return "the client is not set up";
    default: return "client error";
  }
}

}  // extern "C"
