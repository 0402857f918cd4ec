// Message boxes of a program: one function that shows a box, and one
// process-wide switch that turns boxes into text.
//
// A program without an operator in front of it (a server under the
// headless back end, where no one can close a box) switches boxes to text:
// each box then writes "<title>: <text>" as one line to standard error and
// is answered at once with its default button. Programs that call
// com_msgbox link the window manager (veqpm), as every program that links
// veqosdp2 does.
#pragma once

#include <cstdint>

extern "C" {

// Sets the switch (on: boxes as text) for the whole process; the previous
// setting.
int com_boxtext(int on);
// A modal box on the desktop with the text, the title and the buttons of
// `style` (MB_* of veq/pm_ctl.h); the MBID_* of the button pressed, or of
// the default button when boxes are text; MBID_ERROR for a style without
// buttons.
uint32_t com_msgbox(const char *text, const char *title, uint32_t style);

}  // extern "C"
