// The parts of veqrun's start-up, main choice and shut-down, and of the
// interactive main, that hoi_main and hoi_imain (veq/hoi_main.h) are made
// of. They are separate so that each step can be run and checked in a
// process that goes on afterwards; hoi_main itself ends the process.
#pragma once

#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/tlv.h"

extern "C" {

// Exit status of a start that went wrong before any main ran because of the
// command line (an unknown option or a setting that is not name=value).
enum : int { HOI_EXIT_USAGE = 2 };

// Start-up up to the settled terminal mode: the common-library context with
// argc, argv and envp (envp null: the process environment), the informational
// options, the creator start, the global buffers, the main parameter block
// and the first dialogue descriptor, the log and menu settings. -1 when the
// runtime goes on (the context stays open); otherwise the process's exit
// status (0 after "help", "info" or "date"; HOI_EXIT_USAGE for a bad command
// line; 4 without memory), with everything closed again.
int hoi_mstart(int argc, char **argv, char **envp);

// The main that the options choose after hoi_mstart.
enum : int { HOI_MAIN_NONE = 0, HOI_MAIN_DLL = 1, HOI_MAIN_INTERACTIVE = 2, HOI_MAIN_EXTERNAL = 3 };
int hoi_mchoose(int argc);

// Shut-down after the main: closes and frees everything hoi_mstart made,
// waits for the external application when one was started, takes the
// window system down and closes the context. Returns the exit status: the
// application's exit code, 128 + the signal number when a signal ended it,
// 0 when none was started.
int hoi_mend(void);

// 1 while the main program sets up the window system (from start-up on);
// with 0 the runtime's init starts the window handler itself.
int hoi_mpx(void);

// Sets a variable of the context's environment so that it is the value the
// runtime sees from now on, also when the same name was given as a name=value
// argument (which is looked up first): 0, or -1 without memory.
int hoi_mputenv(const char *name, const char *value);

// Start data of the interactive main.
struct HOI_ISTART {
  char dir[82];    // object directory, at most 81 characters
  char model[33];  // model name, at most 32 characters
  char ref[34];    // reference name, at most 33 characters
  TLV_ADM *param;  // parameter buffer, or null
};
// Fills the start data from the options "aobj" and "test", else from
// VEQ_SDIR and VEQ_SMOD.
void hoi_isdata(HOI_ISTART *start);
// Rebuilds the window list in list (the user buffer "@veqwin"): 0, or 51
// when an item cannot be written.
int hoi_iwlist(TLV_ADM *list);

}  // extern "C"
