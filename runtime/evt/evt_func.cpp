// System events.
#include "veq/evt.h"

extern "C" {

int evt_iconize(void) { return 0; }
int evt_deiconize(void) { return 0; }
int evt_signal(int) { return 0; }
int evt_ddeExec(const char *, const char *, const char *) { return 0; }
int evt_ddeAdvise(const char *, const char *, const char *, const char *, const char *,
                  const char *) {
  return 0;
}
int evt_hotKey(const char *, int *, int *) { return 0; }
int evt_creator(const char *, int) { return 0; }
int evt_exit(int, int *, int *) { return 0; }
int evt_cancel(int *, int *) { return 0; }
int evt_continue(int *, int *) { return 0; }
int evt_help(int *, int *) { return 0; }
int evt_kill(void) { return 0; }
int evt_deactivate_dial(const char *, int, const char *, int) { return 0; }
int evt_activate_dial(const char *, int, const char *, int) { return 0; }
int evt_deactivate_app(void) { return 0; }
int evt_activate_app(void) { return 0; }
int evt_close_dial(void) { return 0; }
int evt_terminate(void) { return 0; }
int evt_rightMouseClick(int *, int *) { return 0; }
int evt_missingObject(const char *, const char *, int, int) { return 0; }

}  // extern "C"
