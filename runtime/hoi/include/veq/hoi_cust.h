// Customizing texts, signals and runtime hooks of the runtime host.
//
// hoi_custom answers the text of a short customizing key from the root
// record's "customizing" buffer (filled from the customizing objects at
// start-up); hoi_signal/hoi_xsignal take a signal for the running dialogue;
// hoi_proc installs the notification hook of the external main.
//
// A signal first raises the system event "signal"; only a signal that no
// subroutine handled becomes the pending signal. Least forms of services
// that are not built yet: no event subroutine can run before the VEQ-Basic
// interpreter exists (so every signal goes the pending-signal way), and the
// window handler's wake-up only stores the number (veq/vth_evme.h). The
// notification hook is only kept; the external main that calls it comes
// later.
#pragma once

#include <cstdint>

extern "C" {

// The text of the customizing item named key. A text beginning with '%' is
// resolved as a data reference (the "customizing" buffer as local and
// default buffer, the current "dial" buffer as dialogue buffer). When there
// is no "customizing" buffer, no item of that name, no text in it, or the
// reference does not resolve, the result is "<key>:" padded with blanks to
// eight characters and followed by "Customizing text not found" (a key of
// five characters gives "ab123:  Customizing text not found"); a key of
// seven or more characters is followed by ':' directly. A null key counts as
// empty. The result is a copy in one static buffer, whatever the length of
// key or text, and stays valid until the next call.
const char *hoi_custom(const char *key);

// Accepts a signal for the running dialogue: hoi_xsignal.
int hoi_signal(int signo);
// Raises the event "signal" with signo; when its subroutine handled it (a
// non-zero answer) nothing else happens and 2 is returned. Otherwise signo
// becomes the root record's pending signal when none is pending yet and the
// window handler is woken (vth_ssig 1); a further signal while one is
// pending is dropped. Returns 1 when it became pending, 0 when it was
// dropped or there is no root record.
int hoi_xsignal(int signo);

struct KOZ_PB;
// The notification hook of the external main: called with 1 before and 0
// after each request from the external application, with the request's
// parameter block (after: holding the answer).
typedef void (*HOI_NOTIFYPROC)(int on, const KOZ_PB *pb);
// Kind 6 installs proc as the notification hook (null removes it); other
// kinds are ignored. Returns 0.
int hoi_proc(int kind, HOI_NOTIFYPROC proc);
// The installed notification hook, or null.
HOI_NOTIFYPROC hoi_procNotify(void);

}  // extern "C"
