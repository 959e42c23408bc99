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

/// The texts of the kinds a whole text names, in the order of BlockKind.
constexpr const char* kWholeKindTexts[] = {kKindProgram, kKindReserve, kKindData, kKindRemark,
                                           kKindFile};
constexpr int kWholeKinds = sizeof kWholeKindTexts / sizeof kWholeKindTexts[0];
static_assert(kWholeKinds == static_cast<int>(BlockKind::kCall),
              "every kind before the call has its whole text");

inline bool IsCallKind(const char* art) {
  return std::strncmp(art, kCallPrefix, kCallPrefixLength) == 0;
}

/// The kind a kind text names; kUnknown for any other text.
inline BlockKind ClassifyKind(const char* art) {
  for (int i = 0; i < kWholeKinds; ++i)
    if (std::strcmp(art, kWholeKindTexts[i]) == 0) return static_cast<BlockKind>(i);
  return IsCallKind(art) ? BlockKind::kCall : BlockKind::kUnknown;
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
  if (kind == BlockKind::kCall) return IsCallKind(art);
  if (kind == BlockKind::kUnknown) return ClassifyKind(art) == BlockKind::kUnknown;
  return std::strcmp(art, kWholeKindTexts[static_cast<int>(kind)]) == 0;
}

/// The called macro's name in the kind text of a call block.
inline const char* CalledMakroName(const char* art) { return art + kCallPrefixLength; }

/// Whether the name is that of MAIN.
inline bool IsMainName(const char* name) { return std::strcmp(name, kMainName) == 0; }
