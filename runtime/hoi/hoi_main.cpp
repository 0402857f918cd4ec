// The main program of veqrun: start-up, the choice of the main, shut-down,
// and the small routines the mains share (object base, window system,
// keyboard test, edition name, usage text, ident record).
//
// Command line:
//   veqrun [name=value ...] [-help|-info|-date|-kbtest|-test|-aobj|-zdl|-tools]
//          [-end [application or creator DLL [its arguments]]]
// name=value arguments in front of the first argument that begins with '-'
// and contains 'e' (normally "-end") are settings with priority over the
// environment; the argument after that one names the external application
// (or, with VEQ_OPT letter 'D', the creator DLL) and the rest belongs to
// it. Options are found anywhere among the arguments. The main: VEQ_OPT 'Z'
// none, 'D' the DLL main, 's'/'S', "-test", "-aobj" or no argument at all
// the interactive main, else the external main.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "veq/bas.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_fih.h"
#include "veq/bind_misc.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dds.h"
#include "veq/upi.h"
#include "veq/evt.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_log.h"
#include "veq/hoi_main.h"
#include "veq/hoi_start.h"
#include "veq/stk_veq.h"
#include "veq/tdb.h"
#include "veq/tlv_levl.h"
#include "veq/pm.h"
#include "veq/usage.h"
#include "veq/vth_pm.h"

