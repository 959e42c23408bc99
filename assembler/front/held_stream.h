// A write stream whose bytes are held in memory until the run decides where
// they go. Past its room they move to a file that `spill` makes then, and
// the stream goes on writing there. The room is mapped when the stream is
// opened, so that writing, seeking, cutting and spilling need no memory
// from the allocator: a run that has run out of memory still leaves its
// files in order.
#pragma once

#include <cstddef>
#include <cstdio>

struct HeldBytes {
  char* room = nullptr;
  std::size_t capacity = 0;
  std::size_t length = 0;    // the bytes that count: the farthest written, or where cut
  std::size_t position = 0;  // where the next byte goes
  int descriptor = -1;       // after a spill: the file that holds the bytes
  // Makes the file the bytes move to and returns its descriptor, or -1.
  int (*spill)(void* context) = nullptr;
  void* context = nullptr;
};

/// Opens a stream on `held` with `capacity` bytes of room, or returns null
/// where the system has no such streams or no room is left.
std::FILE* OpenHeldStream(HeldBytes* held, std::size_t capacity);

/// Whether the bytes are still in memory.
bool IsHeld(const HeldBytes& held);

/// Cuts what the stream holds at its position, flushing it first.
bool CutHeldStream(std::FILE* stream, HeldBytes* held);

/// Writes the bytes held in memory at the start of the file `descriptor`
/// has open; false when not all of them could be written.
bool WriteHeldBytes(const HeldBytes& held, int descriptor);

/// Gives the room back; the stream must be closed.
void ReleaseHeldBytes(HeldBytes* held);
