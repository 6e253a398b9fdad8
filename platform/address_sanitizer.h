// Whether this build runs under AddressSanitizer: GCC says so with __SANITIZE_ADDRESS__, clang
// through __has_feature. Defines QUENBREL_ADDRESS_SANITIZER when it does.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUENBREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENBREL_ADDRESS_SANITIZER 1
#endif
#endif
