// Registrations of applications: APLICACION_crear, APLICACION_consultar,
// APLICACION_borrar.
#include <unistd.h>

#include <cstring>

#include "rd_int.h"
#include "veq/kernel/process.h"

using namespace reqdist;

namespace {

// The request an application should serve next: the oldest not yet answered
// that is addressed to it or waits for its name, a pending one before one
// already taken. A waiting one is given to the application here.
req_slot *next_for(rd_state &s, app_slot &a) {
  req_slot *best = nullptr;
  for (req_slot &r : s.reqs) {
    if (r.handle == 0 || r.state == attended) continue;
    const bool mine = r.server == a.handle || (r.server == 0 && std::strcmp(r.server_name, a.name) == 0);
    if (!mine) continue;
    if (!best || (r.state == pending && best->state != pending) ||
        (r.state == best->state && r.handle < best->handle))
      best = &r;
  }
  if (best) best->server = a.handle;
  return best;
}

}  // namespace

extern "C" {

VEQ_API int32_t APLICACION_crear(const char *name, uint32_t hwnd1, uint32_t msg1, uint32_t par1,
                                 uint32_t hwnd2, uint32_t msg2, uint32_t par2, uint32_t hwnd3,
                                 uint32_t msg3, uint32_t par3, int32_t flag, uint32_t *app) {
  if (app) *app = 0;
  if (!name || !*name || !app) return RD_BADARG;
  veq::kernel::process_info self;
  veq::kernel::process_info_of(getpid(), self);
  return with_state(true, [&](rd_state &s, std::vector<post> &) -> int32_t {
    char key[rd_text_size];
    put_text(key, name);
    if (app_named(s, key)) return RD_NAMEINUSE;
    for (app_slot &a : s.apps) {
      if (a.handle != 0) continue;
      a.handle = new_handle(s);
      a.pid = static_cast<int32_t>(getpid());
      a.start = self.start_time;
      a.mgp_seen = s.next_mgp;
      a.flag = flag;
      a.note[0] = triple{hwnd1, msg1, par1};
      a.note[1] = triple{hwnd2, msg2, par2};
      a.note[2] = triple{hwnd3, msg3, par3};
      std::memcpy(a.name, key, sizeof a.name);
      *app = a.handle;
      return RD_OK;
    }
    return RD_FULL;
  });
}

VEQ_API int32_t APLICACION_consultar(uint32_t app, char *name, uint32_t *unused1,
                                     uint32_t *unattended, uint32_t *pending_req, uint32_t *unused2) {
  if (unused1) *unused1 = 0;
  if (unused2) *unused2 = 0;
  if (unattended) *unattended = 0;
  if (pending_req) *pending_req = 0;
  return with_state(true, [&](rd_state &s, std::vector<post> &) -> int32_t {
    app_slot *a = find_app(s, app);
    if (!a) return RD_UNKNOWN;
    if (name) put_text(name, a->name);
    for (const req_slot &r : s.reqs)
      if (r.handle != 0 && r.client == app && r.state != attended) {
        if (unattended) *unattended = r.handle;
        break;
      }
    if (req_slot *r = next_for(s, *a); r && pending_req) *pending_req = r->handle;
    return RD_OK;
  });
}

VEQ_API int32_t APLICACION_borrar(uint32_t app) {
  return with_state(false, [&](rd_state &s, std::vector<post> &) -> int32_t {
    app_slot *a = find_app(s, app);
    if (!a) return RD_UNKNOWN;
    drop_app(s, *a);
    return RD_OK;
  });
}

}  // extern "C"
