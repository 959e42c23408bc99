/* Times short program runs from spawn to exit, without a shell between.
 *
 *   spawn_time ROUNDS PLAN
 *
 * Each line of the file PLAN is one command, its fields separated by tabs:
 * a figure's name, the file for standard input, the program and its
 * arguments. Consecutive lines of the same name make one figure: they run
 * one after the other and their times add up. Standard output and standard
 * error go to /dev/null; a command that does not exit with status 0 or 1
 * stops the script. The figures take turns: every round runs each figure
 * once, so that the load of the machine weighs on all of them alike. The
 * result is a line per figure: its name, then the median, the lower and
 * upper quartile and the least time in microseconds, tab-separated.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMaxCommands = 64, kMaxArgs = 32 };

struct Command {
  char* figure;
  char* input;
  char* argv[kMaxArgs + 1];
};

static struct Command commands[kMaxCommands];
static int command_count;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static void ReadPlan(const char* path) {
  FILE* plan = fopen(path, "r");
  if (!plan) {
    perror(path);
    exit(2);
  }
  char line[4096];
  while (fgets(line, sizeof line, plan) && command_count < kMaxCommands) {
    line[strcspn(line, "\n")] = '\0';
    if (!line[0]) continue;
    struct Command* c = &commands[command_count++];
    char* field = strtok(line, "\t");
    c->figure = strdup(field);
    c->input = strdup(strtok(NULL, "\t"));
    int n = 0;
    while ((field = strtok(NULL, "\t")) && n < kMaxArgs) c->argv[n++] = strdup(field);
    c->argv[n] = NULL;
  }
  fclose(plan);
}

static double RunOnce(const struct Command* c) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, c->input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  const double start = Now();
  pid_t pid;
  if (posix_spawn(&pid, c->argv[0], &files, NULL, c->argv, environ) != 0) {
    perror(c->argv[0]);
    exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double took = Now() - start;
  posix_spawn_file_actions_destroy(&files);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    fprintf(stderr, "spawn_time: %s (%s) failed\n", c->argv[0], c->figure);
    exit(2);
  }
  return took;
}

static int Compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: spawn_time ROUNDS PLAN\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  ReadPlan(argv[2]);
  /* The figures: the first command of each run of equal names. */
  int first[kMaxCommands], figures = 0;
  for (int i = 0; i < command_count; ++i)
    if (i == 0 || strcmp(commands[i].figure, commands[i - 1].figure) != 0) first[figures++] = i;
  first[figures] = command_count;
  double* times = calloc((size_t)rounds * figures, sizeof *times);
  for (int r = 0; r < rounds; ++r) {
    for (int f = 0; f < figures; ++f) {
      double sum = 0;
      for (int i = first[f]; i < first[f + 1]; ++i) sum += RunOnce(&commands[i]);
      times[(size_t)f * rounds + r] = sum;
    }
  }
  for (int f = 0; f < figures; ++f) {
    double* t = times + (size_t)f * rounds;
    qsort(t, rounds, sizeof *t, Compare);
    printf("%s\t%.0f\t%.0f\t%.0f\t%.0f\n", commands[first[f]].figure, t[rounds / 2], t[rounds / 4],
           t[(3 * rounds) / 4], t[0]);
  }
  return 0;
}
