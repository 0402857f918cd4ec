// Drives: a drive letter of the system stands for the directory named by
// VEQ_DRIVE_<letter>; C is the file-system root when that is unset (the
// path mapping maps every unset letter to the root, but only C counts as
// present, so drive listings show what was configured).
#include <sys/stat.h>

#include <cstdlib>

#include "veq/osd.h"

extern "C" {

int osd_disk_getCurrent(int drive) {
  if (drive < 1 || drive > 26) return 1;
  char var[] = "VEQ_DRIVE_X";
  var[sizeof var - 2] = static_cast<char>('A' + drive - 1);
  const char *dir = std::getenv(var);
  if (!dir || !*dir) return drive == 3 ? 0 : 1;
  struct stat st;
  return stat(dir, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : 1;
}

}  // extern "C"
