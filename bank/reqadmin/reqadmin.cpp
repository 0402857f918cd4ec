// REQADMIN: the operator's program of the request distributor. It keeps the
// distributor loaded (LOAD), lists the distributor's active objects (INFO)
// or deletes one of them by its handle (DELETE). The distributor is linked
// to the program and its three entry points are taken by ordinal.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/kernel/module.h"
#include "veq/reqdist.h"
#include "veq/usage.h"

extern "C" const veq_ordinal veq_ordinals[];  // the distributor's table

namespace {

const char *const kManual[] = {
    "usage: REQADMIN LOAD | INFO | DELETE <handle>",
    "    the request distributor's administration (REQDIST, libreqdist.so, linked",
    "    to the program; its state is shared by the processes of the user's run",
    "    directory, VEQ_RUNDIR):",
    "    LOAD    keeps the distributor loaded, and its state alive, until the",
    "            process is ended (SIGTERM, Ctrl+C)",
    "    INFO    lists the active applications and requests, one line each",
    "    DELETE  deletes the application or request of that handle and prints",
    "            \"Borrando handle <h>, resultado <r>\" (0 deleted, 1 unknown)",
    "    Exit codes: 0 done; 1 a wrong command line (the usage in Spanish).",
    nullptr};

void *ordinal(uint32_t n) {
  for (const veq_ordinal *o = veq_ordinals; o->ordinal != 0; ++o)
    if (o->ordinal == n) return o->address;
  return nullptr;
}

int usage() {
  std::printf("Uso: REQADMIN <comando> <handle>\n");
  std::printf("Valores de <comando>:\n");
  std::printf("    LOAD    Carga la DLL REQDIST. Espera\n");
  std::printf("            pulsación de tecla para descargarla.\n");
  std::printf("    INFO    Produce un listado de los objetos activos.\n");
  std::printf("    DELETE  Elimina el objeto de handle <handle> de los objetos activos.\n");
  std::printf("\n   <handle> Sólo tiene sentido si <comando> = DELETE.\n");
  std::printf("            Representa el handle a ser borrado.\n");
  return 1;
}

std::string upper(const char *s) {
  std::string u(s);
  for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kManual, "REQADMIN")) return 0;
  if (argc < 2) return usage();
  auto check = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(ordinal(rd_ord_check));
  auto list = reinterpret_cast<int32_t (*)(std::FILE *)>(ordinal(rd_ord_list));
  auto del = reinterpret_cast<int32_t (*)(uint32_t)>(ordinal(rd_ord_delete));
  if (!check || !list || !del) return 2;
  check(0, 5);
  const std::string cmd = upper(argv[1]);
  if (cmd == "LOAD") {
    std::printf("DLL cargada............... \n");
    std::fflush(stdout);
    for (;;) usleep(3000000u);  // 3,000 ms steps until the process is ended
  }
  if (cmd == "INFO") {
    list(stdout);
    return 0;
  }
  if (cmd == "DELETE" && argc == 3) {
    const long handle = std::strtol(argv[2], nullptr, 10);
    if (handle != 0) {
      const int32_t rc = del(static_cast<uint32_t>(handle));
      std::printf("Borrando handle %ld, resultado %ld\n", handle, static_cast<long>(rc));
      return 0;
    }
  }
  return usage();
}
