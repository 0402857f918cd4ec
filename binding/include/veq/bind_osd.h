// Binding library: the context-free forms of the operating-system layer's
// context exports (veq/osd.h). Each calls the export of the same name
// without the underscore, adding the module's own context (veq/bind.h);
// like every forwarder they are called between comOpenDll and comCloseDll.
#pragma once

#include "veq/osd.h"

extern "C" {

const char *osd_veqappl(void);
const char *osd_veqroot(void);
const char *osd_tmpdir(void);
const char *osd_usrdir(void);
const char *osd_dbdir(void);
char *osd_objbase(char *buf, int n);
char *osd_sysbase(char *buf, int n);
char *osd_tnsfile(char *buf, int n);
char *osd_radaze(char *buf, int n);
char *osd_tmpfile(char *buf, int n, const char *pattern);
char *osd_usrfile(char *buf, int n, const char *pattern);

}  // extern "C"
