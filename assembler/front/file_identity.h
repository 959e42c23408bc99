// Telling whether two names, or a name and an open stream, lead to the same
// file, whatever path or link each takes: the assembler never writes into
// its own input, and never writes two outputs into one file.
#pragma once

#include <cstdio>
#include <string>

/// Whether the open stream is a folder, which some systems open for reading.
bool IsOpenFolder(std::FILE* file);

/// Whether the open stream is a regular file (not a device, pipe or folder).
bool IsOpenRegularFile(std::FILE* file);

/// Whether `name` leads to the regular file that `file` has open.
bool NamesOpenFile(const char* name, std::FILE* file);

/// Whether `a` and `b` lead to the same regular file, or, when neither
/// exists yet, would create the same file.
bool NameTheSameFile(const char* a, const char* b);

/// The name of the file that writing to `name` creates or writes: `name`
/// itself, or, where `name` is a symbolic link, the name it leads to,
/// followed link by link (a dangling link included).
std::string CreatedPath(const char* name);

/// The folder part of a path ("." for a bare name) and its last part.
std::string FolderOf(const std::string& path);
std::string LeafOf(const std::string& path);
