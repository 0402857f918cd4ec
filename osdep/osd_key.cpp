// Keyboard state and the warning beep. The keyboard-state operations have no
// function on this platform.
#include <unistd.h>

#include "veq/osd.h"

extern "C" {

void osd_key_reset(void) {}

void osd_key_set(void) {}

int osd_key_isSet(int) { return 0; }

// The terminal's bell; a program without a terminal stays silent.
void osd_sound_beep(void) {
  if (isatty(STDERR_FILENO)) {
    ssize_t n = write(STDERR_FILENO, "\a", 1);
    (void)n;
  }
}

}  // extern "C"
