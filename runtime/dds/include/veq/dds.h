// DDE server of the runtime: buffers published as DDE topics of an
// application name, served to other programs through an invisible server
// window on the runtime's user-interface thread.
//
// A topic is "<application>_<buffer>"; its items are the named items of a
// buffer of that name (text items, and binary items in the structure
// format, the atom of "VEQ_DATASTRUCT"). Clients request and poke items,
// advise links are served when a client pokes, execute commands go to the
// registered execute procedure, and the System topic lists the topics and
// formats. Names: application and topic at most 40 characters (longer
// initiates get no answer), items at most 50 (longer ones are refused).
#pragma once

#include <cstdint>

#include "veq/pm.h"
#include "veq/tlv.h"

namespace veq::kernel {
class clock;
}

extern "C" {

// Execute procedure (application, topic, command text).
typedef int (*DDS_EXECPROC)(const char *application, const char *topic, const char *command);
// Structure builder (retrieve record, item name): returns the record.
typedef void *(*DDS_NEWPROC)(void *record, const char *item);
// Structure release (retrieve record).
typedef void (*DDS_DELPROC)(void *record);

// What the structure builder hands back for an item.
struct DDS_RETRIEVE {
  int32_t status;  // 0 usable, 1 failed
  void *call;      // the structure call object (the builder's)
  uint32_t size;   // bytes at data
  void *data;
};

// Stores the three procedures (null clears one): 0.
int dds_proc(DDS_EXECPROC exec, DDS_NEWPROC structNew, DDS_DELPROC structDel);
// The stored execute procedure.
DDS_EXECPROC dds_execProc(void);

// Declares or undeclares the topics of a declaration message (a buffer
// holding constructor 0xD408 > named 0xDC06 (application) > text items
// "dn" and "sc" and one named 0xDC07 per topic with the buffer's items).
// 0, or '_' (server cannot start, message incomplete, buffer cannot be
// made), 'Z' ("dn" or "sc" missing), '3' (no memory for a topic record).
int dds_topic(TLV_ADM *message);
// Ends all conversations (waiting up to 3,000 ms for the clients'
// terminates) and frees the server state.
void dds_exit(void);

// The runtime's structure builder: a structure declared under the item's
// name, filled from the fields of "sect" (or "dial") and "dial"; the
// record's status is 1 when there is none. dds_structDel frees its call.
void *dds_structNew(void *record, const char *item);
void dds_structDel(void *record);

// The server window's procedure.
PM_MR VEQ_DDS_WNDPROC(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

// The server's client window (0 before the first declaration) and the
// structure format (0 before start); for tests and tools.
PM_HWND dds_window(void);
uint16_t dds_structFormat(void);

}  // extern "C"

// The clock of the exit wait (the system clock unless a test sets one);
// null restores the system clock.
void dds_setClock(veq::kernel::clock *c);
