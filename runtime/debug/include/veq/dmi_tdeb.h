// The model debugger as the interpreter calls it, least form: every call
// is noted (code and value) and answered 0 (go on), until the debugger
// itself is built; a test can answer as the operator would.
#pragma once

#include <cstdint>

extern "C" {

struct DMI_STATE;

// Code 0 before a step (non-zero answer: leave the model as with the exit
// key), 1 at the end of a dialogue, 2 at the end of a model; value: the
// interpreter record's option byte plus the indicator value.
int dmi_tdeb(int code, DMI_STATE *state, const char *path, int value);

// The calls noted since the last clear: count, and the code and value of
// the i-th (from 0); -1 for an index beyond them.
int dmi_tdeb_count(void);
int dmi_tdeb_code(int i);
int dmi_tdeb_value(int i);
void dmi_tdeb_clear(void);
// The answer given to every later call.
void dmi_tdeb_answer(int answer);

}  // extern "C"
