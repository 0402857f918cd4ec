// The administration entry points, exported by name and by ordinal: the
// check (23), the listing of active objects (37) and the deletion of one
// object by its handle (6).
#include "rd_int.h"
#include "veq/kernel/module.h"

using namespace reqdist;

namespace {

const char *state_text(int32_t st) {
  switch (st) {
    case pending: return "pendiente";
    case taken: return "tomada";
    case attended: return "atendida";
  }
  return "?";
}

}  // namespace

extern "C" {

VEQ_API int32_t rd_check(int32_t, int32_t) {
  return with_state(false, [](rd_state &, std::vector<post> &) -> int32_t { return RD_OK; });
}

VEQ_API int32_t rd_list(std::FILE *out) {
  if (!out) return RD_BADARG;
  return with_state(true, [&](rd_state &s, std::vector<post> &) -> int32_t {
    int n = 0;
    for (const app_slot &a : s.apps)
      if (a.handle != 0) {
        std::fprintf(out, "Aplicación %u: '%s' pid %d\n", a.handle, a.name, a.pid);
        ++n;
      }
    for (const req_slot &r : s.reqs)
      if (r.handle != 0) {
        std::fprintf(out, "Petición %u: '%s' de %u para '%s' (%u) %s\n", r.handle, r.name, r.client,
                     r.server_name, r.server, state_text(r.state));
        ++n;
      }
    if (n == 0) std::fprintf(out, "No hay objetos activos.\n");
    std::fflush(out);
    return RD_OK;
  });
}

VEQ_API int32_t rd_delete(uint32_t handle) {
  return with_state(false, [&](rd_state &s, std::vector<post> &) -> int32_t {
    if (app_slot *a = find_app(s, handle)) {
      drop_app(s, *a);
      return RD_OK;
    }
    if (req_slot *r = find_req(s, handle)) {
      *r = req_slot{};
      return RD_OK;
    }
    return RD_UNKNOWN;
  });
}

VEQ_API extern const veq_ordinal veq_ordinals[];
const veq_ordinal veq_ordinals[] = {{rd_ord_delete, reinterpret_cast<void *>(&rd_delete)},
                                    {rd_ord_check, reinterpret_cast<void *>(&rd_check)},
                                    {rd_ord_list, reinterpret_cast<void *>(&rd_list)},
                                    {0, nullptr}};

}  // extern "C"
