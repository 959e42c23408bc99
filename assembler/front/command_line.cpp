// Reading the command line: options first, then exactly two file names.
#include "front/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/exit_status.h"
#include "diagnostics/messages.h"

namespace {

// Options come before the two file names: scanning stops at the first word
// that is not an option, so an option written after the names is an error.
// The GNU library would otherwise move later options to the front.
// The leading ":" makes getopt quiet and tell a missing option argument
// (':') from an unknown letter ('?'), so the diagnostics are our own.
#ifdef __GLIBC__
constexpr const char* kOptions = "+:hvl:d:ewzI:";
#else
constexpr const char* kOptions = ":hvl:d:ewzI:";
#endif

// With -z anywhere on the command line the usage text is a failure, so
// that "morwen -z ... && tirrel ..." never goes on after a slip.
bool usage_fails = false;

[[noreturn]] void usage(const char* message) {
  if (message[0] != '\0') std::printf("\n%s\n\n", message);
  std::fputs(msg::kUsage, stdout);
  std::exit(usage_fails ? kExitUsageFailure : kExitUsage);
}

// The letters of options that take an argument: the rest of their word,
// or the next word, is that argument and holds no option.
bool TakesArgument(char letter) { return letter == 'l' || letter == 'd' || letter == 'I'; }

// Whether -z stands anywhere, grouped with other letters or after the
// file names too; an argument of -l, -d or -I is not looked into.
bool AsksForZero(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (word[0] != '-' || std::strcmp(word, "--") == 0) continue;
    for (const char* letter = word + 1; *letter; ++letter) {
      if (*letter == 'z') return true;
      if (TakesArgument(*letter)) {
        if (letter[1] == '\0') ++i;
        break;
      }
    }
  }
  return false;
}

// getopt's diagnostic, named by the program's file name without directories.
void OptionDiagnostic(const char* argv0, int option) {
  const char* slash = std::strrchr(argv0, '/');
  const char* program = slash ? slash + 1 : argv0;
  std::fprintf(stderr, option == ':' ? msg::kOptionNeedsArgument : msg::kIllegalOption, program,
               optopt);
}

}  // namespace

CommandLine ReadCommandLine(int argc, char* argv[]) {
  CommandLine line;
  usage_fails = AsksForZero(argc, argv);
  int option;
  while ((option = getopt(argc, argv, kOptions)) != -1) {
    switch (option) {
      case 'v':
        line.verbose = true;
        break;
      case 'l':
        line.label_name = optarg;
        line.labels_first = false;
        break;
      case 'd':
        line.dump_name = optarg;
        line.labels_first = true;
        break;
      case 'e':
        line.located = true;
        break;
      case 'w':
        line.warnings = true;
        break;
      case 'z':
        line.zero_when_complete = true;
        break;
      case 'I':
        line.include_directories.push_back(optarg);
        break;
      case 'h':
        usage("");
      default:  // an unknown letter, or -l, -d or -I without its argument
        OptionDiagnostic(argv[0], option);
        usage("");
    }
  }
  int remaining = argc - optind;
  if (remaining < 2) usage(msg::kMissingArguments);
  if (remaining > 2) usage(msg::kUnknownOption);
  line.input_name = argv[optind];
  line.output_name = argv[optind + 1];
  return line;
}