namespace {

// The process-wide state of the main program.
struct MainState {
  int mpx = 1;               // the main program sets up the window system
  int wi = 0;                // hoi_wopen could set it up
  COM_PIPCMD pipcmd = nullptr;
  KOZ_PB *mainPb = nullptr;
  TLV_ADM *curr = nullptr;
  TLV_ADM *veqevent = nullptr;
  std::string menuSet;       // VEQ_PMSK or "VEQ_PM"
  std::deque<std::string> settings;  // "name=value" arguments replaced by hoi_mputenv
  COM_RTBRIDGE bridge{};
};

MainState &ms() {
  static MainState s;
  return s;
}

// The usage text: a manual page of 124 lines of at most 80 characters.
const char *const kUsage[] = {
    "NAME",
    "    veqrun - the VEQ runtime: runs the dialogue models of VEQ applications",
    "",
    "SYNOPSIS",
    "    veqrun.exe [environment variables] -end",
    "    veqrun [name=value ...] [-test | -date | -kbtest]",
    "    veqrun [name=value ...] -end application [arguments of the application]",
    "",
    "DESCRIPTION",
    "    veqrun runs the dialogues of a VEQ application. Started with a start",
    "    model (VEQ_SMOD in the object directory VEQ_SDIR) or without any",
    "    argument, it runs stand-alone: it opens the start dialogue and steps",
    "    through its dialogue model; further dialogues may run side by side.",
    "    Started with an application behind -end, it starts that program and",
    "    serves it: the application drives the dialogues through the port of",
    "    the runtime, whose name it finds in the environment variable VEQ_PORT.",
    "    When the application ends, veqrun ends with its exit code.",
    "    With VEQ_OPT letter D the program behind -end is a creator DLL,",
    "    which runs inside the runtime.",
    "",
    "OPTIONS",
    "    -end      Closes the environment settings. The next argument names",
    "              the application that veqrun starts; the arguments behind",
    "              it are handed to the application unchanged.",
    "    -test     Runs the model TEST of the system object directory.",
    "    -date     Prints the edition and the ident line of this build.",
    "    -kbtest   Shows the keyboard test window, which lists the codes of",
    "              every key pressed until it is left.",
    "",
    "ENVIRONMENT",
    "    VEQ_OPT   Option letters, any of [spdbmLitgqxX]:",
    "              s  stand-alone run (needs VEQ_SDIR and VEQ_SMOD)",
    "              p  step post-processing before the error handling of the",
    "                 interpreter, so that \"!steprc\" can be handled",
    "              d  the operator may start the debugging tools at run time",
    "              b  VEQ-Basic debugger active from the start (only with d)",
    "              m  dialogue-model debugger active from the start (only",
    "                 with d)",
    "              L  logging of external and internal calls to the log file",
    "              i  no terminal I/O: all dialogues are invisible",
    "              t  menu items of interrupted dialogues are taken away",
    "                 instead of dimmed",
    "              g  guidance flag set initially",
    "              q  unconditional exit-key handling",
    "              x  cancel key mapped on the exit key",
    "              X  unconditional cancel key in the top menu",
    "    VEQROOT   Installation directory of VEQ (default: the directory",
    "              above the bin directory of veqrun).",
    "    VEQAPPL   Directory of the VEQ applications (default: VEQROOT/appl).",
    "    TMP       Directory for temporary files (default: \".\").",
    "    VEQ_PATH  Object bases searched for objects, separated by ';'",
    "              (default: VEQAPPL/OBJBASE; the objects of the system",
    "              are found in VEQROOT/OBJBASE).",
    "    VEQ_EXTPATH",
    "              Directories searched for external files such as icons,",
    "              separated by ';'.",
    "    VEQ_SMOD  Start model of a stand-alone run, optionally followed by",
    "              a comma and the reference name of the start dialogue.",
    "    VEQ_SDIR  Object directory of the start model.",
    "    VEQ_EMOD  Event dialogue model started on events.",
    "    VEQ_EDIR  Object directory of the event dialogue model.",
    "    VEQ_LFILE Name of the log file (default: \"veq\"; the file is",
    "              TMP/veq.log).",
    "    VEQ_UBHDIR",
    "              Directory of the files of the user buffers",
    "              (default: TMP).",
    "    TAM_PORT  Port of the ambassador",
    "              (default: \"\\usr\\tmp\\veqport\\VEQ_TAM\").",
    "    VEQ_DCTIMEOUT",
    "              Time-out in seconds for connecting to servers",
    "              (default: 10; 0: no time-out).",
    "    VEQ_CTAB  Key conversion table (default: \"CTKBPM.CT\").",
    "    VEQ_DEFFONT",
    "              Default font of the dialogue windows.",
    "    VEQ_PWIN  Size and position of the primary window: ICONLINE,",
    "              ENTIRE (default) or ABSOLUTE followed by the sizes and",
    "              positions.",
    "    VEQ_PMSK  Menu set for the system actions (default: \"VEQ_PM\").",
    "    VEQ_KOZ_CUSTOM",
    "              Customizing object of the system",
    "              (default: \"KOZCUS.FD\").",
    "    VEQ_CUSTOM",
    "              Customizing object of the installation; its texts",
    "              replace those of VEQ_KOZ_CUSTOM (default: \"VEQCUS.FD\").",
    "    VEQ_DIR   Object directory of the system (default: \"veq\").",
    "    VEQ_OBJBASE",
    "              Object base of the system directory (default: the",
    "              object bases of VEQ_PATH).",
    "    VEQ_MODE  \"foreground\" (default) or \"background\": background runs",
    "              without terminal I/O. With VEQ_SYNCH set to \"batch\" the",
    "              runtime always runs in the background.",
    "    VEQ_DBDIR Directory of the databases (default: VEQROOT/dbdir).",
    "",
    "    Settings given as arguments in front of -end, in the form",
    "    name=value, take priority over the values of the shell. They are",
    "    seen by veqrun and by the application it starts, and so allow one",
    "    program to be started with settings of its own without changing",
    "    the environment of the shell.",
    "",
    "EXAMPLE",
    "    veqrun VEQ_OPT=sL VEQ_SDIR=bank VEQ_SMOD=START -end",
    "        starts the model START of the object directory bank",
    "        stand-alone and writes every call of the runtime to the log.",
    "",
    "EXIT STATUS",
    "    0    normal end, or the end of -help, -info, -date and -kbtest",
    "    1    the port of the runtime could not be enabled",
    "    2    an unknown option, or an argument in front of -end that is",
    "         not of the form name=value",
    "    3    the keyboard test could not connect to the object base",
    "    4    not enough memory to start",
    "    5    the application could not be started",
    "    20   the start model is not found in its object directory",
    "    46   the object base has no system directory (see VEQ_PATH)",
    "    51   not enough memory for the object base or a dialogue",
    "    other  the exit code of the application, or the code of the",
    "         object-file handler when it cannot be opened",
    "",
    "FILES",
    "    TMP/veq.log            log of the calls (VEQ_OPT l or L)",
    "    VEQ_PATH/veq/KOZCUS.FD customizing texts of the system",
    "    VEQ_PATH/veq/VEQCUS.FD customizing texts of the installation",
    "",
    "VERSION",
    nullptr,
};

// The first argument from 1 on that begins with '-' and contains 'e'
// after the dash; 0 when there is none.
int endIndex(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] == '-' && std::strchr(argv[i] + 1, 'e') != nullptr) return i;
  }
  return 0;
}

