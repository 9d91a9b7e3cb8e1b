#pragma once

// VX_ADDRESS_SANITIZER is 1 in a process built with AddressSanitizer, by g++
// (which says so by __SANITIZE_ADDRESS__) or by clang (which says so only
// through __has_feature), else 0.
#if defined(__SANITIZE_ADDRESS__)
#define VX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VX_ADDRESS_SANITIZER
#define VX_ADDRESS_SANITIZER 0
#endif
