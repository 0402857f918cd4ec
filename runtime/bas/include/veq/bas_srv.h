// VEQ-Basic statements that leave the runtime: server calls (call ups and
// tups), server and capability management (ups_op), DDE conversations
// (dde_op), and the copy of a server reply's buffers.
#pragma once

#include <cstdint>

#include "veq/bas_ip.h"
#include "veq/tlv.h"

extern "C" {

// call ups (test 0) and call tups (test 1): the server name and the
// parameters up to the end of the statement. Publishes "!retc" and
// "!extretc" ("!tretc" in test mode) and, outside test mode, "!basrc" (the
// absolute value of a negative return code, else 0); failures raise an
// exception (12).
int bas_ups(BAS_STATE *state, int test);
// Every named item of reply names a runtime buffer (found, or opened with
// 1,024 bytes): an item of type 0xDC10 is loaded as a whole buffer; a
// constructor goes to a field buffer (type bit 8) through the field-write
// hook (slot 1), into any other buffer over its items of the same names.
// 0, or 51 when a buffer cannot be made.
int upd_buffers(BAS_STATE *state, TLV_ADM *reply);
// ups_op (op 15).
int bas_upsop(BAS_STATE *state, const uint8_t *stmt, int opcode);
// dde_op (op 38).
int bas_ddeop(BAS_STATE *state, const uint8_t *stmt, int opcode);
// Frees the server client's request record (bas_kill).
void bas_ups_kill(void);
// The server client's request record (a UPI_PB), made on first use; null
// when it cannot be made.
void *bas_ups_block(void);
// Tests: 1 makes the request record impossible to make.
void bas_ups_testNoBlock(int on);

}  // extern "C"
