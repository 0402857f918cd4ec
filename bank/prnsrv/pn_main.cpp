// PRNSRV's start, dispatch and client bookkeeping: the settings from the
// profile section named after the program or from the options, the service
// table, the retry of a failed initialisation, the table of 64 clients and
// the release of everything at the last client's close.
#include <cctype>
#include <cstring>

#include "pn_drv.h"
#include "pn_int.h"
#include "pn_pr2.h"
#include "veq/ups.h"

namespace veq::prnsrv {

namespace {

struct Process {
  Settings settings;
  int32_t clients[NCLIENTS] = {};
  std::atomic<bool> busy{false};
};

Process &proc() {
  static Process p;
  return p;
}

const ServiceEntry kTable[] = {
    {"init", prnsrv_init},
    {"terminate", prnsrv_terminate},
    {"Open", USR_OpenSubdev},
    {"Allocate", USR_OpenSubdev},
    {"LoadForm", prnsrv_form},
    {"Print", prnsrv_print},
    {"Read", prnsrv_read},
    {"WriteMSF", prnsrv_msf},
    {"GetStatus", prnsrv_getstatus},
    {"Release", prnsrv_rel},
    {"CheckPrinter", prnsrv_check},
    {"Close", USR_CloseSubdev},
    {"Deallocate", USR_CloseSubdev},
    {"Ident", prnsrv_ident},
    {"GetSWRel", prnsrv_ident},
    {"Abort", prnsrv_abort},
    {nullptr, nullptr},
};

// A profile text value: blanks and control characters dropped, an opening
// double quote dropped and the text ended at the closing one.
std::string cleanValue(const char *v) {
  std::string out;
  bool quoted = false;
  for (const char *p = v; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      if (quoted) break;
      quoted = true;
      continue;
    }
    if (c > 32) out += static_cast<char>(c);
  }
  return out;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The options "vVep:c:l:s:" in the usual form: "--" ends them, letters
// outside the string are passed over, a value is the rest of the argument
// or the next one.
void readOptions(int argc, char **argv) {
  Settings &s = proc().settings;
  for (int i = 1; i < argc && argv[i]; ++i) {
    const char *a = argv[i];
    if (a[0] != '-' || a[1] == '\0') break;
    if (std::strcmp(a, "--") == 0) break;
    for (const char *p = a + 1; *p; ++p) {
      const char c = *p;
      if (c == 'p' || c == 'c' || c == 'l' || c == 's') {
        const char *val = p[1] ? p + 1 : (i + 1 < argc ? argv[++i] : nullptr);
        if (!val) break;
        switch (c) {
          case 'p': s.port = val; break;
          case 'c': s.config = val; break;
          case 'l': s.printer = val; break;
          case 's': s.logsize = std::atoi(val); break;
        }
        break;
      }
      if (c == 'v') {
        ++s.loglevel;
        ++s.callloglevel;
      } else if (c == 'V') {
        ++s.callloglevel;
      } else if (c == 'e') {
        s.flags |= PRN_EVENTLOG;
      }
    }
  }
}

void readProfile(int answered, const char *printerName) {
  Settings &s = proc().settings;
  const char *sec = s.prog.c_str();
  char buf[128];
  auto text = [&](const char *key, std::string &out) {
    const int rc = veq_GetProfileString(sec, key, buf, sizeof buf);
    if (rc == 0 || rc == 93) {
      const std::string v = cleanValue(buf);
      if (!v.empty()) out = v;
    }
  };
  if (answered == 0) {
    const std::string v = cleanValue(printerName);
    if (!v.empty()) s.printer = v;
  }
  text("PrinterPort", s.port);
  text("ConfigFile", s.config);
  text("LogFileName", s.logname);
  if (veq_GetProfileString(sec, "LogLevel", buf, sizeof buf) == 0) {
    const std::string v = upper(buf);
    static const char *const words[] = {"INIT", "INFO", "TRACE", "WARNING", "ERROR"};
    for (int i = 0; i < 5; ++i)
      if (v.find(words[i]) != std::string::npos) {
        s.loglevel = s.callloglevel = 5 - i;
        break;
      }
  }
  int size = 0;
  if (veq_GetProfileInt(sec, "LogFileSize", &size) == 0) s.logsize = size;
  if (veq_GetProfileString(sec, "EventLogging", buf, sizeof buf) == 0) {
    const std::string v = upper(buf);
    if (v.find("ON") != std::string::npos || v.find("YES") != std::string::npos) s.flags |= PRN_EVENTLOG;
  }
}

// Runs "init" through the table; false when the table has none.
bool runInit(int argc, char **argv, int &rc) {
  const int ix = DSP_UpfDispatch("init");
  if (ix < 0) return false;
  rc = kTable[ix].fn(argc, argv);
  return true;
}

void enterClient(int32_t pid) {
  int32_t *t = proc().clients;
  for (int i = 0; i < NCLIENTS; ++i)
    if (t[i] == pid) return;
  for (int i = 0; i < NCLIENTS; ++i)
    if (t[i] == 0) {
      t[i] = pid;
      return;
    }
}

}  // namespace

Settings &settings() { return proc().settings; }
std::atomic<bool> &busy() { return proc().busy; }
const int32_t *clients() { return proc().clients; }
const ServiceEntry *DSP_Table() { return kTable; }

void PRN_ReadSettings(int argc, char **argv) {
  Settings &s = proc().settings;
  s = Settings{};
  std::string name = argc > 0 && argv[0] ? argv[0] : "PRNSRV";
  if (const auto sl = name.find_last_of("\\/"); sl != std::string::npos) name.erase(0, sl + 1);
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos) name.erase(dot);
  s.prog = upper(name);
  char buf[128] = {};
  const int rc = veq_GetProfileString(s.prog.c_str(), "PrinterName", buf, sizeof buf);
  if (rc == 95) readOptions(argc, argv);
  else readProfile(rc, buf);
}

