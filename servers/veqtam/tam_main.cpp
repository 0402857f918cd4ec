// veqtam, the ambassador: main and its options.
//
//   veqtam [-icon] [-help|-info] [-date]
//
// Exit codes: 0 after a stop request, and after -help, -info and -date; 2
// an unknown argument (nothing is started); 11 when the request loop ends without
// one; the codes of a failed start (17 no memory, 18, 14, the pipe's
// transport code as a positive number) otherwise.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tam_int.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/usage.h"

int tam_init();

namespace {

// The manual page; com_info ends it with the ident line.
const char kManualPage[] =
    "NAME\n"
    "    veqtam - the VEQ ambassador\n"
    "SYNOPSIS\n"
    "    veqtam [-icon] [-help | -info] [-date]\n"
    "DESCRIPTION\n"
    "    Starts the servers of this workstation on request from the capability\n"
    "    (\".tb\") files, hands out their pipe names, shares or multiplies their\n"
    "    instances, supervises and stops them, and forwards requests to the\n"
    "    ambassadors of other nodes.\n"
    "ENVIRONMENT\n"
    "    TAM_PORT      the ambassador's pipe (default \\usr\\tmp\\kozport\\KOZ_TAM)\n"
    "    VEQ_PPORT     directory of the servers' pipes (default \\usr\\tmp\\kozport)\n"
    "    VEQ_RADAZE    capability files and directories, separated by ';'\n"
    "    VEQ_NODES     server nodes, separated by ','\n"
    "    VEQ_NODENAME  the ambassador's node name (default: the host's); lets\n"
    "                  several ambassadors of one host be several nodes\n"
    "    VEQ_RECOVERY  'n...' switches recovery off\n"
    "    TAM_ADMGROUP  group (name or number) whose members may send\n"
    "                  administrative requests besides the ambassador's user\n"
    "EXAMPLE\n"
    "    VEQ_RADAZE=$HOME/veq/radaze veqtam &\n"
    "DEBUGGING\n"
    "    Request 0x8804 (veqres -logon) switches logging on; request 0x8802\n"
    "    writes the status file tam.sts into the run directory.\n";
const char *const kManual[] = {kManualPage, nullptr};

}  // namespace

int main(int argc, char **argv) {
  comOpenDll();
  tam_cur.argv0 = argc > 0 ? argv[0] : "veqtam";
  bool icon = false;
  // Every option is looked at before anything starts: a usage option, or
  // one the ambassador does not know, ends it at once.
  for (int i = 1; i < argc; ++i) {
    if (const int opt = veq_usageOpt(argv[i])) {
      veq_usagePrint(opt == VEQ_USAGE_HELP ? kManual : nullptr, "veqtam");
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-icon")) {
      icon = true;
      continue;
    }
    std::fprintf(stderr, "veqtam: unknown argument \"%s\" (veqtam -help shows the usage)\n", argv[i]);
    return 2;
  }
  try {
    tam_os2(icon);
    tam_sup_init();
    const int rc = tam_init();
    if (rc != 0) tam_exit(rc < 0 ? -rc : rc);
    const int crc = tam_chcap();
    if (crc != 0) {
      tam_terminate("Error when reading tam capabilities", crc);
      tam_exit(crc);
    }
    std::printf("ready %d\n", static_cast<int>(getpid()));
    std::fflush(stdout);
    tam_reqh();
  } catch (const std::bad_alloc &) {
    tam_merr();
  }
  if (!tam_cur.term) {
    tam_terminate("Main thread terminates unexpectedly", 11);
    tam_exit(11);
  }
  tam_exit(tam_cur.exitcode);
}
