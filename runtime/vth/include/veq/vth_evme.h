// What the runtime host asks of the window handler's event layer: queueing
// a key event, polling the keyboard queue, the dialogue numbers that the
// handler keeps for input, and the wake-up for a pending signal.
//
// Least form until the window handler is built: the keyboard queue is a
// process-wide queue of key records (28, key type, key value) that nothing
// but these functions and their callers read, the wake-up only stores the
// signal number (no message loop runs yet to be woken), and the dialogue
// numbers are kept without any window being touched.
#pragma once

extern "C" {

// Queues a key event (key type, key value) as a three-byte key record and
// marks an event pending: 1, or 0 when it cannot be queued.
int vth_evme_keyOp(int keyType, int keyValue);
// Takes the oldest queued key event: 1 with its type and value (either
// pointer may be null), 0 when the queue is empty.
int vth_evme_takeKey(int *keyType, int *keyValue);
// The number of queued key events.
int vth_evme_keyCount(void);
// Polls the keyboard queue and marks an event pending when a key waits:
// 1 when one waits, else 0.
int vth_evkb(void);
// 1 while an event is marked pending (set by vth_evme_keyOp and vth_evkb,
// cleared when the queue has been emptied by vth_evme_takeKey).
int vth_evme_pending(void);

// Records the main (parallel) dialogue number and the dialogue number that
// input goes to.
void vth_dial(int mainDialNo, int dialNo);
// The recorded main dialogue number and input dialogue number (0 before the
// first vth_dial).
int vth_dial_GetMainDialNo(void);
int vth_dial_GetDialNo(void);

// Stores a signal number in the handler state (0 clears it); the window
// handler's message loop is woken for 1 once it exists.
void vth_ssig(int signo);
// The stored signal number.
int vth_ssig_get(void);

}  // extern "C"
