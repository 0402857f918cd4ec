// Test writer of key conversion table objects: a key list in the text form
// of the key-table server veqcts (veq/cts.h: keys, "->", an action "F n/m",
// "C c", "D hex", "S text" or "G hot-key name"), with whole lines of
// comment starting with '#' and blank lines allowed, becomes the object
// that the window handler reads (type letter 'C', file type "CT"), laid out
// by the server's own packer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// false with the lines that do not parse, or the packer's refusal.
bool vth_ctwrite(const std::string &keyList, std::vector<uint8_t> &object, std::string &error);
