// veqprint: the print server. A server program of the server runtime that
// prints documents, electronic forms and plain files and answers questions
// about the printers; started without UPS_PORT it runs the one order of its
// command line and ends with its code.
#include <vector>

#include "tdp_int.h"
#include "veq/bind.h"
#include "veq/ups.h"

namespace {

void ups_init(int argc, char **argv) { veq::tdp::tdp_init(argc, argv); }

int16_t ups_func(int count, char **params, int, char **) {
  veq::tdp::Request req;
  req.count = count;
  req.params = params;
  for (int i = 0; i < count; ++i) {
    int type = 0;
    veq_get_par(static_cast<unsigned>(i), &type);
    req.isBuffer.push_back(type == UPS_T_TLV);
  }
  return static_cast<int16_t>(veq::tdp::tdp_func(req));
}

void ups_close(UPS_CLNT *) {}

}  // namespace

int main(int argc, char **argv, char **envp) {
  ups_funcs.init = ups_init;
  ups_funcs.func = ups_func;
  ups_funcs.close = ups_close;
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
