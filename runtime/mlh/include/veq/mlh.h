// Message line, as the section manager uses it.
//
// Least form until the message line is built: it keeps a count of the
// messages shown so that callers and tests can see what was cleared;
// nothing is drawn.
#pragma once

extern "C" {

// Clears the message line (the section manager calls it when a section of
// the root form is attached or deleted): 1.
int mlh_clline(void);
// Removes the newest message: 1.
int mlh_erase(void);
// How often mlh_clline and mlh_erase were called since the process began.
int mlh_clearCount(void);

}  // extern "C"
