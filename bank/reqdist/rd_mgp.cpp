// General priority messages: MGP_crear puts one in for every application
// registered now, MGP_consultar gives the calling process's first
// application the oldest it has not had.
#include <unistd.h>

#include "rd_int.h"

using namespace reqdist;

extern "C" {

VEQ_API int32_t MGP_crear(const char *text) {
  if (!text) return RD_BADARG;
  return with_state(true, [&](rd_state &s, std::vector<post> &posts) -> int32_t {
    const uint32_t number = ++s.next_mgp;
    mgp_slot &m = s.mgps[number % max_mgps];
    m.number = number;
    put_text(m.text, text);
    for (const app_slot &a : s.apps)
      if (a.handle != 0) add_post(posts, a.note[2], 0);
    return RD_OK;
  });
}

VEQ_API int32_t MGP_consultar(char *text) {
  if (text) text[0] = '\0';
  return with_state(false, [&](rd_state &s, std::vector<post> &) -> int32_t {
    app_slot *me = nullptr;
    for (app_slot &a : s.apps)
      if (a.handle != 0 && a.pid == static_cast<int32_t>(getpid()) && (!me || a.handle < me->handle)) me = &a;
    if (!me) return RD_NOMESSAGE;
    const mgp_slot *next = nullptr;
    for (const mgp_slot &m : s.mgps)
      if (m.number > me->mgp_seen && (!next || m.number < next->number)) next = &m;
    if (!next) return RD_NOMESSAGE;
    me->mgp_seen = next->number;
    if (text) put_text(text, next->text);
    return RD_OK;
  });
}

}  // extern "C"
