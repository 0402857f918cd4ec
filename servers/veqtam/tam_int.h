// Internal state and module interface of the ambassador veqtam.
//
// Modules:
//   tam_main.cpp  main, start, options, stop (tam_terminate, tam_exit)
//   tam_win.cpp   the message-driven shape: window "VEQTAM", the worker
//                 thread that carries every pipe operation (0x1002 posts),
//                 the operator message window in its least form
//   tam_req.cpp   request loop, dispatch of every request code, the check
//                 of administrative requests
//   tam_cap.cpp   capability (".tb") files: reading, parsing, reload,
//                 finding an entry, requests 8, 9, 10, 11, 16 (answer side)
//   tam_srv.cpp   server start: instance choice, pipe names, executable
//                 search, the server's environment, posix_spawn; 3 and 12
//   tam_sup*.cpp  supervision: watching children, server end, stop with
//                 signal 15, close and dying clients, recovery, node list,
//                 status file "tam.sts", logging, forwarding to another
//                 node's ambassador
//
// Threads: every list here is touched only on the main thread (the one
// that runs the request loop and dispatches window messages). Other
// threads (pipe worker, child watcher, signal-queue reader) only post
// window messages to tam_cur.hwnd.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "veq/dih.h"
#include "veq/kernel/process.h"
#include "veq/tai.h"
#include "veq/tlv.h"

// Window messages of the ambassador's window.
inline constexpr uint32_t TAM_WMTHREND = 0x1002;  // the worker finished an operation
// A server process ended. mp1: its process id. mp2: the wait status as
// kernel exit_status packed by tam_packst, or -1 for a notice from the
// server itself through the signal queue.
inline constexpr uint32_t TAM_WMCLDEAD = 0x1003;
// A process that asked for a load has ended. mp1: its process id.
inline constexpr uint32_t TAM_WMCLGONE = 0x1004;

// Result codes of the requests.
enum : int {
  TAM_OK = 0,
  TAM_NOTRUN = 49,   // cannot be started / not running / refused name
  TAM_NOMEM = 51,
  TAM_BADREQ = 90,   // code not served, bad request, refused administrative request
  TAM_NOTFOUND = 95,
};

// Capability entry (one line of a ".tb" file).
enum : uint8_t { TAM_US_SINGLE = 1, TAM_US_MULTI = 2, TAM_US_DLL = 3 };
enum : uint8_t { TAM_AS_NONE = 0, TAM_AS_USER = 1, TAM_AS_GROUP = 2, TAM_AS_ALL = 3, TAM_AS_TERM = 4 };
enum : uint8_t { TAM_DU_WHENUSER = 1, TAM_DU_PERMANENT = 2 };

struct TAM_CAP {
  std::string name;       // at most 14 characters
  std::string file_name;  // program file (fn), '\' already turned into '/'
  std::string linkage;    // ln: the entry this one stands for; empty: none
  std::string expath;     // full path of the executable once found
  std::string workdir;    // wd; empty: none
  std::string ndname;     // nd: node of the server; empty: local
  uint8_t usage = TAM_US_SINGLE;
  uint8_t assign = TAM_AS_NONE;
  uint8_t duration = TAM_DU_WHENUSER;
  uint8_t scope = 0;       // 1 global
  uint8_t debuggable = 0;
  uint8_t termkind = 0;    // 0 none, 1, 2
  std::string cls;         // cl
  std::string comment;     // co
  std::vector<std::string> argv;  // argv[0] base name of the program, then p1..pN
  std::string capline;     // the cleaned line (fields joined by ':')
  int32_t maxinst = 0;     // mi
  uint8_t inherit = 0;     // ie
  std::string profile;     // pr
  std::string envvars;     // en: client variables the server gets
  std::vector<std::pair<std::string, std::string>> keys;  // every key=value of the line, in order
  bool temporary = false;  // made by tam_gscap for a name no file defines
};

