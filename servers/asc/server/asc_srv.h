// veqascii, the ASCII converter server: the request dispatch (asc_reqh),
// protection of objects (asc_protect_objects) and the server-wide state.
//
// Requests: p0 the server's name (not read), p1 "setup", "protect" or a
// conversion function, ':' and a mode ("file", "field" or "sdp", any case),
// p2 onward its arguments. Every failure is reported as items of "stat":
// "err_msg" (a second one with the cause of a data section that could not
// be packed), and, when the code is not 0, "rc" and "ext_rc", and "row" for
// a position in an input text.
#pragma once

#include <cstdint>
#include <string>

#include "veq/asc_conv.h"

namespace veq::asc {

// What a process of the server keeps from one request to the next.
struct Server {
  ASC_CONV cv;        // its outVcid lives for the process
  int bas2graph = 0;  // stored by "setup", read by nothing else
};
Server &server();

// The start arguments: "-v" sets the output version-control id (the text
// behind it, or the keyword template). Help, info and date are handled by
// the caller.
void asc_init(int argc, char **argv);
// One request (the parameter vector of the server runtime); its result.
int asc_reqh(int argc, char **argv);
// "protect": the object name of type in dir, or every object of dir when
// either is empty. 0; 1 no such directory; 2 the directory cannot be read
// or an object is missing; 4 a bad argument or a conversion refused; 104
// any other failure.
int asc_protect_objects(const char *dir, const char *name, const char *type, ASC_CONV *cv);

// The largest text a reply carries.
inline constexpr uint32_t ASC_REPLY_MAX = 64000;

}  // namespace veq::asc
