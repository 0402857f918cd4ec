// System events: the VEQ-Basic subroutines an application names in "curr"
// for window, signal, DDE, key and dialogue events. Each function answers 0
// when no subroutine is named, else the subroutine's answer: 1 continue,
// 2 "skip", 3 "exit", 4 "retry". Functions with key results hand back the
// key type and key value the subroutine set (both 0 when it set none).
#pragma once

extern "C" {

int evt_iconize(void);
int evt_deiconize(void);
int evt_signal(int signo);
int evt_ddeExec(const char *application, const char *topic, const char *command);
int evt_ddeAdvise(const char *reference, const char *application, const char *topic,
                  const char *serverItem, const char *item, const char *contents);
int evt_hotKey(const char *reference, int *keyType, int *keyValue);
int evt_creator(const char *subroutine, int action);
int evt_exit(int kind, int *keyType, int *keyValue);
int evt_cancel(int *keyType, int *keyValue);
int evt_continue(int *keyType, int *keyValue);
int evt_help(int *keyType, int *keyValue);
int evt_kill(void);
int evt_deactivate_dial(const char *deactRef, int deactNo, const char *actRef, int actNo);
int evt_activate_dial(const char *deactRef, int deactNo, const char *actRef, int actNo);
int evt_deactivate_app(void);
int evt_activate_app(void);
int evt_close_dial(void);
int evt_terminate(void);
int evt_rightMouseClick(int *keyType, int *keyValue);
int evt_missingObject(const char *directory, const char *object, int type, int reason);

}  // extern "C"
