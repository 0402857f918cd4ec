// Event settings of the window handler that the interpreter installs around
// its waits (dialog boxes, animations): an event callback with the values
// it is called with for an exit, a menu choice, a tool-bar key and a box
// activation, and the dialogue-switch callback. Least form: the handler's
// own event sources are not yet tied to them; vth_evme_report raises an
// event as the handler will, for the runtime's callers and the tests.
#pragma once

extern "C" {

// The event callback: called with the installed value of the event.
typedef int (*VTH_EVCALLBACK)(int value);
// The dialogue-switch callback: called with the box whose dialogue the
// operator switched to.
typedef void *(*VTH_SWITCHBACK)(void *box);

// Each installs and returns the previous setting.
VTH_EVCALLBACK vth_evme_callBack(VTH_EVCALLBACK callback);
int vth_evme_exit(int value);
int vth_evme_menu(int value);
int vth_evme_toolBar(int value);
int vth_evme_activDB(int value);
VTH_SWITCHBACK vth_evme_switchBack(VTH_SWITCHBACK callback);
VTH_SWITCHBACK vth_evme_getSwitchBack(void);

// Raises an event: 0 exit, 1 menu, 2 tool bar, 3 box activation (each with
// its installed value; a menu choice first queues its soft key (type 4,
// menuKey) as a key record when menuKey is not 0), -2 a dialogue operation,
// -3 a key record queued for the dialogue. The callback's answer, or -1
// when no callback is installed or the event has no value (0).
int vth_evme_report(int event, int menuKey);
}  // extern "C"