// Checks the arguments in front of the "-end" argument (all of them when
// there is none): each is an option the runtime knows or, in front of
// "-end", a name=value setting. Without "-end" other arguments are no
// settings and are left to the main (the DLL main takes the first as the
// DLL's name). An empty word in front of "-end" is passed over: the
// launcher's empty environment list. Reports the first bad one on stderr;
// true when all are good.
bool argumentsValid(int argc, char **argv) {
  static const char *const kOptions[] = {"info", "zdl", "tools", "aobj"};  // those without 'e'
  const int end = endIndex(argc, argv);
  const int last = end > 0 ? end : argc;
  for (int i = 1; i < last; ++i) {
    const char *a = argv[i];
    if (a == nullptr || (end > 0 && a[0] == '\0')) continue;
    if (a[0] == '-') {
      bool known = false;
      for (const char *o : kOptions) known = known || std::strstr(a + 1, o) != nullptr;
      if (!known) {
        std::fprintf(stderr, "veqrun: unknown option \"%s\" (veqrun -help lists the options)\n", a);
        return false;
      }
    } else if (end > 0 && (a[0] == '=' || std::strchr(a, '=') == nullptr)) {
      std::fprintf(stderr,
                   "veqrun: \"%s\" is not a setting of the form name=value"
                   " (settings come in front of -end)\n",
                   a);
      return false;
    }
  }
  return true;
}

void closeContext() {
  comCloseDll();
  vth_frproc(ms().pipcmd);
}

// VEQ_OPT for a creator start: 'C', then those of 'd', 'b', 'M', 'm' that
// the old value holds, in this order.
std::string creatorOptions(const char *old) {
  std::string opt = "C";
  for (char c : {'d', 'b', 'M', 'm'}) {
    if (old != nullptr && std::strchr(old, c) != nullptr) opt += c;
  }
  return opt;
}

bool writeText(TLV_ADM *h, uint16_t type, const char *name, const char *text) {
  return tlv_witem(h, type, name, static_cast<int32_t>(std::strlen(text) + 1), text) != nullptr;
}

// Opens a named buffer of buffer type bits with an optional comment.
TLV_ADM *openGlobal(const char *name, int32_t size, const char *comment, uint16_t typeBits) {
  TLV_ADM *h = tlv_open(nullptr, size, 0, name, 0, comment);
  if (h != nullptr) tlv_admSetBufType(h, typeBits);
  return h;
}