// A client of a server record.
struct TAM_CLIENT {
  int32_t pid = 0;
  std::string sn, node, user, group, domain;
  // The process that asked, by its connection's credentials: its end drops
  // the entry (a client of this node that ended without a close). 0: not
  // watched (another node's client, or no credentials).
  pid_t watch = 0;
};

// A server instance.
enum : uint8_t { TAM_ST_LOADING = 1, TAM_ST_RUNNING = 2, TAM_ST_DYING = 3, TAM_ST_DEAD = 4 };

struct TAM_SRV {
  uint8_t state = TAM_ST_LOADING;
  uint8_t usage = TAM_US_SINGLE, assign = TAM_AS_NONE, duration = TAM_DU_WHENUSER;
  std::string port_name;  // the instance's pipe name (unmapped "\...\TAMnnnnn" form)
  int32_t rc = 0;
  std::string name;       // entry name
  pid_t pid = 0;
  uint16_t uid = 0, gid = 0;
  int32_t vtid = 0;
  uint16_t srv_ix = 0;    // instance number, from 1
  std::list<TAM_CLIENT> clients;
  uint8_t debug = 0;
  uint8_t termkind = 0;
  std::string termname;
  // Dead when a request began: that request has shown the record dead, and
  // the tidy after it removes the record.
  bool seenDead = false;
};

// A client that had a load forwarded to another node.
struct TAM_RTAM {
  int32_t pid = 0;
  std::string node;
};

// The ambassador's state.
struct TAM_CUR {
  TAI_PB *pb = nullptr;        // the request block of the request being served
  DIH_CB *cb = nullptr;        // the ambassador's pipe
  std::string domain, node;    // own domain and node names
  // The workstation's node name when VEQ_NODENAME gave the ambassador
  // another one; empty otherwise (see tam_localnd).
  std::string wsnode;
  bool logging = false;
  std::vector<std::string> snd;  // server nodes (at most 16)
  bool recovery = true;
  bool term = false;           // stopping
  int exitcode = 0;
  uintptr_t hwnd = 0;          // client window (PM_HWND); 0 before the window
  uintptr_t hab = 0;           // anchor block (PM_HAB)
  bool headless = false;       // no display: message boxes go to stdout only
  std::list<TAM_CAP> cap, ncap;
  std::list<TAM_SRV> pstat;    // in instance-number order
  std::vector<TAM_RTAM> rtam;
  std::string argv0;
  // Peer of the request being served (from the pipe's credentials).
  bool peerKnown = false;
  pid_t peerPid = 0;
  uid_t peerUid = 0;
  gid_t peerGid = 0;
  int32_t dihStatus = 0;       // transport status of the last failed forward
};
extern TAM_CUR tam_cur;

// ---- tam_main.cpp -------------------------------------------------------
// Stops the ambassador once: sets term, disables the pipe; a non-empty
// text is shown as "VEQTAM: %s [%d]".
void tam_terminate(const char *text, int code);
// Ends the process with code after stopping every server (tam_sup_end).
[[noreturn]] void tam_exit(int code);
// "Memory allocation error", stop with 14.
[[noreturn]] void tam_merr();
// A request whose node is the workstation's own name (a client of this
// host, which names its node after the host) gets the ambassador's node
// name when VEQ_NODENAME set that apart.
void tam_localnd(TAI_PB *pb);

// ---- tam_win.cpp --------------------------------------------------------
int tam_os2(bool icon);       // window, message queue; 0 (headless counts)
void tam_os2End();
// The transport callback: runs pipe operation index on the worker thread
// while the main thread dispatches window messages.
int tam_twin(int index, DIH_CB *cb, DNP_CONN **port);
// Operator message window (least form: standard output and the log).
void tam_omsg(const char *text);
// Message box with an OK button titled title (least form: standard output).
void tam_perror(const char *title, const char *text);
// Dispatches the window messages waiting now (end notices between steps).
void tam_pump();

