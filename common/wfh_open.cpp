// Search lists and the open count of the work-file handler: wfhreset builds
// the default, private and full lists from VEQ_PATH, VEQ_SYSPATH and
// VEQ_PRIVATE (see veq/wfh.h); wfhopen and wfhclose nest.
#include <cstring>
#include <string>

#include "veq/osd.h"
#include "wfh_int.h"

namespace {

// Joins the non-empty pieces with ';' into context memory.
char *join(COM_DLL *ctx, std::initializer_list<const std::string *> parts) {
  std::string s;
  for (const std::string *p : parts) {
    if (p->empty()) continue;
    if (!s.empty()) s += ';';
    s += *p;
  }
  auto *out = static_cast<char *>(commem(ctx, s.size() + 1));
  if (out) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

std::string envOr(COM_DLL *ctx, const char *name, const char *deflt) {
  const char *v = comgenv(ctx, name);
  if (v && *v) return v;
  return deflt ? deflt : "";
}

}  // namespace

void wfhFreeLists(COM_DLL *ctx, WFH_STATE *st) {
  comfree(ctx, st->deflist);
  comfree(ctx, st->privlist);
  comfree(ctx, st->fulllist);
  st->deflist = st->privlist = st->fulllist = nullptr;
  st->npriv = 0;
}

extern "C" {

int wfhreset(COM_DLL *ctx) {
  WFH_STATE *st = wfhState(ctx);
  if (!st) return 51;
  wfhFreeLists(ctx, st);
  if (!osdobjbase(ctx, st->objbase, sizeof st->objbase)) st->objbase[0] = '\0';
  char sysbase[256];
  if (!osdsysbase(ctx, sysbase, sizeof sysbase)) sysbase[0] = '\0';
  std::string path = envOr(ctx, "VEQ_PATH", st->objbase);
  std::string sys = envOr(ctx, "VEQ_SYSPATH", sysbase);
  std::string priv = envOr(ctx, "VEQ_PRIVATE", nullptr);
  st->deflist = join(ctx, {&path, &sys});
  st->privlist = join(ctx, {&priv, &path});
  st->fulllist = join(ctx, {&priv, &path, &sys});
  if (!st->deflist || !st->privlist || !st->fulllist) {
    wfhFreeLists(ctx, st);
    return 51;
  }
  if (!priv.empty()) {
    st->npriv = 1;
    for (char c : priv) st->npriv += c == ';';
  }
  return 0;
}

int wfhopen(COM_DLL *ctx) {
  WFH_STATE *st = wfhState(ctx);
  if (!st) return 51;
  if (st->opens == 0) {
    if (wfhreset(ctx) != 0) return 51;
    if (cfhcbinit(ctx, &st->fcb) != 0) {
      st->fcb = nullptr;
      wfhFreeLists(ctx, st);
      return 51;
    }
  }
  ++st->opens;
  return 0;
}

int wfhclose(COM_DLL *ctx) {
  WFH_STATE *st = wfhState(ctx);
  if (!st || st->opens == 0) return 0;
  if (--st->opens == 0) {
    st->fcb->data = nullptr;  // the buffer belongs to a request
    st->fcb->owns = 0;
    cfh_cbfree(st->fcb);
    st->fcb = nullptr;
    wfhFreeLists(ctx, st);
  }
  return 0;
}

}  // extern "C"
