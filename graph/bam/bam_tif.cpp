// The TIFF hook: the loader has loaded the TIFF library by name for the
// request, but no decoder stands behind it, so a TIFF file gives no image.
#include "bam_int.h"

DIB *tif_createDIB(const char *, OSD_HMODULE) { return nullptr; }
