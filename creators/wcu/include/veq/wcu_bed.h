// The creators' exchange with the Basic editor, a dialogue model of its own
// ("start" of file "veqnusk") that the runtime runs: the code goes to it in
// buffer "veqbasic", its settings in buffer "veqcomm", and both come back
// from there when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs the Basic editor on code (a graph program; empty: none) with a title,
// a syntax number, the field table ("name,kind;" for each field; any length),
// the field kind of !inp and !fid and the format number. Results: 0 taken
// (code replaced by the editor's graph program, or emptied when it gave less
// than 9 bytes; *formatNo the editor's format, at least 7), 3 cancelled, 4
// left by its exit, 51 without memory, else the runtime's return code.
int bed_exec(const char *title, int syntax, const std::string &fieldTable, int fieldKind, int *formatNo,
             std::vector<uint8_t> &code, const char *itemName = nullptr);
