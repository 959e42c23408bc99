// The scanner and the building steps that its rules call to fill the
// program model while the source is read.
#pragma once

#include <cstdio>

#include "model/textfield.h"

constexpr int kMaxArguments = 9;
constexpr int kIncludeDepth = 20;
constexpr int kIncludeBufferSize = 16384;

extern FILE* yyin;
int yylex();
/// Closes the includes an ended run left open and resets the scanner.
void ResetScanner();
int yywrap();

// Scanner state shared by the rules and the building steps.
extern long src_line_number;
extern int arg_list_anzahl;
extern int arg_number;
extern char argument[kMaxArguments][kArgWidth];
extern unsigned long translated_arg[kMaxArguments];
