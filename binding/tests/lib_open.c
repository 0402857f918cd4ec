/* Opens one shared library alone, as a module loader does, and prints the
   product and platform of its ident record ("VEQ Linux"); ends with 1 and
   the loader's message when the library does not load or has no ident. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

static const char kUsage[] = "usage: lib_open LIBRARY\n"
                             "    opens the shared library alone and prints its product and platform\n";

int main(int argc, char **argv) {
  if (argc == 2 && (strcmp(argv[1], "-help") == 0 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-?") == 0)) {
    fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2) {
    fputs(kUsage, stderr);
    return 2;
  }
  void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  const char *(*ident)(int) = (const char *(*)(int))dlsym(lib, "veq_ident");
  if (ident == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  printf("%s %s\n", ident(1), ident(3));
  return 0;
}
