// System events: the VEQ-Basic subroutines an application names in "curr"
// for window, signal, DDE, key and dialogue events. Each function answers 0
// when no subroutine is named, else the subroutine's answer: 1 continue,
// 2 "skip", 3 "exit", 4 "retry" (the item "retfunc" the subroutine leaves in
// "veqevent", compared exactly; any other value or none is 1). Functions
// with key results hand back the key type and key value the subroutine set
// (both 0 when it set none); the others queue a key the subroutine set for
// the window handler.
//
// The subroutine is named by a reference ("%curr.ICONSUB" and so on)
// resolved in the context of the current "dial" buffer; it is named when the
// resolved text is not empty and does not begin with '%'. While it runs,
// "veqevent" holds only the event's items and the item "event" with the
// event name; afterwards "curr" and "veqevent" hold again what they held
// before (the subroutine's changes to them are dropped).
//
// Until the VEQ-Basic interpreter is built no subroutine can run (com_gsub
// answers 51): an event whose subroutine cannot be run answers 0 like one
// without a subroutine, and so does an event while there is no "veqevent"
// buffer or no memory to save the buffers.
#pragma once

extern "C" {

// Reasons of evt_missingObject ("eventReason"); any other value is
// "UnknownError" (the object exists but could not be read).
enum : int { EVT_DIRNOTFOUND = 1, EVT_OBJNOTFOUND = 2 };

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
// Runs its subroutine at most once per process (later calls answer 0).
int evt_kill(void);
int evt_deactivate_dial(const char *deactRef, int deactNo, const char *actRef, int actNo);
int evt_activate_dial(const char *deactRef, int deactNo, const char *actRef, int actNo);
// Runs its subroutine with the Basic debugger off.
int evt_deactivate_app(void);
int evt_activate_app(void);
int evt_close_dial(void);
int evt_terminate(void);
int evt_rightMouseClick(int *keyType, int *keyValue);
// directory is cut before its first '.'; type is the object's type letter
// (its character code), shown as the two-letter file type.
int evt_missingObject(const char *directory, const char *object, int type, int reason);

}  // extern "C"
