/* What a program started from a shell finds set up, given to each
 * WebAssembly instance before main: Emscripten's C library starts with a
 * file mode mask of 0777, so a file the program creates with the usual
 * 0666 & ~mask would have no permissions at all, and the instance could
 * not read it back. A shell's mask is 022. */
#include <sys/stat.h>

__attribute__((constructor)) static void SetShellFileModeMask(void) { umask(022); }