// Reads a customizing object (kind 'F') named by the variable or its
// default, else the default itself, and copies its items into target,
// replacing items of the same name. 0, or 51.
int loadCustomizing(const char *variable, const char *fallback, const char *dir, uint8_t **buf,
                    TLV_ADM *target) {
  int32_t *st = nullptr;
  const char *name = com_genv(variable);
  if (name == nullptr || name[0] == '\0') name = fallback;
  int rc = fih_Read(&st, 'F', name, dir, buf);
  if (rc != 0 && std::strcmp(name, fallback) != 0) rc = fih_Read(&st, 'F', fallback, dir, buf);
  if (rc != 0) return 0;  // no such object: nothing to copy
  int16_t cell = 0;
  fih_BufSize(buf, &cell);
  const int32_t size = static_cast<uint16_t>(cell);
  uint8_t *obj = *buf;
  if (size < 4 || ((obj[0] << 8) | obj[1]) != 0xB456) return 0;
  const int32_t length = (obj[2] << 8) | obj[3];
  if (length < 4 || length > size) return 0;  // damaged object: ignored
  // A handle of its own on the object's items (handed a handle, tlv_iopen
  // reopens that one, which would then be closed twice).
  TLV_ADM *items = tlv_iopen(nullptr, obj, nullptr, 0, nullptr);
  const int copied = items != nullptr ? tlv_cprepl(items, target) : -1;
  if (items != nullptr) tlv_close(items);
  return copied == 0 ? 0 : 51;
}

}  // namespace

