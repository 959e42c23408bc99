// Whether this test binary runs under AddressSanitizer, whose shadow memory
// and address-space reservations defeat limits and measures of memory.
#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace testsupport
