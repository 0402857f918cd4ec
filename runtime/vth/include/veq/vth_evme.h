// What the runtime host asks of the window handler's event layer: queueing
// a key event, polling the keyboard queue, the dialogue numbers that the
// handler keeps for input, and the wake-up for a pending signal.
//
// The keyboard queue is the window handler's ring of bytes (vth_pmkb in
// veq/vth.h); it is made on first use when the handler is not initialised,
// with the least size of 256 bytes.
#pragma once

extern "C" {

// Queues a key event (key type, key value) as the three bytes 28, type,
// value and marks an event pending: 1, or 0 when it cannot be queued.
int vth_evme_keyOp(int keyType, int keyValue);
// Takes the oldest queued three-byte entry (key event 28 or raw key 27),
// passing over single bytes before it: 1 with its second and third byte
// (either pointer may be null), 0 when none is queued.
int vth_evme_takeKey(int *keyType, int *keyValue);
// The number of queued entries (characters, raw keys, key events, wake-ups).
int vth_evme_keyCount(void);
// Between dialogue steps: marks an event pending when the keyboard queue
// holds a byte, else moves one entry of the key buffer into the queue
// (a character, or 28, type, value). The handler state (null without one).
void *vth_evkb(void);
// The depth of key reads waiting for the operator now (vth_gckb between
// its last look at the keyboard queue and the next key): 0 while none
// waits, e.g. for a key feed that must reach a reader, not a step on the
// way to one.
int vth_evme_readers(void);
// The key presses (WM_CHAR messages other than releases) the window
// handler has been given since it started, taken or refused: a key feed
// that types on the window system's keyboard knows from it when its keys
// have arrived.
int vth_evme_keyPresses(void);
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

// Stores a signal number in the handler state (0 clears it); for 1, when a
// current list window exists, posts the wake-up message to it.
void vth_ssig(int signo);
// The stored signal number.
int vth_ssig_get(void);
// Frees the keyboard queue (the handler's kill).
void vth_evme_freeQueue(void);

}  // extern "C"
