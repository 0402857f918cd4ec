// Client call library: lets a program that is not the runtime call a
// function of a server by name, with text parameters, and read the fields of
// the reply. A small static library over the server client (veq/upi.h),
// which owns the request record, finds the server through the ambassador
// and exchanges one request over the server's pipe.
//
// Process-wide state, created on first use: one request record, a result
// buffer holding a copy of the last reply, a read view reused by the
// lookups, and the error number upx_errno. One thread at a time, one request
// at a time.
//
// Request parameters, in the constructor 0xD401 of the request record's
// message level:
//   "p0"           0xCF00  the server name as the caller gave it (in full)
//   "pN" plain     0xCF00  a NUL-terminated text
//   "pN" field     0xDC00  named constructor "pN" of named texts (0xCF00),
//                          one per field put
//   "pN" buffer    0xDC00  named constructor "pN" holding the items of a
//                          TLV buffer whose first item has type 0xB456
// Result buffer names select a constructor of the last reply:
//   "retd" -> 0xD403, "stat" -> 0xD402, any other name N -> the named
//   constructor 0xDC00 N inside 0xD404.
//
// Results: operations returning int give 0, or -4 with the reason in
// upx_errno: 90 bad or missing argument, 51 no memory or a failed write (also
// an empty field list), 95 the result constructor is missing, -4 the set-up
// failed, any other value the server client's code (97 no client state, 44
// cannot connect, 70 the server has ended). upx_call and upx_exch return the
// server's return code sr: the server function's own result, or the client's
// -1 (cannot be loaded), -2 (no connection), -3 (server does not run), -4
// (client error, reason in upx_errno), -5 (the server's pipe has closed).
//
// After upx_end every operation that would need the state sets it up anew;
// upx_close, upx_clr and upx_end before the set-up (or after upx_end) touch
// nothing: upx_clr and upx_end return 0, upx_close returns -4 with 97.
#pragma once

#include <cstdint>

struct UPI_PB;

extern "C" {

int upx_call(const char *server, ...);
int upx_exch(const char *server);
int upx_pstr(int index, const char *text);
int upx_pfld(int index, const char *field, const char *value);
char *upx_gfld(const char *resultBuffer, const char *field);
int upx_glst(const char *resultBuffer, char ***list);
int upx_clr(void);
int upx_close(const char *server);
// Sends a disconnect to the server (a non-empty name, of which at most 14
// characters are kept, becomes the server to address; an empty one keeps
// the last) and closes the pipe to it; the connection record stays. The
// result of the disconnect: 0, also when no connection was open; 'F' when
// the server has gone; -4 with 97 before the set-up.
int upx_disc(const char *server);
int upx_preload(const char *server);
int upx_end(void);
int upx_get_errno(void);
// What a failed call's return code sr (-1 to -5) and reason (upx_errno)
// mean, as a text for a report; sr 0 describes the reason alone.
const char *upx_errtext(int sr, int reason);
int upx_init(void);
char **upx_open(void);
void upx_gopt(UPI_PB *pb);

// Writes parameter "p<index>" of the record's request: plain (field null) or
// field form; type 0xDC00 without a field takes a TLV buffer whose first item
// has type 0xB456 (buffer form). length 0: a text with its NUL. 0, 51 a
// failed write, 90 a bad argument.
int upi_papar(UPI_PB *pb, const char *field, const void *value, uint16_t type, uint16_t length, int index);
// Empties result and copies every item of the record's reply into it; 0.
int upi_cpretb(UPI_PB *pb, struct TLV_ADM *result);

// Suspends the calling thread for the given number of seconds; 0, or the
// system's error number when the wait was cut short.
int veq_schedule(int seconds);

}  // extern "C"
