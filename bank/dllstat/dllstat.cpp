// DLLSTAT: lists the processes that use one of the bank's small libraries
// (its user registry) and changes the verbose level of one of them. The
// library is loaded by module name, which makes this program one of its
// users too: the last index, its own, is left out of the listing.
#include <cstdio>
#include <cstdlib>

#include "veq/kernel/module.h"
#include "veq/usage.h"

namespace {

namespace kn = veq::kernel;

using int_fn = int (*)(void);
using int_int_fn = int (*)(int);
using text_fn = const char *(*)(int);
using change_fn = void (*)(int, int);

const char *const kManual[] = {
    "usage: DLLSTAT <library> [<index> <verbose>]",
    "    loads a small bank library by module name (TASKREG, TELBANK ...; along",
    "    VEQ_LIBPATH) and lists the processes that use it now: index, process id,",
    "    verbose level and sign-on time; with an index of the listing and a level,",
    "    marks that user with '*' and sets its verbose level (shown at the next run).",
    "    Exit codes: 0 listed; 1 a wrong command line, or an index that names no",
    "    user listed; 2 the library cannot be loaded or has no user registry.",
    nullptr};

int usage() {
  std::printf("Uso: dllstat <nombre de la DLL> [ <indice> <verbose> ]\n");
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kManual, "DLLSTAT")) return 0;
  if (argc != 2 && argc != 4) return usage();
  int index = 0, level = 0;
  if (argc == 4) {
    index = std::atoi(argv[2]);
    level = std::atoi(argv[3]);
  }
  kn::module dll;
  if (const kn::err e = kn::module::load(argv[1], dll); e != kn::err::ok) {
    std::printf("Error %d en llamada a DosLoadModule (¿Existe la DLL '%s'?)\n", static_cast<int>(e), argv[1]);
    return 2;
  }
  if (dll.path().empty()) {
    std::printf("Error %d en llamada a DosQueryModuleName\n", static_cast<int>(kn::err::not_found));
    return 2;
  }
  std::printf("Nombre completo de la DLL: '%.255s'\n\n", dll.path().c_str());
  auto own_index = reinterpret_cast<int_fn>(dll.symbol("IndiceUsuario"));
  auto active = reinterpret_cast<int_fn>(dll.symbol("UsuariosActivos"));
  auto pid_of = reinterpret_cast<int_int_fn>(dll.symbol("UserPid"));
  auto signon = reinterpret_cast<text_fn>(dll.symbol("SignOnTime"));
  auto verbose = reinterpret_cast<int_int_fn>(dll.symbol("UserVerbose"));
  auto change = reinterpret_cast<change_fn>(dll.symbol("ChangeVerbose"));
  if (!own_index || !active || !pid_of || !signon || !verbose || !change) {
    std::printf("La DLL no incluye características DLLF\n");
    return 2;
  }
  std::printf("La DLL incluye características DLLF\n\n");
  const int me = own_index();
  const int users = active();
  if (users <= 1) {
    std::printf("No hay usuarios activos en este momento.\n");
    return 0;
  }
  std::printf("Usuarios activos:%d\n\n", users - 1);
  std::printf("Indice     Pid(dec)  Pid(hex)  Verbose         Fecha/hora entrada\n");
  std::printf("-----------------------------------------------------------------\n");
  bool listed = false;  // the index given is one of the users listed
  for (int i = 1; i < me; ++i) {
    const int pid = pid_of(i);
    if (pid == 0) continue;  // detached
    const bool marked = i == index;
    listed = listed || marked;
    std::printf("   %3d       %5d      %4x        %2d%c  %s\n", i, pid, static_cast<unsigned>(pid), verbose(i),
                marked ? '*' : ' ', signon(i));
  }
  if (index != 0) {
    // Only a user listed above is changed: any other index names nobody
    // (or this program itself), and saying it was changed would be false.
    if (!listed) {
      std::printf("\n* No hay ningún usuario activo con el índice %d\n", index);
      return 1;
    }
    change(index, level);
    std::printf("\n* Ahora al usuario %d se le ha asignado el verbose %d\n", index, level);
  }
  return 0;
}
