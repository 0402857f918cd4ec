// ups_osd_signal: a signal to a client process through its signal queue, for
// servers that tell a waiting client that work it started is over.
#include "veq/osd.h"
#include "veq/ups.h"

int ups_osd_signal(int32_t pid, int32_t signo) { return osd_signal(pid, signo); }
