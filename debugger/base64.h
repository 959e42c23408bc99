// Base64 as the protocol's memory requests carry bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dap {

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes);
/// False when `text` is no base64 (padding optional, blanks not allowed).
bool DecodeBase64(const std::string& text, std::vector<std::uint8_t>* bytes);

}  // namespace dap
