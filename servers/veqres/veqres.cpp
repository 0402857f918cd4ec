// veqres: the operator's tool for the local ambassador. Sends the
// administrative requests its options name (reload the capability files,
// preload a server, logging on or off, status file, stop), enters or
// removes the ambassador's start in the user session's start-up script,
// and reports in a message box. Without a work option it reloads the
// capability files and writes the status file.
//
// Exit: 0; 1 the window cannot be made or an unknown option; 44 the
// ambassador cannot be reached; else the failing request's result.
#include <cstdio>
#include <string>

#include "res_int.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/usage.h"

namespace {

const char *const kManual[] = {
    "NAME",
    "    veqres - reset tool of the VEQ ambassador",
    "",
    "SYNOPSIS",
    "    veqres [-install] [-start] [-reload] [-load server] [-adv] [-logon]",
    "           [-logoff] [-mem] [-status] [-kill] [-delete] [-msg] [-tam]",
    "    veqres -help | -info | -date",
    "",
    "DESCRIPTION",
    "    Sends administrative requests to this user's ambassador (veqtam) and",
    "    enters or removes the ambassador's start in the start-up script of",
    "    the user's session. The work of the options is done in this order;",
    "    the first that fails ends the tool:",
    "    -install      enter the ambassador's start (tamstart) in the script",
    "    -start        nothing: the ambassador starts with the session",
    "    -reload       reload the capability (radaze) files",
    "    -load server  start the server now, with the tool's environment",
    "    -adv          advertise the ambassador's pipe to the name server",
    "    -logon        switch the logging of the ambassador and servers on",
    "    -logoff       switch it off",
    "    -mem          let the ambassador check its memory",
    "    -status       let the ambassador write its status file tam.sts",
    "                  into the run directory",
    "    -kill         stop the ambassador and its servers",
    "    -delete       turn the ambassador's start in the script into",
    "                  comments",
    "    Without any of them the tool works as if -status -reload were given.",
    "    A report headed \"Reset VEQTAM\" lists the work done.",
    "    -msg          print no report, and no notice when the ambassador",
    "                  is not running; errors are still printed",
    "    -tam          accepted, without effect",
    "    Exit codes: 0 done; 1 an unknown option; 44 the ambassador is not",
    "    running; else the result of the request that failed.",
    "",
    "ENVIRONMENT",
    "    TAM_PORT      the ambassador's pipe",
    "                  (default \\usr\\tmp\\kozport\\KOZ_TAM)",
    "    VEQ_RUNDIR    the run directory of the user's pipes and of tam.sts",
    "                  (default $XDG_RUNTIME_DIR/veq, else /tmp/veq-<uid>)",
    "    VEQ_STARTUP   the start-up script (default $HOME/.profile)",
    "    VEQ_DCTIMEOUT connect retries and time-outs of the ambassador's pipe",
    "",
    "EXAMPLE",
    "    veqres -reload -status",
    "    veqres -msg -kill",
    "",
    nullptr,
};

enum Opt { INSTALL, START, RELOAD, LOAD, ADV, LOGON, LOGOFF, MEM, STATUS, KILL, DELETE, NOPTS };
const char *const kNames[NOPTS] = {"install", "start", "reload", "load",  "adv",   "logon",
                                   "logoff",  "mem",   "status", "kill",  "delete"};

void manual() {
  com_info(kManual, "veqres");
}

}  // namespace

int main(int argc, char **argv) {
  res_setprogname(argc > 0 ? argv[0] : "veqres");
  comOpenDll();
  if (!res_win()) {
    res_winEnd();
    return 1;
  }
  auto finish = [](int code) {
    comCloseDll();
    res_winEnd();
    return code;
  };
  // The usage options in their other spellings (--help, -?) as well.
  for (int i = 1; i < argc; ++i) {
    if (veq_usageOpt(argv[i]) == VEQ_USAGE_HELP) {
      manual();
      return finish(0);
    }
  }
  if (wcu_gopt(argc, argv, "date")) {
    com_date("veqres");
    return finish(0);
  }
  if (wcu_gopt(argc, argv, "info") || wcu_gopt(argc, argv, "help")) {
    manual();
    return finish(0);
  }
  bool opt[NOPTS] = {};
  bool any = false;
  for (int i = 0; i < NOPTS; ++i) any |= (opt[i] = wcu_gopt(argc, argv, kNames[i]) != 0);
  const bool noBoxes = wcu_gopt(argc, argv, "msg") != 0;
  wcu_gopt(argc, argv, "tam");
  if (!any) opt[STATUS] = opt[RELOAD] = true;
  if (const char *bad = wcu_fopt(argc, argv)) {
    res_perror(std::string(res_progname()) + ": illegal option " + bad + "\n");
    return finish(1);
  }
  if (argc > 1 && !opt[LOAD]) {
    manual();
    return finish(0);
  }
  std::string report;
  int rc = 0;
  const char *server = argc > 1 ? argv[1] : "";
  for (int i = 0; i < NOPTS && rc == 0; ++i) {
    if (!opt[i]) continue;
    switch (i) {
      case INSTALL:
        if (!(rc = res_tam_install())) report += "VEQTAM service has been installed\n";
        break;
      case START:
        if (!(rc = res_tam_start())) report += "VEQTAM service has been started\n";
        break;
      case RELOAD:
        if (!(rc = res_tam_reload(noBoxes))) report += "Capability (radaze) files reloaded\n";
        break;
      case LOAD:
        if (!(rc = res_tam_load(noBoxes, server))) report += "UPS has been loaded\n";
        break;
      case ADV:
        if (!(rc = res_tam_advertise(noBoxes)))
          report += "VEQTAM port name has been re-advertised to the name server\n";
        break;
      case LOGON:
        if (!(rc = res_tam_logon(noBoxes))) report += "VEQTAM logging turned on (" + res_statusDir() + "tam.log)\n";
        break;
      case LOGOFF:
        if (!(rc = res_tam_logoff(noBoxes))) report += "VEQTAM logging turned off\n";
        break;
      case MEM:
        if (!(rc = res_tam_mem(noBoxes))) report += "VEQTAM has checked its memory\n";
        break;
      case STATUS:
        if (!(rc = res_tam_status(noBoxes))) report += "VEQTAM status written to " + res_statusDir() + "tam.sts\n";
        break;
      case KILL:
        if (!(rc = res_tam_kill(noBoxes))) report += "VEQTAM process has been terminated\n";
        break;
      case DELETE:
        if (!(rc = res_tam_delete())) report += "VEQTAM service has been deleted\n";
        break;
    }
  }
  if (rc == 0 && !noBoxes) res_msgbox("Reset VEQTAM", report);
  // A load without a server name has shown its error and ends with 0.
  return finish(rc < 0 ? 0 : rc);
}