extern "C" {

const char *hoi_date(void) { return "VEQ Development&Test"; }

int hoi_info(void) {
  com_info(kUsage, hoi_date());
  return 0;
}

int hoi_mpx(void) { return ms().mpx; }

int hoi_mputenv(const char *name, const char *value) {
  if (com_penv(name, value) != 0) return -1;
  const char *seen = com_genv(name);
  if (seen != nullptr && std::strcmp(seen, value) == 0) return 0;
  // A name=value argument shadows the environment: it is replaced.
  COM_DLL *ctx = comGetDllHandle();
  const size_t n = std::strlen(name);
  const int end = ctx != nullptr ? endIndex(ctx->argc, ctx->argv) : 0;
  const int last = end > 0 ? end : (ctx != nullptr ? ctx->argc : 0);
  for (int i = 1; i < last; ++i) {
    char *a = ctx->argv[i];
    if (a != nullptr && std::strncmp(a, name, n) == 0 && a[n] == '=') {
      ms().settings.push_back(std::string(name) + "=" + value);
      ctx->argv[i] = ms().settings.back().data();
    }
  }
  com_genv(nullptr);  // the argument environment is built again
  com_fwopt(nullptr);
  return 0;
}

int hoi_mstart(int argc, char **argv, char **envp) {
  MainState &s = ms();
  s = MainState{};
  // 1. Context, its hooks, environment and arguments.
  COM_DLL *ctx = comOpenDll();
  if (ctx == nullptr) {
    std::fputs("Memory overflow during load\n", stderr);
    return 4;
  }
  s.pipcmd = vth_mkproc(com_pipcmd);
  comSetpipcmd(ctx, s.pipcmd);
  comSetfprintf(ctx, std::fprintf);
  comSetvfprintf(ctx, std::vfprintf);
  if (envp != nullptr) comSetenviron(ctx, envp);
  comSetarg(ctx, argc, argv);
  com_i_argx();
  hoi_rtbridge(&s.bridge);
  comSetRtBridge(&s.bridge);
  // 2, 3. The host's state record and the DDE server's procedures.
  hoi_proc(6, nullptr);
  dds_proc(evt_ddeExec, dds_structNew, dds_structDel);
  upi_topicProc(dds_topic);
  // 4, 5. Creator start.
  const char *dirVar = com_genv("VEQ_DIR");
  const std::string veqDir = dirVar != nullptr ? dirVar : "veq";
  if (com_faopt("zdl") != 0 || com_faopt("tools") != 0) {
    const std::string opt = creatorOptions(com_genv("VEQ_OPT"));
    hoi_mputenv("VEQ_OPT", opt.c_str());
    com_fwopt(nullptr);
    hoi_mputenv("ZDL_MODEL", "ZDL");
    hoi_mputenv("ZDL_FILE", veqDir.c_str());
  }
  // 6, 7. Informational options.
  s.wi = 0;
  hoi_sethod(0);
  s.mpx = 1;
  if (com_faopt("help") != 0 || com_faopt("info") != 0 || com_faopt("?") != 0) {
    hoi_info();
    closeContext();
    return 0;
  }
  if (com_faopt("date") != 0) {
    com_date(hoi_date());
    closeContext();
    return 0;
  }
  if (!argumentsValid(argc, argv)) {
    closeContext();
    return HOI_EXIT_USAGE;
  }
  // 8. TLV package and debugger.
  tlv_init();
  tdb_init();
  // 9, 14, 16. The main parameter block, the root record and the first
  // descriptor (dialogue 1, current).
  if (hoi_pball(&s.mainPb, 0) != 0 || hoi_ddstart(s.mainPb) != 0) {
    std::fputs("Memory overflow during load\n", stderr);
    hoi_pbfree(&s.mainPb);
    tdb_kill();
    tlv_kill();
    closeContext();
    return 4;
  }
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *first = root->cur;
  root->mainPb = s.mainPb;
  hoi_logSetMain(s.mainPb);
  // 10. Global buffers.
  s.curr = openGlobal("curr", 1024, "Default values and working varibles", 2 | 512);
  s.veqevent = openGlobal("veqevent", 0, nullptr, 2);
  root->globalCurr = s.curr;
  root->veqevent = s.veqevent;
  char handle[32];
  std::snprintf(handle, sizeof handle, "+%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ctx)));
  if (s.curr != nullptr) writeText(s.curr, 0xCF00, "!comH", handle);
  // 11. Menu set for system actions.
  const char *pmsk = com_genv("VEQ_PMSK");
  s.menuSet = pmsk != nullptr && pmsk[0] != '\0' ? pmsk : "VEQ_PM";
  root->menuSet = s.menuSet.data();
  root->menuSetGiven = pmsk != nullptr && pmsk[0] != '\0' ? 1 : 0;
  // 12. Fixed items; no dialogue is open until the first open.
  if (s.curr != nullptr) {
    writeText(s.curr, 0xCE00, "!b1clk", "+1");
    writeText(s.curr, 0xCE00, "!b1dclk", "+0");
    writeText(s.curr, 0xCF00, "!OS", "OS/2");
  }
  root->openCount = 0;
  // 13. Log and menu options.
  if (com_fwopt("l") != 0) {
    hoi_logSetFlags(HOI_LOG_EXTERNAL);
  } else if (com_fwopt("L") != 0) {
    hoi_logSetFlags(HOI_LOG_EXTERNAL | HOI_LOG_INTERNAL);
  }
  root->logFlags = static_cast<uint32_t>(hoi_logFlags());
  root->removeMenu = com_fwopt("t") != 0 ? 1 : 0;
  // 15. The block's own item, protected, in its data area.
  TLV_ADM *level = first->level;
  if (level != nullptr) {
    tlv_wnid(level, 0xC400, HOI_PB_SIZE - HOI_PB_DATA, s.mainPb->bytes + HOI_PB_DATA);
    tlv_prot(level, 0xC400, nullptr);
  }
  hoi_ucur(first, nullptr);
  // 17, 18. Terminal mode.
  root->noTerminal = 0;
  root->background = 0;
  const char *synch = com_genv("VEQ_SYNCH");
  if (synch != nullptr && std::strcmp(synch, "batch") == 0) {
    hoi_mputenv("VEQ_MODE", "background");
    root->background = 1;
  } else if (com_fwopt("i") != 0) {
    hoi_mputenv("VEQ_MODE", "background");
    root->noTerminal = 1;
  } else {
    const char *mode = com_genv("VEQ_MODE");
    if (mode == nullptr) {
      hoi_mputenv("VEQ_MODE", "foreground");
    } else if (std::strcmp(mode, "background") == 0) {
      root->background = 1;
    } else if (std::strcmp(mode, "foreground") != 0) {
      hoi_mputenv("VEQ_MODE", "foreground");
    }
  }
  return -1;
}

int hoi_mchoose(int argc) {
  if (com_fwopt("Z") != 0) return HOI_MAIN_NONE;
  if (com_fwopt("D") != 0) return HOI_MAIN_DLL;
  if (com_fwopt("s") != 0 || com_fwopt("S") != 0 || com_faopt("test") != 0 ||
      com_faopt("aobj") != 0 || argc < 2)
    return HOI_MAIN_INTERACTIVE;
  return HOI_MAIN_EXTERNAL;
}

int hoi_mend(void) {
  MainState &s = ms();
  HOI_ROOT *root = hoi_cddr();
  const int32_t child = root != nullptr ? root->appPid : -1;
  hoi_logClose();
  if (root != nullptr) {
    std::free(root->objBase);
    root->objBase = nullptr;
    root->globalCurr = root->curr = nullptr;
    root->veqevent = nullptr;
  }
  if (s.veqevent != nullptr) tlv_close(s.veqevent);
  if (s.curr != nullptr) tlv_close(s.curr);
  s.veqevent = s.curr = nullptr;
  tdb_kill();
  hoi_ddend();  // the queue of the parallel controller and the descriptors
  hoi_pbfree(&s.mainPb);
  hoi_logSetMain(nullptr);
  com_genv(nullptr);
  com_penv(nullptr, nullptr);
  tlv_kill();
  com_fbki();
  bas_delete();
  int status = 0;
  if (child > 0) {
    int raw = 0;
    pid_t got;
    do {
      got = waitpid(child, &raw, 0);
    } while (got < 0 && errno == EINTR);
    if (got == child) {
      if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
      else if (WIFSIGNALED(raw)) status = 128 + WTERMSIG(raw);
    }
  }
  vth_pmex();
  comSetRtBridge(nullptr);
  closeContext();
  s.settings.clear();
  return status;
}

void hoi_main(int argc, char **argv, char **envp) {
  int rc = hoi_mstart(argc, argv, envp);
  if (rc >= 0) {
    std::fflush(nullptr);
    std::exit(rc);
  }
  HOI_DD *first = hoi_cddr()->cur;
  if (com_faopt("kbtest") != 0) hoi_kbtest(first);
  if (ms().mpx == 1) hoi_wopen(first);
  hoi_cddr()->interactive = 0;
  char pid[16];
  std::snprintf(pid, sizeof pid, "%d", static_cast<int>(getpid()));
  hoi_mputenv("VEQ_PID", pid);
  // A main that cannot start (no object base, no start model) ends the
  // runtime with its code; a normal end with the application's status.
  int mainRc = 0;
  switch (hoi_mchoose(argc)) {
    case HOI_MAIN_DLL: mainRc = hoi_dmain(first, argc, argv); break;
    case HOI_MAIN_INTERACTIVE:
      hoi_cddr()->interactive = 1;
      mainRc = hoi_imain(first);
      break;
    case HOI_MAIN_EXTERNAL: mainRc = hoi_emain(first); break;
    default: break;
  }
  rc = hoi_mend();
  if (mainRc != 0) rc = mainRc;
  std::fflush(nullptr);
  std::exit(rc);
}

void hoi_kbtest(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->noTerminal != 0)
    std::fputs("hoi_kbtest: keyboard test not possible in background mode\n", stderr);
  hoi_wopen(dd);
  if (hoi_popen() != 0) {
    std::fputs("Error in pool handler connect\n", stderr);
    std::fflush(nullptr);
    std::exit(3);
  }
  // Rows of the soft keys (7), the status line (3) and the window handler
  // (8): init, open, the test window, close, kill.
  static const int kRows[] = {7, 3, 8};
  auto all = [dd](int slot) {
    for (int row : kRows) {
      const HOI_HROW *r = hoi_etab(row);
      if (r == nullptr || r->op[slot](dd) != 0) return false;
    }
    return true;
  };
  if (all(0) && all(2)) {
    // Headless, nobody types: the test waits until SIGTERM or Ctrl+C closes
    // its window.
    if ((root == nullptr || root->noTerminal == 0) && std::strcmp(pm_backendName(), "headless") == 0)
      veq_waitNotice("veqrun -kbtest");
    vth_kblay("Keyboard test", nullptr);
    all(3);
    all(1);
  }
  hoi_pclose();
  std::fflush(nullptr);
  std::exit(0);
}

int hoi_popen(void) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr) return 51;
  const char *base = com_genv("VEQ_OBJBASE");
  const char *dir = com_genv("VEQ_DIR");
  // The root record owns the path (malloc'd: hoi_kill frees it).
  const std::string path = (base != nullptr ? std::string(base) + "\\" : std::string()) + (dir != nullptr ? dir : "veq");
  char *copy = strdup(path.c_str());
  if (copy == nullptr) {
    std::fputs("hoi_popen: Memory overflow\n", stderr);
    return 51;
  }
  std::free(root->objBase);
  root->objBase = copy;
  int32_t *st = nullptr;
  int rc = fih_Open(&st);
  if (rc > 0) {
    std::fprintf(stderr, "hoi_popen: Not possible to connect koz_ph (object-file handler code %d)\n", rc);
    return rc;
  }
  fih_sperm(FIH_PERM_UNPROTECT | FIH_PERM_HANDLE);
  if (fih_TestDirectory(&st, root->objBase, nullptr) != 0) {
    // Where it was looked for, so that the cause shows.
    const char *paths = com_genv("VEQ_PATH");
    const char *sys = com_genv("VEQ_SYSPATH");
    std::fprintf(stderr, "hoi_popen: File %s not found (%s%s%s%s%s)\n", root->objBase,
                 paths != nullptr && paths[0] != '\0' ? "VEQ_PATH=" : "VEQ_PATH is not set",
                 paths != nullptr ? paths : "", sys != nullptr && sys[0] != '\0' ? ", VEQ_SYSPATH=" : "",
                 sys != nullptr ? sys : "", "; the object base needs its system directory");
    fih_Close();
    return 46;
  }
  if (root->form == nullptr) root->form = openGlobal("form", 0, "Text variable data", 2);
  if (root->customizing == nullptr) root->customizing = openGlobal("customizing", 12000, "Customizing data", 2);
  uint8_t *buf = nullptr;
  if (root->form == nullptr || root->customizing == nullptr || fih_BufAlloc(1280, &buf) != 0) {
    hoi_pclose();
    return 51;
  }
  rc = loadCustomizing("VEQ_KOZ_CUSTOM", "KOZCUS", root->objBase, &buf, root->customizing);
  if (rc == 0) rc = loadCustomizing("VEQ_CUSTOM", "VEQCUS", root->objBase, &buf, root->customizing);
  fih_BufFree(&buf);
  if (rc != 0) hoi_pclose();
  return rc;
}

int hoi_pclose(void) {
  fih_Close();
  if (HOI_ROOT *root = hoi_cddr()) {
    if (root->customizing != nullptr) tlv_close(root->customizing);
    if (root->form != nullptr) tlv_close(root->form);
    root->customizing = nullptr;
    root->form = nullptr;
  }
  return 0;
}

int hoi_wopen(HOI_DD *) {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->noTerminal != 0) {
    root->psHeight = 0;
    root->psWidth = 0;
    root->win1 = nullptr;
    root->win2 = nullptr;
  }
  if (vth_pmin() >= 0) ms().wi = 1;
  return 0;
}

int hoi_wclos(int rc) { return rc; }

HOI_DD *hoi_rload(HOI_DD *dd) { return dd; }

}  // extern "C"
