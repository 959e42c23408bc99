// Where an include is looked for: the working directory, the directory of
// the file that holds the include, then each directory given with -I.
#pragma once

#include <cstdio>
#include <string>

/// Opens a source file for reading, or returns null. The command line
/// opens files from the disk; an editor's server serves its unsaved texts.
using SourceOpener = std::FILE* (*)(const char* path);
/// Every source file, the main one and each include, is opened through it.
void SetSourceOpener(SourceOpener opener);
std::FILE* OpenSource(const char* path);

/// Adds a directory to look for includes in, after those added before.
void AddIncludeDirectory(const char* directory);
/// Forgets every directory added.
void ForgetIncludeDirectories();

/// Opens `name` for reading: as written, relative to the working directory;
/// else in the directory of `including_file`; else in each added directory
/// in order. Returns null when every try fails, else the stream, with the
/// path that was opened in `opened`.
std::FILE* OpenInclude(const char* name, const char* including_file, std::string* opened);