// ---- tam_req.cpp --------------------------------------------------------
void tam_reqh();                      // request loop until term
int tam_func();                       // one decoded request
// Administrative requests (10, 11, 15 local part, 0x0806, 0x88xx) are
// allowed for a peer of the ambassador's own user or of adminGid (-1: no
// group setting) or for an authenticated ambassador link.
bool tam_admok(uid_t peerUid, gid_t peerGid, const gid_t *peerGroups, int ngroups,
               uid_t ownUid, long adminGid);
bool tam_isadmin(int code);
// A request of codes 9, 10, 11, 14, 15, 18 is for another node.
bool tam_forother();
// The reply's 0xD403 level, emptied and opened for writing; close it with
// tlv_lcl. Null when it cannot be made.
TLV_ADM *tam_ansl();
// The named items of the request's level of type (0xD402 environment,
// 0xD403 data) as (name, value text) pairs in order.
std::vector<std::pair<std::string, std::string>> tam_items(uint16_t type);
int tam_lisnd();                        // 13

// ---- tam_cap.cpp --------------------------------------------------------
int tam_rcap(std::list<TAM_CAP> &out);  // read every file; 0 or error
// Parses one joined line; false for a comment or an empty line.
bool tam_icap(const std::string &line, TAM_CAP &e);
int tam_chcap();                        // reload
// Entry for name following linkages; null when no file defines it (no
// server is started for such a name: 95/49).
TAM_CAP *tam_gscap(const char *name);
int tam_licap();   // 8
int tam_gecap();   // 9
int tam_apcap();   // 10
int tam_decap();   // 11
int tam_geglobal();// 16 (answer side)
// The capability path (VEQ_RADAZE or the default directories).
std::vector<std::string> tam_cappath();

// ---- tam_srv.cpp --------------------------------------------------------
int tam_sstart();  // 2, 0x0801
int tam_srun();    // 3
int tam_test();    // 12
// Full path of the entry's executable, or empty (49).
std::string tam_texec(const TAM_CAP &e);
// The environment block of a new instance, built from base.
std::vector<std::string> tam_senv(const TAM_CAP &e, const TAM_SRV &s,
                                  const std::vector<std::string> &base,
                                  const std::vector<std::pair<std::string, std::string>> &clientEnv);
// Pipe name of instance ix ("VEQ_PPORT\TAMnnnnn").
std::string tam_pport(int ix);

// ---- tam_sup*.cpp (supervision and links) ------------------------------
int tam_sup_init();                  // child watching and signal queue; 0
void tam_sup_end();                  // stop every server, stop watching
// A server process was started for record s; supervision owns the handle
// and posts TAM_WMCLDEAD when it ends.
void tam_sup_started(TAM_SRV &s, veq::kernel::child &&proc);
// Window message TAM_WMCLDEAD: the first record with pid becomes dead.
void tam_upsdead(pid_t pid, intptr_t status);
// Watches a requesting process: TAM_WMCLGONE is posted when it ends (at
// once when it has ended already). One watch per process.
void tam_sup_watch(pid_t pid);
// Window message TAM_WMCLGONE: client entries of that process are dropped,
// and a "when user" server left without a client stops as after a close.
void tam_clgone(pid_t pid);
void tam_kill(TAM_SRV &s);           // signal 15, dying
void tam_tidy();                     // remove dead records that a request has seen
void tam_seen();                     // a request begins: note the records dead now
int tam_close();                     // 0x0805
int tam_cdying();                    // 0x0804
int tam_recovery();                  // 17 and at start
void tam_inrtam(const char *node);   // remote registration before a forward
int tam_isnd();                      // build tam_cur.snd
int tam_status();                    // 0x8802: "tam.sts"
int tam_logon();                     // 0x8804
int tam_logoff();                    // 0x8805
void tam_wlog(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Forwards the current request to node's ambassador; the reply becomes
// the current reply. names: environment variables kept (empty: none unless
// inherit).
int tam_rambo(const char *node, bool inherit, const char *names);
// Fetches the global entries of every server node into tam_cur.ncap.
int tam_fetchglobal();
