// The source as the scanner reads it: bytes from the files with the carriage
// return of each CR LF pair dropped, and the place (file and line) that the
// reading has reached, through includes and back.
#pragma once

#include <cstdio>

#include "diagnostics/source_place.h"

/// Reads up to `max` bytes of source into `buffer`, dropping the carriage
/// return of every CR LF pair. Returns the count (0 at the end), or -1 on a
/// read error.
int ReadSourceChunk(std::FILE* in, char* buffer, int max);
/// Before a new input is read: it counts as ending with a line end until a
/// character of it has been read. Returns the last character read before.
char ForgetLastInputByte();
/// Back to an earlier input: its last character read, as Forget returned it.
void RestoreLastInputByte(char byte);
/// Whether the last character read was a line end.
bool InputEndedWithLineEnd();

/// Where the scanner reads now: the file and its line.
SourcePlace ScanPlace();
/// Reading goes on in the included file `file`, from its first line.
/// Returns the place of the include line, to go back to.
SourcePlace EnterSourceFile(int file);
/// Back in the including file, on its include line.
void ResumeSourceFile(const SourcePlace& include_line);
/// The main source has ended: diagnostics no longer name the scanner's place.
void EndScanning();
/// A new main source: file 0, line 1; diagnostics name the scanner's place.
void StartSourceInput();
