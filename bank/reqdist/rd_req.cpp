// Requests between applications: PETICION_crear, PETICION_consultar,
// PETICION_modificar, PETICION_borrar.
#include <unistd.h>

#include <cstring>

#include "rd_int.h"

using namespace reqdist;

extern "C" {

VEQ_API int32_t PETICION_crear(const char *name, uint32_t client, const char *server,
                               const char *data, char * /*buffer*/, uint32_t *request) {
  if (request) *request = 0;
  if (!name || !*name || !server || !*server) return RD_BADARG;
  return with_state(true, [&](rd_state &s, std::vector<post> &posts) -> int32_t {
    app_slot *c = find_app(s, client);
    if (!c) return RD_UNKNOWN;
    char key[rd_text_size];
    put_text(key, server);
    app_slot *srv = app_named(s, key);
    for (const req_slot &r : s.reqs) {
      if (r.handle == 0) continue;
      if (r.client == client && r.state != attended) return RD_UNATTENDED;
    }
    if (srv)
      for (const req_slot &r : s.reqs)
        if (r.handle != 0 && r.server == srv->handle && r.state == pending) return RD_BUSY;
    for (req_slot &r : s.reqs) {
      if (r.handle != 0) continue;
      r.handle = new_handle(s);
      r.client = client;
      r.server = srv ? srv->handle : 0;
      r.state = pending;
      std::memcpy(r.server_name, key, sizeof r.server_name);
      put_text(r.name, name);
      put_text(r.data, data);
      r.answer[0] = '\0';
      if (request) *request = r.handle;
      if (srv) add_post(posts, srv->note[0], r.handle);
      return RD_OK;
    }
    return RD_FULL;
  });
}

VEQ_API int32_t PETICION_consultar(uint32_t request, char *name, uint32_t *client,
                                   uint32_t *server, uint32_t *unused1, uint32_t *unused2,
                                   char *data, char *buffer) {
  if (unused1) *unused1 = 0;
  if (unused2) *unused2 = 0;
  return with_state(false, [&](rd_state &s, std::vector<post> &) -> int32_t {
    req_slot *r = find_req(s, request);
    if (!r) return RD_UNKNOWN;
    if (name) put_text(name, r->name);
    if (client) *client = r->client;
    if (server) *server = r->server;
    if (data) put_text(data, r->data);
    if (buffer) put_text(buffer, r->answer);
    // Read by its server's process: the server has taken it.
    if (r->state == pending)
      if (const app_slot *a = find_app(s, r->server); a && a->pid == static_cast<int32_t>(getpid()))
        r->state = taken;
    return RD_OK;
  });
}

VEQ_API int32_t PETICION_modificar(uint32_t request, int32_t /*mode*/, const char *answer) {
  if (request == 0) return RD_OK;  // no request to answer
  return with_state(false, [&](rd_state &s, std::vector<post> &posts) -> int32_t {
    req_slot *r = find_req(s, request);
    if (!r) return RD_UNKNOWN;
    put_text(r->answer, answer);
    r->state = attended;
    if (const app_slot *c = find_app(s, r->client)) add_post(posts, c->note[1], r->handle);
    return RD_OK;
  });
}

VEQ_API int32_t PETICION_borrar(uint32_t request) {
  return with_state(false, [&](rd_state &s, std::vector<post> &) -> int32_t {
    req_slot *r = find_req(s, request);
    if (!r) return RD_UNKNOWN;
    *r = req_slot{};
    return RD_OK;
  });
}

}  // extern "C"
