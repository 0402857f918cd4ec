// PRNSRV: the teller-printer server, a program of the server runtime.
#include "pn_int.h"
#include "veq/bind.h"
#include "veq/ups.h"

namespace {

const char *const kUsage[] = {
    "usage: PRNSRV [-c config] [-l printer] [-p port] [-s entries] [-e] [-v|-V]...",
    "    (a server: the ambassador, veqtam, starts it when a client loads it)",
    "    the teller-printer server; without a section PRNSRV holding",
    "    PrinterName in the profile, -c names the printer configuration file,",
    "    -l the logical printer in it, -p the port (\"COM1:9600,ODD,8,1,200\"),",
    "    -s the log entries before the log wraps (100), -e event logging,",
    "    -v a log level more (log and call log), -V a call-log level more",
    nullptr,
};

void onClose(UPS_CLNT *c) { veq::prnsrv::prn_close_pid(c ? c->pid : 0); }
int16_t onFunc(int argc, char **argv, int pargc, char **pargv) {
  return veq::prnsrv::prn_func(argc, argv, pargc, pargv);
}
void onInit(int argc, char **argv) { veq::prnsrv::prn_init(argc, argv); }

}  // namespace

int main(int argc, char **argv, char **envp) {
  ups_funcs.usage = kUsage;
  ups_funcs.func = onFunc;
  ups_funcs.init = onInit;
  ups_funcs.close = onClose;
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
