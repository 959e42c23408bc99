/* Runs a program and writes its largest resident set, in KB, to a file:
 *   peak_resident FILE PROGRAM ARGUMENT...
 * The figure a test reads of its own children would never fall below the
 * test's own size, which a child inherits at the fork; this process is
 * small, so the program's figure is its own. Exits with the program's
 * status (125 when it could not be run). */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  const pid_t pid = fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(125);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 125;
  FILE* out = fopen(argv[1], "w");
  if (!out) return 125;
  fprintf(out, "%ld\n", usage.ru_maxrss);
  if (fclose(out) != 0) return 125;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
