// veqrload: the repository load server, a server program of the server
// runtime. Callbacks: ups_init ("help"/"info" print the manual page, "date"
// the build line, both end the program), ups_func per request (udl_func),
// and the close callback, which forgets a client and ends the client call
// library when the last one has gone.
#include <cstdlib>
#include <cstring>

#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/udl.h"
#include "veq/ups.h"
#include "veq/upx.h"

namespace {

const char *const kManual[] = {
    "NAME", "\tveqrload - VEQ repository load UPS\t\t\t\tVEQ", "", "SYNOPSIS",
    "\tCalled as a UPS from the VEQ creators and utilities", "", "DESCRIPTION", "", "ENVIRONMENT", "", nullptr,
};

int option(int argc, char **argv, const char *text) {
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-' && std::strstr(argv[i] + 1, text)) return i;
  return 0;
}

void init(int argc, char **argv) {
  if (option(argc, argv, "help") || option(argc, argv, "info") || option(argc, argv, "?")) {
    com_info(kManual, "veqrload");
    std::exit(0);
  }
  if (option(argc, argv, "date")) {
    com_date("veqrload");
    std::exit(0);
  }
}

int16_t func(int argc, char **argv, int, char **) {
  // Parameter 6 of "fielddef" as a TLV buffer, when it is one.
  // The image's own length (bytes 2-3, the 4-byte header counted) is
  // trusted only within the bytes the request carried.
  int type = 0, have = 0;
  char *copy = nullptr;
  const uint8_t *tlv = nullptr;
  uint32_t len = 0;
  if (veq_gpar(6, &type, &copy, &have) && copy && type == UPS_T_TLV && have >= 4) {
    const auto *b = reinterpret_cast<const uint8_t *>(copy);
    len = uint32_t(b[2]) << 8 | b[3];
    if (len > uint32_t(have)) len = uint32_t(have);
    if (len >= 4) tlv = b + 4, len -= 4;
  }
  const int rc = veq::udl::udl_func(veq_gpid(), argc, argv, tlv, len);
  std::free(copy);
  return int16_t(rc);
}

void closeClient(UPS_CLNT *client) {
  if (!client) return;
  veq::udl::udl_client_gone(client->pid);
  for (int32_t c : veq::udl::udl_state().clients)
    if (c) return;
  upx_end();
}

}  // namespace

int main(int argc, char **argv, char **envp) {
  ups_funcs.init = init;
  ups_funcs.func = func;
  ups_funcs.close = closeClient;
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
