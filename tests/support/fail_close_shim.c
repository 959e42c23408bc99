/* Loaded before the C library (LD_PRELOAD), this makes fclose fail for the
 * files whose path holds the text of FAIL_CLOSE_OF: the stream is closed and
 * its buffered bytes flushed as usual, and then fclose reports EIO, as a
 * file system that reports a write error only on close does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int PathHolds(FILE* stream, const char* text) {
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(stream));
  ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return 0;
  path[length] = '\0';
  return strstr(path, text) != NULL;
}

int fclose(FILE* stream) {
  static int (*real_fclose)(FILE*) = NULL;
  if (!real_fclose) real_fclose = (int (*)(FILE*))dlsym(RTLD_NEXT, "fclose");
  const char* text = getenv("FAIL_CLOSE_OF");
  const int fails = text && text[0] && PathHolds(stream, text);
  const int result = real_fclose(stream);
  if (fails && result == 0) {
    errno = EIO;
    return EOF;
  }
  return result;
}