int DSP_UpfDispatch(const char *name) {
  for (int i = 0; name && kTable[i].name; ++i)
    if (std::strcmp(kTable[i].name, name) == 0) return i;
  LOG_Printf(LOG_ERROR, "DSP_UpfDispatch: entry %s not found", name ? name : "");
  return -1;
}

void prn_init(int argc, char **argv) {
  PRN_ReadSettings(argc, argv);
  Settings &s = proc().settings;
  LOG_SetLevel(s.loglevel);
  if (s.callloglevel != 0) LOG_Open();
  LOG_SetLevel(veq_glg() ? s.callloglevel : s.loglevel);
  static const char *tag = "ups_init";
  LOG_Printf(LOG_INIT, "%s: initialisation of ups %s", tag, s.prog.c_str());
  if (s.printer.empty()) {
    LOG_Printf(LOG_ERROR, "%s: logical printer not specified", tag);
    return;
  }
  if (s.config.empty()) {
    LOG_Printf(LOG_ERROR, "%s: configuration file not specified", tag);
    return;
  }
  LOG_Printf(LOG_INIT, "%s: logical printer is %s", tag, s.printer.c_str());
  LOG_Printf(LOG_INIT, "%s: configuration file is %s", tag, s.config.c_str());
  LOG_Printf(LOG_INIT, "%s: loglevel is %d, if VEQ-log on then %d", tag, s.loglevel, s.callloglevel);
  char *av[] = {const_cast<char *>(s.prog.c_str()), const_cast<char *>("init"), nullptr};
  int rc = 0;
  if (!runInit(2, av, rc)) {
    LOG_Printf(LOG_ERROR, "%s: initialisation not possible", tag);
  } else if (rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: initialisation failed, error = %d", tag, rc);
  } else {
    LOG_Printf(LOG_INIT, "%s: initialisation OK", tag);
    s.flags |= PRN_INIT_OK;
  }
}

