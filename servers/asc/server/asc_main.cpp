// veqascii: the ASCII converter server. A server program of the server
// runtime; clients reach it by name through the ambassador.
//
// Callbacks: ups_init once with the start arguments ("help"/"info" print
// the manual page and "date" the ident line, both ending the program;
// "-v" sets the output version-control id), ups_func per request
// (asc_reqh), and ups_close, which closes the object-file handler at the
// end (the kill callback).
#include <cstdlib>
#include <cstring>

#include "asc_srv.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_misc.h"
#include "veq/ups.h"

namespace {

const char *const kManual[] = {
    "NAME", "\tveqascii - VEQ ascii converter \t\t\t\t\tVEQ", "", "SYNOPSIS", "\tCalled as a UPS", "", "DESCRIPTION", "",
    "ENVIRONMENT", "", nullptr,
};

// The index of the first argument that begins with '-' and holds text.
int option(int argc, char **argv, const char *text) {
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-' && std::strstr(argv[i] + 1, text)) return i;
  return 0;
}

void ups_init(int argc, char **argv) {
  if (option(argc, argv, "help") || option(argc, argv, "info") || option(argc, argv, "?")) {
    com_info(kManual, "veqascii");
    std::exit(0);
  }
  if (option(argc, argv, "date")) {
    com_date("veqascii");
    std::exit(0);
  }
  veq::asc::asc_init(argc, argv);
}

int16_t ups_func(int count, char **items, int, char **) { return int16_t(veq::asc::asc_reqh(count, items)); }

void ups_close() { fih_Close(); }

}  // namespace

int main(int argc, char **argv, char **envp) {
  ups_funcs.init = ups_init;
  ups_funcs.func = ups_func;
  ups_funcs.kill = ups_close;
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
