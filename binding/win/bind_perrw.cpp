// com_perror, window build: the report in a message box on the desktop,
// titled with the program's name; the program goes on.
#include <string>

#include "veq/bind_mbox.h"
#include "veq/bind_perr.h"
#include "veq/pm_ctl.h"

extern "C" {

int com_perror(const char *text) {
  // The first word of the command line as the module's context holds it.
  const COM_DLL *ctx = comGetDllHandle();
  std::string title;
  if (ctx && ctx->argc > 0 && ctx->argv && ctx->argv[0]) {
    title = ctx->argv[0];
    title = title.substr(0, title.find_first_of(" \t"));
  }
  if (title.empty()) title = "VEQ";
  return static_cast<int>(com_msgbox(text ? text : "", title.c_str(), MB_OK | MB_NOICON));
}

}  // extern "C"
