// Force-included into every C++ file that clang compiles (CMakeLists.txt).
// libstdc++ 12 (Debian 12's) has std::stable_sort call its own
// std::get_temporary_buffer, which it marks deprecated for C++17, and clang 19
// reports that inside the library's header at every stable_sort. Including
// the header here first, with the warning off for its text alone, keeps the
// warning for every deprecated call in our own code. Later libstdc++ versions
// silence it themselves; libc++ has no such header.
#if defined(__clang__) && defined(__has_include)
#if __has_include(<bits/stl_tempbuf.h>)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <bits/stl_tempbuf.h>
#pragma clang diagnostic pop
#endif
#endif