int16_t prn_func(int argc, char **argv, int, char **) {
  static const char *tag = "ups_func";
  Settings &s = proc().settings;
  LOG_NewCall();
  if (!(s.flags & PRN_INIT_OK)) {
    if (!(s.flags & PRN_RETRY)) {
      LOG_Printf(LOG_ERROR, "%s: ups not initiated!", tag);
      s.flags |= PRN_RETRY;
      return 4;
    }
    LOG_Printf(LOG_ERROR, "%s: retry initialization!", tag);
    int rc = 0;
    if (!runInit(argc, argv, rc) || rc != 0) {
      LOG_Printf(LOG_ERROR, "%s: initialisation failed (again)", tag);
      return 4;
    }
    LOG_Printf(LOG_INIT, "%s: initialization OK!", tag);
    s.flags = (s.flags & ~PRN_RETRY) | PRN_INIT_OK;
  }
  if (argc < 2 || !argv[1]) {
    LOG_Printf(LOG_ERROR, "%s: no function name in call", tag);
    return 1;
  }
  // While a module reads on its own thread, that thread uses the call
  // record and the log level: only "Abort" is served, and it leaves both.
  if (busy().load()) {
    const int ix = DSP_UpfDispatch(argv[1]);
    if (ix < 0) return 1;
    if (std::strcmp(argv[1], "Abort") != 0) return 601;
    return static_cast<int16_t>(kTable[ix].fn(argc, argv));
  }
  LOG_SetLevel(veq_glg() ? s.callloglevel : s.loglevel);
  LOG_Printf(LOG_INFO, "%s: call ups( %s, %s)", tag, argv[0] ? argv[0] : "", argv[1]);
  CallRecord &c = call();
  c.client = veq_gpid();
  c.options = (s.flags & PRN_EVENTLOG) ? OPT_EVENTLOG : 0;
  c.subdev = -1;
  c.printline = 0;
  c.hasdata = false;
  c.data.clear();
  enterClient(c.client);
  const int ix = DSP_UpfDispatch(argv[1]);
  if (ix < 0) return 1;
  const int rc = kTable[ix].fn(argc, argv);
  LOG_Printf(LOG_INFO, "%s: return from prnsrv_()-function (index %d) is %d", tag, ix, rc);
  return static_cast<int16_t>(rc);
}

void prn_close_pid(int32_t pid) {
  Settings &s = proc().settings;
  LOG_NewCall();
  call().client = pid;
  if (const int ix = DSP_UpfDispatch("terminate"); ix >= 0) {
    char *av[] = {const_cast<char *>(s.prog.c_str()), const_cast<char *>("terminate"), nullptr};
    kTable[ix].fn(2, av);
  }
  int others = 0;
  for (int32_t &c : proc().clients) {
    if (c == pid) c = 0;
    else if (c != 0) ++others;
  }
  LOG_Printf(LOG_INFO, "ups_close: Process %d terminated", static_cast<int>(pid));
  if (others > 0) return;
  LST_FreeLists();
  LOG_Close();
  s.prog.clear();
  s.printer.clear();
  s.config.clear();
  s.port.clear();
  s.logname.clear();
}

// The ident record of PRNSRV.
struct Ident {
  const char *family, *product, *platform, *release, *turnover, *date, *time, *relname, *descr;
};
constexpr Ident kIdent = {"QOV",      "PRNSRV",   "OS2 32",    "1.1.4", "18b",
                          "98-10-15", "14:00:00", "VEQ-ZORVA", "Extended version of Teller Printer UPS (QLR-UPS)"};

int prnsrv_ident(int, char **) {
  // Appended in place: GCC 12 warns (-Warray-bounds) about a chain of
  // string temporaries here once it inlines more of them.
  std::string t = "Family: ";
  for (const char *part : {kIdent.family, "  Product: ", kIdent.product, "  Platform: ", kIdent.platform,
                           "  Release: ", kIdent.release, "  Turnover: ", kIdent.turnover})
    t += part;
  return PAC_PackItem(t.c_str(), "ident");
}

int prnsrv_abort(int, char **) {
  // Only the AP module reads on a thread of its own; with any other there
  // is nothing that an abort could stop.
  return APP_IsModule() ? APP_Abort() : 1;
}

void PRN_Reset() {
  APP_Reset();
  TEP_Reset();
  LOG_Close();
  LST_FreeLists();
  FIL_QuickDirty();
  proc().settings = Settings{};
  for (int32_t &c : proc().clients) c = 0;
  proc().busy = false;
  call() = CallRecord{};
  printer() = PrinterRecord{};
  device() = DeviceState{};
  PR2_ClosePort();
  pr2().resetDone = false;
  pr2().last = veq::kernel::line_counts{};
}

}  // namespace veq::prnsrv
