/*
 * Backs a stdio stream with one anonymous mapping, using glibc's fopencookie. Writes land at the
 * position kept in HeldBytes until one would pass the capacity; the bytes then move to a file, and
 * later writes go to its descriptor instead of the room. Position and length are kept up in both
 * states, so seeking and cutting work alike before and after the move. Without glibc, opening
 * returns null and cutting returns false.
 */
#include "front/held_stream.h"

#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool IsHeld(const HeldBytes& held) { return held.descriptor < 0; }

void ReleaseHeldBytes(HeldBytes* held) {
  if (held->room) munmap(held->room, held->capacity);
  held->room = nullptr;
  held->capacity = 0;
}

namespace {

bool WriteAllAt(int descriptor, const char* bytes, std::size_t size, std::size_t offset) {
  while (size > 0) {
    const ssize_t written = pwrite(descriptor, bytes, size, static_cast<off_t>(offset));
    // An interrupted call wrote nothing and is repeated; a result of zero counts as failure, since
    // otherwise the loop might never end.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool WriteHeldBytes(const HeldBytes& held, int descriptor) {
  return WriteAllAt(descriptor, held.room, held.length, 0);
}

#if defined(__GLIBC__)

namespace {

// Moves the bytes held so far into the file that `spill` makes.
bool Spill(HeldBytes* held) {
  const int descriptor = held->spill ? held->spill(held->context) : -1;
  if (descriptor < 0) return false;
  held->descriptor = descriptor;
  return WriteHeldBytes(*held, descriptor);
}

ssize_t WriteHeld(void* cookie, const char* bytes, std::size_t size) {
  auto* held = static_cast<HeldBytes*>(cookie);
  // With capacity 8 and position 6, two more bytes fit but four spill. Spill sets the descriptor,
  // so the same call goes on into the file branch below.
  if (IsHeld(*held) && held->position + size > held->capacity && !Spill(held)) return -1;
  if (!IsHeld(*held)) {
    if (!WriteAllAt(held->descriptor, bytes, size, held->position)) return -1;
  } else {
    // Bytes between the end and a position sought past it read as zero.
    if (held->position > held->length)
      std::memset(held->room + held->length, 0, held->position - held->length);
    std::memcpy(held->room + held->position, bytes, size);
  }
  held->position += size;
  // Writing over earlier bytes never shortens the length: after 10 bytes, a seek to 0 and 4 new
  // ones, it stays 10 until CutHeldStream makes it 4.
  if (held->position > held->length) held->length = held->position;
  return static_cast<ssize_t>(size);
}

int SeekHeld(void* cookie, off64_t* offset, int whence) {
  auto* held = static_cast<HeldBytes*>(cookie);
  off64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<off64_t>(held->position);
  else if (whence == SEEK_END) base = static_cast<off64_t>(held->length);
  else if (whence != SEEK_SET) return -1;
  const off64_t target = base + *offset;
  if (target < 0) return -1;
  held->position = static_cast<std::size_t>(target);
  *offset = target;
  return 0;
}

// Leaves room and descriptor alone, so the held bytes can still be written out after fclose.
int CloseHeld(void*) { return 0; }

}  // namespace

std::FILE* OpenHeldStream(HeldBytes* held, std::size_t capacity) {
  void* room = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return nullptr;
  held->room = static_cast<char*>(room);
  held->capacity = capacity;
  const cookie_io_functions_t functions = {nullptr, WriteHeld, SeekHeld, CloseHeld};
  std::FILE* stream = fopencookie(held, "w", functions);
  if (!stream) ReleaseHeldBytes(held);
  return stream;
}

bool CutHeldStream(std::FILE* stream, HeldBytes* held) {
  // Bytes still in the stdio buffer have not moved the position yet, so cutting before the flush
  // would use a stale one.
  if (std::fflush(stream) != 0) return false;
  if (!IsHeld(*held) && ftruncate(held->descriptor, static_cast<off_t>(held->position)) != 0)
    return false;
  held->length = held->position;
  return true;
}

#else

std::FILE* OpenHeldStream(HeldBytes*, std::size_t) { return nullptr; }

bool CutHeldStream(std::FILE*, HeldBytes*) { return false; }

#endif
