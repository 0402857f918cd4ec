// Status line: the section type shown for the attached section.
//
// Least form until the status line is built: the type is remembered and can
// be asked for; nothing is drawn.
#pragma once

extern "C" {

// Shows the type of the attached section (0 data .. 5 separator bar): 1.
int slh_sect(int type);
// The type last shown, -1 before any.
int slh_sectShown(void);

}  // extern "C"
