// DDE client of the runtime's dialogues: conversations with other programs
// that act as DDE servers, opened by application and topic and named by a
// channel name ("DDE_" and the client window in hexadecimal) afterwards.
//
// Each initiate makes an object window on the calling (user-interface)
// thread; every wait for a partner dispatches that thread's messages. An
// acknowledgement, a request's answer and the waits of initiate and exit
// time out after 3,000 ms. Text that arrives is written into dialogue
// fields by a one-line VEQ-Basic assignment; structure data (format: the
// atom of "VEQ_DATASTRUCT") fills a declared structure's fields.
//
// Results: 0 done, 2 no conversation of that channel name, 4 bad argument
// (a required text NULL or empty, an item without advise link, an advise
// of the other format, a target too long for the assignment line), -2 the
// message cannot be posted or no answer came, -4 no memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/pm.h"
#include "veq/tlv.h"

namespace veq::kernel {
class clock;
}

extern "C" {

// Declaration lookup of the VEQ-Basic interpreter for structure data: the
// declared structure of a name, or null.
typedef void *(*DDC_LOOKUP)(const char *name);

// Opens a conversation; writes its channel name (at most 49 characters and
// the NUL) into channel. A conversation on the same application and topic
// is ended first. When several servers answer, the first is kept and the
// others are ended.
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

// The client windows' procedure.
PM_MR VEQ_DDC_WNDPROC(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

}  // extern "C"

// The clock of the client's time-outs (the system clock unless a test sets
// one); null restores the system clock.
void ddc_setClock(veq::kernel::clock *c);
