// Stands in for the runtime in the launcher tests: prints each word it was
// started with in brackets, one a line, beginning with its first word.
#include <cstdio>

int main(int argc, char **argv) {
  for (int i = 0; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  return 0;
}
