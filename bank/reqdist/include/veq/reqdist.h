// REQDIST (libreqdist.so): the workstation's request distributor.
//
// Applications register under a name with three notification triples
// (window, message, first parameter); they send named requests to other
// applications (servers) by name and answer the requests sent to them. The
// distributor tells a server of a new request by posting its first triple
// (second parameter: the request handle), the client of an answer by
// posting its second triple, and every application of a general priority
// message by posting its third triple. A triple with window 0 is not
// posted.
//
// The state lives in a shared segment of the user's run directory, so every
// process of the user that loads the library sees the same applications and
// requests while any of them has it loaded. Handles are 32-bit numbers
// handed out from 1 upwards and never reused while the segment lives.
// Applications of processes that have ended are swept away at the next
// registration, look-up or listing; their requests go with them.
//
// A request is pending until its server reads it (PETICION_consultar),
// taken until the server answers it (PETICION_modificar), then attended
// until its client deletes it (PETICION_borrar). A request for a name that
// nobody has registered waits; the first application of that name finds it
// through APLICACION_consultar. Texts are cut to 255 characters.
//
// Results: 0 success; RD_UNKNOWN a handle that names nothing; RD_BADARG a
// missing or empty argument; RD_NAMEINUSE the name is held by a live
// process; RD_UNATTENDED the client still has an unattended request;
// RD_NOMESSAGE no general message waiting; RD_BUSY the server has a request
// it has not taken; RD_FULL a table is full; RD_LOCK the shared state could
// not be reached.
#pragma once

#include <cstdint>
#include <cstdio>

#include "veq/api.h"

enum : int32_t {
  RD_OK = 0,
  RD_UNKNOWN = 1,
  RD_BADARG = 2,
  RD_NAMEINUSE = 3,
  RD_UNATTENDED = 5,
  RD_FULL = 8,
  RD_LOCK = 9,
  RD_NOMESSAGE = 13,
  RD_BUSY = 14,
};

// Size of every text buffer the callers pass (255 characters and the end).
inline constexpr int rd_text_size = 256;

// Notification messages the bridge registers (message, first parameters).
inline constexpr uint32_t rd_notify_msg = 4200;
inline constexpr uint32_t rd_notify_pending = 101;
inline constexpr uint32_t rd_notify_changed = 102;
inline constexpr uint32_t rd_notify_general = 103;

extern "C" {

VEQ_API int32_t APLICACION_crear(const char *name, uint32_t hwnd1, uint32_t msg1, uint32_t par1,
                                 uint32_t hwnd2, uint32_t msg2, uint32_t par2, uint32_t hwnd3,
                                 uint32_t msg3, uint32_t par3, int32_t flag, uint32_t *app);
VEQ_API int32_t APLICACION_consultar(uint32_t app, char *name, uint32_t *unused1,
                                     uint32_t *unattended, uint32_t *pending, uint32_t *unused2);
VEQ_API int32_t APLICACION_borrar(uint32_t app);
VEQ_API int32_t PETICION_crear(const char *name, uint32_t client, const char *server,
                               const char *data, char *buffer, uint32_t *request);
VEQ_API int32_t PETICION_consultar(uint32_t request, char *name, uint32_t *client,
                                   uint32_t *server, uint32_t *unused1, uint32_t *unused2,
                                   char *data, char *buffer);
VEQ_API int32_t PETICION_modificar(uint32_t request, int32_t mode, const char *answer);
VEQ_API int32_t PETICION_borrar(uint32_t request);
VEQ_API int32_t MGP_consultar(char *text);
// Puts in a general priority message for every application registered now.
VEQ_API int32_t MGP_crear(const char *text);

// The administration entry points, also reached by ordinal (23, 37, 6).
// rd_check: the library is usable (0). rd_list: one line per application
// and request to the stream. rd_delete: deletes the application or request
// of that handle (0, RD_UNKNOWN).
VEQ_API int32_t rd_check(int32_t a, int32_t b);
VEQ_API int32_t rd_list(std::FILE *out);
VEQ_API int32_t rd_delete(uint32_t handle);

}  // extern "C"

// Ordinals of the administration entry points.
inline constexpr uint32_t rd_ord_check = 23;
inline constexpr uint32_t rd_ord_list = 37;
inline constexpr uint32_t rd_ord_delete = 6;
