// TASKREG (libtaskreg.so): puts a VEQ-Basic program into the task list and
// registers it with the request distributor. A thread of the library owns a
// small frame window with the task-list entry; a key delivered to it looks
// the entry's title up in the option list "C:\TMP\listopc.txt" (the lines
// found go to "C:\TMP\taskreg.txt"), takes the application name that
// follows the first '*' of those lines and sends the distributor a request
// of that name to "APL1" with the data "BorrarPet".
//
// The library keeps its own copy of the name (four characters), taken at
// InsertaEnLista; the caller's buffer is only read during the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "veq/api.h"

extern "C" {
// 0 registered; 3 the distributor refused the registration; 4 the
// task-list entry did not come within 5,000 ms (registration undone, switch
// handle 0).
VEQ_API int32_t InsertaEnLista(char *name, const char *title, int32_t *hswitch, int32_t *happ);
// 0 always.
VEQ_API int32_t BorraDeLista(int32_t hswitch, int32_t happ);
}

// The lines of `list` (a file's bytes) that hold `title`, compared without
// regard to case, each with its line end.
std::string tr_matching_lines(const std::string &list, const std::string &title);
// The application name in an answer file's bytes: after the first '*', at
// most 4 characters, ending at a line end or the file's end. false (name
// untouched) without a '*' or with nothing after it.
bool tr_answer_name(const char *data, std::size_t size, char name[5]);
