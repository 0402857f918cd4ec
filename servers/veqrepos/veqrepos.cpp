// veqrepos: the repository, the data dictionary of the application's
// objects. A server of the server runtime that runs one dictionary command
// per request; started without UPS_PORT, the command shell over standard
// input.
#include "dd.h"
#include "veq/bind.h"
#include "veq/ups.h"

namespace {

void onInit(int argc, char **argv) { veqrepos_init(argc, argv); }

int16_t onFunc(int count, char **params, int argc, char **argv) { return veqrepos_func(count, params, argc, argv); }

void onClose(UPS_CLNT *client) {
  if (client) veqrepos_close(client->pid, client->uid, client->gid, client->node);
}

}  // namespace

int main(int argc, char **argv, char **envp) {
  ups_funcs.init = onInit;
  ups_funcs.func = onFunc;
  ups_funcs.close = onClose;
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
