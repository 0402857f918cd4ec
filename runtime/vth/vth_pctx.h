// Labels of menus, push buttons and list lines in the character set the
// window manager draws them in (internal to the window handler).
#pragma once

#include <string>

// text converted character by character from the ANSI set to the PC code
// page (the normal set; characters below 128 stay); null gives "".
std::string vth_pcText(const char *text);
