// The form handler of the sample note control: the form entry points the
// control reaches through the runtime's callbacks. Each answers a value
// that shows which entry ran and what it got. The runtime calls every form
// procedure with four arguments, so each takes four.
#include <cstdint>

#define NOTE_API extern "C" __attribute__((visibility("default")))

NOTE_API intptr_t frmConsist(intptr_t data, intptr_t buffer, intptr_t, intptr_t) { return 100 + data + (buffer ? 1000 : 0); }
NOTE_API intptr_t frmCopy(intptr_t data, intptr_t, intptr_t, intptr_t) { return 200 + data; }
NOTE_API intptr_t frmCreate(intptr_t buffer, intptr_t nid, intptr_t, intptr_t) { return 300 + nid + (buffer ? 1000 : 0); }
NOTE_API intptr_t frmPack(intptr_t data, intptr_t, intptr_t, intptr_t) { return 400 + data; }
NOTE_API intptr_t frmRemove(intptr_t data, intptr_t, intptr_t, intptr_t) { return 500 + data; }
NOTE_API intptr_t frmUnpack(intptr_t, intptr_t, intptr_t, intptr_t value) { return 600 + value; }
NOTE_API intptr_t frmExchange(intptr_t request, intptr_t, intptr_t, intptr_t) { return request ? 700 : 0; }
// For gtc_op: the control's current value and the buffer id as it got them.
NOTE_API intptr_t noteForm(intptr_t current, intptr_t buffer, intptr_t, intptr_t) {
  return current * 10 + (buffer ? 1 : 0);
}
