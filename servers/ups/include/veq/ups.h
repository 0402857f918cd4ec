// Server runtime: the static library every server program is built with.
//
// A server program fills `ups_funcs`, opens its common-library context and
// calls ups_imain, then ups_exit(0):
//
//   int main(int argc, char **argv, char **envp) {
//     ups_funcs.func = my_func;  ups_funcs.init = my_init;
//     comOpenDll();
//     ups_imain(argc, argv, envp);
//     ups_exit(0);
//   }
//
// ups_imain reads the start environment the ambassador gives a server
// (UPS_PORT, UPS_NAME, UPS_OCC, UPS_USAGE "single"/"multi", UPS_MAXINST,
// UPS_DURATION "permanent" (default) or any other value such as "whenuser",
// UPS_PROFILE, UPS_CLNODE, UPS_CLPID, UPS_VTID, TAM_PID, TAM_LOGFILE,
// TAM_LOGON), enables the pipe named by UPS_PORT and serves one request at a
// time: the function callback gets the parameter vector (argv[0] the server
// name, argv[1] the function name, argv[2] onward the arguments) and its
// result becomes the reply's `sr`. Without UPS_PORT no pipe is enabled: the
// init callback runs and ups_imain returns.
//
// The services below are called from the callbacks while a request is
// served. Return codes: 0 success, 51 out of memory or an item that cannot
// be written, 90 bad argument or type, 93 value cut, 95 not found, 97 the
// reply has already been sent.
//
// The operator message window of servers is, for now, the least form of
// com_opcom (veq/bind_opcm.h): the text goes to standard error.
#pragma once

#include <cstdint>

extern "C" {

// Value types of parameters and results.
enum : int {
  UPS_T_TEXT = 2,   // NUL-terminated text
  UPS_T_ENV = 8,    // null-terminated vector of "name=value" texts
  UPS_T_TLV = 16,   // TLV image: header type 0xB456, 16-bit big-endian length
                    // counting the 4-byte header, then the items
};

// veq_pack flags.
enum : int {
  UPS_P_REPLACE = 0x02,  // write over an item of the same name (else append)
  UPS_P_CLEAR = 0x80,    // delete all items of the target first
  UPS_P_STAT = 0x100,    // write into "stat"
  UPS_P_NAMED = 0x200,   // write into the result buffer named by the last
                         // argument ("retd", "stat" or any other name)
};

// veq_get_par / veq_gpar index values besides 0, 1, 2, ...
enum : unsigned { UPS_PAR_NEXT = 2050, UPS_PAR_FIRST = 2051 };

// Client record flags.
enum : uint16_t { UPS_CL_OPEN = 0x01, UPS_CL_DISCONNECTED = 0x02 };

// One client the server has seen. A client is its process id together with
// its node name (compared without regard to case).
struct UPS_CLNT {
  uint16_t flags;       // UPS_CL_...
  int32_t pid;          // process id
  uint32_t uid;         // user id (the pipe peer's)
  uint32_t gid;         // group id (the pipe peer's)
  char node[31];
  char user[31];
  char group[31];
  char domain[31];
  char tty[21];
  char cwd[121];
  uint32_t handle;      // pipe instance the client is attached to, 0 none
};

typedef int16_t (*UPS_FUNCFN)(int argc, char **argv, int pargc, char **pargv);
typedef void (*UPS_INITFN)(int pargc, char **pargv);
typedef void (*UPS_OPENFN)(void);
typedef void (*UPS_CLOSEFN)(UPS_CLNT *client);
typedef void (*UPS_KILLFN)(void);

// The callbacks of a server program; each null unless set.
struct UPS_FUNCS {
  UPS_FUNCFN func;    // every function request (function code 0)
  UPS_INITFN init;    // once at start
  UPS_OPENFN open;    // a new client record was linked (getters describe it)
  UPS_CLOSEFN close;  // a client ended its use of the server
  UPS_KILLFN kill;    // once while the server exits
  // The usage lines of a server without a manual page of its own: a usage
  // option as the first argument of a server started by hand (no UPS_PORT)
  // prints them and the ident line, and ends it with 0 before anything
  // starts. Null: the init callback answers the options itself.
  const char *const *usage;
};
extern UPS_FUNCS ups_funcs;

// Start and request loop; returns when the loop ends (stop signal, or a
// non-permanent server whose last client's pipe broke).
void ups_imain(int argc, char **argv, char **envp);
// Closes the open clients (close callback), calls the kill callback, tells
// the process TAM_PID names this server's pid through its signal queue and
// ends the process with the status.
[[noreturn]] void ups_exit(int status);
// Stop request (runs on the signal queue's reader thread): sets the stop
// flag and disables the pipe. The transport's result.
int ups_terminate(int32_t signo);

// Current client and server.
int32_t veq_guid(void);
int32_t veq_ggid(void);
int32_t veq_gpid(void);
const char *veq_gndname(void);
const char *veq_GetNodeName(void);
const char *veq_GetUserName(void);
const char *veq_GetGroupName(void);
const char *veq_GetDomainName(void);
const char *veq_gtty(void);
const char *veq_gcwd(void);
const char *veq_gname(void);
const char *veq_gocc(void);
const char *veq_gusage(void);
// The log flag `lg` of the current request's control block: non-zero when
// the client asked for the call log (0 before the first request).
uint8_t veq_glg(void);

// Parameters of the current request. veq_get_par: the element (valid until
// the end of the request), *type 16 for a TLV image, else 2; null and type
// 0 past the end. veq_gpar: a malloc'ed copy (the caller frees it) stored in
// *copy and returned, its length in *len (TLV length, or text length + 1).
char *veq_get_par(unsigned index, int *type);
char *veq_gpar(unsigned index, int *type, char **copy, int *len);
// Reads a TLV image: flag 8 sets *(char **)out to the value of the item
// named `name`; flag 4 sets *(char ***)out to a vector of "name=value"
// texts (valid until the end of the request).
int veq_unpack(int flags, const void *image, void *out, const char *name);

// Results and reply.
int veq_pack(int flags, int type, const void *data, const char *item, const char *bufname);
// Sends the reply now with `result` as sr (a negative one as its absolute
// value); nothing when the request has been answered.
int veq_return(int result);
// The reply message of the current request, with the result buffers packed
// so far ended so that they can be read ("retd" 0xD403, "stat" 0xD402, the
// named buffers 0xDC00 inside 0xD404) and items changed in place; valid
// until the next veq_pack. Null outside a request or once it is answered.
struct TLV_ADM *veq_reply_msg(void);

// Profile named by UPS_PROFILE.
int veq_GetProfileString(const char *section, const char *key, char *buf, int size);
int veq_GetProfileInt(const char *section, const char *key, int *value);

// Callback registration; each returns the function given.
UPS_FUNCFN veq_RegFunc(UPS_FUNCFN fn);
UPS_OPENFN veq_RegOpen(UPS_OPENFN fn);
UPS_CLOSEFN veq_RegClose(UPS_CLOSEFN fn);
UPS_KILLFN veq_RegKill(UPS_KILLFN fn);

// Sends signal number signo to the process pid through the operating-system
// layer's signal queue (osd_signal): 0 when delivered, else its failure.
int ups_osd_signal(int32_t pid, int32_t signo);

}  // extern "C"
