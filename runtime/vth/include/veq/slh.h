// The status line's indicators, least form: eighteen on/off states that can
// be switched on, off, toggled or asked for. Nothing is drawn or published
// yet (the status-line handler completes it).
#pragma once

extern "C" {

enum : int {
  SLH_ON = 1, SLH_OFF = 2, SLH_TOGGLE = 3, SLH_QUERY = 4,
  SLH_COUNT = 18,
  SLH_FRAME = 14,  // cell frames of grid windows
};

// Applies action to indicator index: the previous state (0 or 1), or -1 for
// an action other than 1 to 4 or an index outside 0 to 17.
int slh_switch(int action, int index);

}  // extern "C"
