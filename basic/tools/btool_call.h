// veqbtool call: one function of a shared library through the call builder.
#pragma once

// argv[0] is "call"; answers the program's exit code.
int btool_call(int argc, char **argv);
