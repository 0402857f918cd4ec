// DDE server of the runtime: the procedures the runtime registers with it.
//
// Least form until the DDE server is built: dds_proc keeps the three
// procedures; there are no topics or conversations, so none of them is ever
// called, and dds_structNew and dds_structDel do nothing.
#pragma once

extern "C" {

// Execute procedure (application, topic, command text).
typedef int (*DDS_EXECPROC)(const char *application, const char *topic, const char *command);
// Structure builder (retrieve record, item name): returns the record.
typedef void *(*DDS_NEWPROC)(void *record, const char *item);
// Structure release (retrieve record).
typedef void (*DDS_DELPROC)(void *record);

// Stores the three procedures (null clears one): 0.
int dds_proc(DDS_EXECPROC exec, DDS_NEWPROC structNew, DDS_DELPROC structDel);
// The stored procedures.
DDS_EXECPROC dds_execProc(void);
// The runtime's structure builder and release: return the record unchanged
// and do nothing.
void *dds_structNew(void *record, const char *item);
void dds_structDel(void *record);
// Ends all conversations and frees the server state: nothing to do yet.
void dds_exit(void);

}  // extern "C"
