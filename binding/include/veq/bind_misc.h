// Binding library: the small functions every program needs beside the
// forwarders: option arguments, the workstation's names, the ident line,
// pauses, the current directory, empty operation-table slots and the short
// names of the dialogue-model vocabulary. Like the forwarders they are
// called between comOpenDll and comCloseDll.
#pragma once

#include "veq/api.h"
#include "veq/bind.h"

extern "C" {

// Index of the first program argument that begins with '-' and whose text
// after the '-' contains text; 0 when there is none.
int com_faopt(const char *text);

// The node, group, domain and user name: the system's answer when it is not
// empty, else the value of VEQ_NODENAME, VEQ_GROUPNAME, VEQ_DOMAINAME or
// VEQ_USERNAME when that is not empty, else "_VeqLocalNode_", "_VeqGroup_",
// "_VeqDomain_" or "_VeqUser_".
const char *com_gndnam(void);
const char *com_ggrpnam(void);
const char *com_gdmnam(void);
const char *com_gusrnam(void);
// The terminal name: the first 30 characters of the node name, taken on the
// first call and kept for the process.
const char *com_ttynam(void);
// The current directory (at most 300 characters), read on the first call
// and kept for the process; null when it cannot be read.
const char *com_gcwd(void);

// Pauses; both return 0.
int com_msleep(int milliseconds);
int com_sleep(int seconds);

// Empty slots of operation tables: 0. Not implemented: 99.
int com_nullf(void);
int comNullf(void);
int com_nimpl(void);
short comNimpl(void);
// Hooks for argument processing and scheduling: they do nothing.
void com_i_argx(void);
void com_Schedule(void);

// The ident record of the build, item by item: 1 and 2 product, 3 platform,
// 4 release, 5 turnover, 6 date, 7 time, 8 release name, 9 notice of the
// build, 10 test remark; null for other codes. One record for the whole
// build, carried and exported by every program and library (veqident in
// binding/CMakeLists.txt), so that it can be looked up by name.
VEQ_API const char *veq_ident(int code);
// Bytes a result of com_rdate needs at most (longer lines are cut).
inline constexpr int COM_RDATE_MAX = 256;
// Formats the ident line "<name> <1> <3> <4> <5> <6> <7> <8> <10>\n" into
// result (COM_RDATE_MAX bytes); returns result.
char *com_rdate(const char *name, char *result);
// Prints each text of the null-terminated list on a line of its own, then
// the ident line for name and an empty line; flushes standard output and
// returns 1. com_date does the same without a list.
int com_info(const char *const *texts, const char *name);
int com_date(const char *name);

// The field-name table (161 entries) and the value-name table (102
// entries) of the dialogue-model vocabulary; an index outside the table
// gives the empty text.
const char *com_dmifid(int index);
const char *com_dmialt(int index);

}  // extern "C"
