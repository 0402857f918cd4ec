// DDE client of the runtime's dialogues: conversations with other programs
// that act as DDE servers, opened by application and topic and named by a
// channel name afterwards.
//
// Least form: no partner program can be reached on this platform yet, so
// the arguments are checked and an initiate answers as when no partner
// answers (-2); every other operation names a channel that cannot exist (2).
// Each call is recorded (ddc_calls) so that tests see what reached the
// client.
//
// Results: 0 done, 2 no conversation of that channel name, 4 bad argument
// (a required text NULL or empty), -2 no partner answered, -4 no memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/tlv.h"

extern "C" {

// Declaration lookup of the VEQ-Basic interpreter for structure data: the
// declared structure of a name, or null.
typedef void *(*DDC_LOOKUP)(const char *name);

// Opens a conversation; writes its channel name (at most 49 characters and
// the NUL) into channel.
int ddc_initiate(const char *application, const char *topic, char *channel);
int ddc_request(const char *channel, const char *item, const char *target);
int ddc_request_struct(const char *channel, const char *item, DDC_LOOKUP lookup, const char *structName,
                       const char *bufName, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial);
int ddc_poke(const char *channel, const char *item, const char *text);
int ddc_poke_struct(const char *channel, const char *item, const void *memory, size_t size);
int ddc_execute(const char *channel, const char *command);
// target or subroutine may be null, not both.
int ddc_advise(const char *channel, const char *item, const char *target, const char *subroutine);
int ddc_advise_struct(const char *channel, const char *item, DDC_LOOKUP lookup, const char *structName,
                      const char *bufName, const char *subroutine);
int ddc_unadvise(const char *channel, const char *item);
int ddc_trm(const char *channel);
// Ends every conversation at shut-down.
void ddc_exit(void);

// The record of the calls: one line per call, "operation arg|arg|...",
// a structure poke's memory as hexadecimal bytes; ddc_calls_clear empties
// it. The text stays valid until the next call of the client.
const char *ddc_calls(void);
void ddc_calls_clear(void);

}  // extern "C"
