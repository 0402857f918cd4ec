// The main program of veqrun and its four mains.
//
// hoi_main prepares the process (context, global buffers, first parameter
// block and dialogue descriptor), answers the informational options, settles
// the terminal mode, runs one main (none, DLL, interactive or external) and
// takes everything down in a fixed order; it ends the process with the exit
// status of the external application it started, if any.
#pragma once

#include <cstdint>

#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"

struct TLV_ADM;

extern "C" {

// The main program; never returns.
[[noreturn]] void hoi_main(int argc, char **argv, char **envp);
// The edition name of this build: "VEQ Development&Test".
const char *hoi_date(void);
// Prints the usage text and the ident line; 0.
int hoi_info(void);
// The keyboard test; ends the process with 0 or 3.
[[noreturn]] void hoi_kbtest(HOI_DD *dd);
// Connects to the object base and loads the customizing objects: 0, 51,
// 46 or the object-file handler's code.
int hoi_popen(void);
// Closes the object-file handler, "customizing" and "form": 0.
int hoi_pclose(void);
// Sets up the window system for the window handler: 0.
int hoi_wopen(HOI_DD *dd);
// Returns rc unchanged.
int hoi_wclos(int rc);
// Stands for hoi_load when the application already runs: returns dd.
HOI_DD *hoi_rload(HOI_DD *dd);

// Interactive main: runs until every parallel dialogue has ended.
int hoi_imain(HOI_DD *dd);
// Runs one dialogue's model until it leaves; copies rc, ext_rc and exit_no
// into result and returns rc.
int hoi_iloop(KOZ_PB *pb, KOZ_PB *result, int first);

// DLL main: loads the creator DLL named after "-end" and runs it.
int hoi_dmain(HOI_DD *dd, int argc, char **argv);
// The callback handed to a creator DLL: code, then ten arguments (wide
// enough for an address on this platform).
intptr_t hoi_ProcInst(int code, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                      intptr_t a6, intptr_t a7, intptr_t a8, intptr_t a9, intptr_t a10);

// External main: serves the external application over the ZEZ port.
int hoi_emain(HOI_DD *dd);
// Starts the external application: 0, or ends the process (4 or 5).
int hoi_load(HOI_DD *dd);
// Starts a program without waiting: its process id, or -1.
int hoi_exec(const char *path, char *const argv[], char *const envp[]);
// Disconnects and disables the ZEZ port and the object base: 0.
int hoi_exit(HOI_DD *dd);
// The parameter block of a message received on the ZEZ port (the message
// is the first item of f, checked by the transport), copied into in in the
// machine's order and in its own layout: the layout's message type, or 0
// when the message holds no block this runtime takes (in unchanged).
uint16_t hoi_zezget(const TLV_ADM *f, KOZ_PB *in);

}  // extern "C"
