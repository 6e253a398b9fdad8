/*
 * Switches the C run-time's stdout to untranslated bytes on Windows; elsewhere the function is
 * empty.
 */
#include "framework/binary_output.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace quenbrel {

void UseBinaryStandardOutput() {
#ifdef _WIN32
  ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace quenbrel
