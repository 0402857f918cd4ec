// ups_osd_signal: a signal to another process (a server's client) through
// the operating-system layer's signal queues.
#include "veq/osd.h"
#include "veq/ups.h"

int ups_osd_signal(int32_t pid, int32_t signo) { return osd_signal(pid, signo); }
