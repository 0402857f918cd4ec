// main of every bank server: the framework's callbacks on the server
// runtime. The program supplies its service table and ups_version.
#include "veq/bind.h"
#include "veq/upf.h"

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = upf_dispatch;
  ups_funcs.init = upf_init;
  ups_funcs.close = upf_close;
  ups_funcs.open = nullptr;
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
