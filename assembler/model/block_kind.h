// The kinds of block, by the texts the program model stores and the listings
// and messages show: the only place that spells them. A call of a macro is a
// block whose kind is the call prefix followed by the called macro's name.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>

constexpr char kKindProgram[] = "Prg";
constexpr char kKindReserve[] = "DS";
constexpr char kKindData[] = "DC";
constexpr char kKindRemark[] = "REM";  // comments and constants
constexpr char kKindFile[] = "File";
constexpr char kCallPrefix[] = "Makro: ";
constexpr std::size_t kCallPrefixLength = sizeof kCallPrefix - 1;

/// The name of the macro that is the program itself.
constexpr char kMainName[] = "MAIN";

enum class BlockKind { kProgram, kReserve, kData, kRemark, kFile, kCall, kUnknown };

/// The kind a kind text names; kUnknown for any other text.
inline BlockKind ClassifyKind(const char* art) {
  if (std::strcmp(art, kKindProgram) == 0) return BlockKind::kProgram;
  if (std::strcmp(art, kKindReserve) == 0) return BlockKind::kReserve;
  if (std::strcmp(art, kKindData) == 0) return BlockKind::kData;
  if (std::strcmp(art, kKindRemark) == 0) return BlockKind::kRemark;
  if (std::strcmp(art, kKindFile) == 0) return BlockKind::kFile;
  if (std::strncmp(art, kCallPrefix, kCallPrefixLength) == 0) return BlockKind::kCall;
  return BlockKind::kUnknown;
}

/// The static text of a kind other than a call that equals `art`, or null.
inline const char* KindConstant(const char* art) {
  for (const char* kind : {kKindProgram, kKindReserve, kKindData, kKindRemark, kKindFile})
    if (std::strcmp(art, kind) == 0) return kind;
  return nullptr;
}

/// Whether the kind text names that kind: one comparison where the kind is
/// known when the program is compiled.
inline bool HasKind(const char* art, BlockKind kind) {
  switch (kind) {
    case BlockKind::kProgram: return std::strcmp(art, kKindProgram) == 0;
    case BlockKind::kReserve: return std::strcmp(art, kKindReserve) == 0;
    case BlockKind::kData: return std::strcmp(art, kKindData) == 0;
    case BlockKind::kRemark: return std::strcmp(art, kKindRemark) == 0;
    case BlockKind::kFile: return std::strcmp(art, kKindFile) == 0;
    case BlockKind::kCall: return std::strncmp(art, kCallPrefix, kCallPrefixLength) == 0;
    case BlockKind::kUnknown: break;
  }
  return ClassifyKind(art) == BlockKind::kUnknown;
}

/// The called macro's name in the kind text of a call block.
inline const char* CalledMakroName(const char* art) { return art + kCallPrefixLength; }

/// Whether the name is that of MAIN.
inline bool IsMainName(const char* name) { return std::strcmp(name, kMainName) == 0; }
