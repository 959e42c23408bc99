/*
 * Builds the error as a value for the caller to throw; it throws nothing itself.
 */
#include "batch/batch_error.h"

#include "machine/output.h"

namespace tirrel {

BatchError MakeBatchError(int status, const char* format, const std::string& text) {
  BatchError error{status, ""};
  append_printf(error.message, format, text.c_str());
  return error;
}

}  // namespace tirrel
