// Operator messages and the current pipe instance of a pipe server.
//
// com_opcom shows a text to the operator of a program without a user
// interface of its own (servers, the ambassador). Least form until the
// window core lands: the text is written to standard error as one line and
// the call returns at once; the interface stays.
//
// dih_curhndl, dis_curhndl, dnp_curhndl: the handle of the pipe instance on
// which the process's pipe server last read a message or found a break, 0
// when the process serves no pipe. dnp_peercred: the process, user and
// group ids of the process at the other end of a connected pipe, as the
// kernel reports them (SO_PEERCRED), never as the peer claims them.
#pragma once

#include <cstdint>

#include "veq/dnp.h"

extern "C" {

// The text shown, or null when nothing could be shown (no text).
const char *com_opcom(const char *text);

uint32_t dih_curhndl(void);
uint32_t dis_curhndl(void);
uint32_t dnp_curhndl(void);

// 0, or -41 when conn is not a connected pipe end (the outputs are then 0).
int dnp_peercred(DNP_CONN *conn, int32_t *pid, uint32_t *uid, uint32_t *gid);

}  // extern "C"
