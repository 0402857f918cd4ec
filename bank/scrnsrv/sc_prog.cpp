// SCRNSRV: the 3270 screen server, a program of the server runtime.
#include "sc_int.h"
#include "veq/bind.h"
#include "veq/ups.h"

namespace {

const char *const kUsage[] = {
    "usage: SCRNSRV [-v level] [-V level]",
    "    (a server: the ambassador, veqtam, starts it when a client loads it)",
    "    the 3270 screen server: commands 00 to 14, 88 and 99 on the 3270",
    "    sessions named by VEQ_HLLAPI_<letter> (host:port); the level is the",
    "    number of characters of the option's text; the log is LU2.LOG in TMP",
    nullptr,
};

void onClose(UPS_CLNT *) { veq::scrnsrv::sc_close(); }
int16_t onFunc(int argc, char **argv, int, char **) { return veq::scrnsrv::sc_func(argc, argv); }
void onInit(int argc, char **argv) { veq::scrnsrv::sc_init(argc, argv); }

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
