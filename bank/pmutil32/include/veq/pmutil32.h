// PMUTIL32 (libpmutil32.so): window services for VEQ-Basic programs that
// hold the window handles of their dialogs. Every export answers 0 on
// success and 1 when the window system refused. It stands on the template
// of the small bank libraries (veq/dllkit.h): one registry and one log
// "<TMP>\PMUTIL32.LOG" for all the processes that use it.
//
// A banner (RotarTexto) runs on a thread of its own; its handle is the
// number of a named event semaphore ("\SEM32\PMUTIL32\BANNER\<n>"), so any
// process of the user can stop it by that number.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

// Selects the whole text (0 to 999) of the window that has the focus.
// 1 when no window has the focus or the post fails.
VEQ_API int32_t SelectAll(void);
// Sets the system window colour (-20) to red x 65536 + green x 256 + blue;
// 1 when a value is outside 0..255. The library's end resets it when this
// process changed it.
VEQ_API int32_t SetBackgroundColor(int32_t red, int32_t green, int32_t blue);
// Puts the system colours back to their defaults.
VEQ_API int32_t ResetBackgroundColor(void);
// Limits the text of a multi-line entry field to `length` characters.
VEQ_API int32_t MLELongMax(int32_t window, int16_t length);
// Sets colour presentation parameter `param` (1 foreground, 3 background)
// of the window; 1 for an unknown window or a value outside 0..255.
VEQ_API int32_t SetColor(int32_t window, int32_t param, int32_t red, int32_t green, int32_t blue);
// Makes the push button the default button of its parent window (the
// parent's other push buttons lose it); 1 when the button has no parent or
// the post fails.
VEQ_API int32_t PUSHDefault(int32_t button);
// mode 1: shows `text` (at most 255 characters) in the window as a banner
// `width` characters wide (at most 255), moved one character to the left
// every `delay` milliseconds, and puts the banner's handle in *handle.
// Another mode: stops the banner of *handle, which leaves the text, cut to
// the width, in the window. 0 started or stop signalled (also for a handle
// that names no banner); 1 the banner thread could not be started (*handle
// 0); 4 a start without text, delay, width or handle.
VEQ_API int32_t RotarTexto(int32_t window, const char *text, int32_t delay, int32_t width, int32_t mode,
                           int32_t *handle);

}  // extern "C"
