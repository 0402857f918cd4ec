// Start of a small server: its options "help", "info" and "date", and main.
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/usk.h"

extern "C" {

void usk_opts(const char *program, const char *const *manpage) {
  if (com_faopt("help") || com_faopt("info") || com_faopt("?")) {
    static const char *const none[] = {nullptr};
    com_info(manpage ? manpage : none, program);
    ups_exit(0);
  }
  if (com_faopt("date")) {
    com_date(program);
    ups_exit(0);
  }
}

void usk_main(int argc, char **argv, char **envp) {
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}

}  // extern "C"
