// quenbrel-make-icon FILE: writes the program's icon, drawn from the built-in skin, to FILE
// (resources/quenbrel.ico in the source tree). Exits 0 when written, 1 when it could not be, 2
// on a wrong command line.
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "resources/program_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quenbrel-make-icon FILE\n", stderr);
    return 2;
  }
  const std::vector<std::uint8_t> icon = quenbrel::ProgramIconFile();
  const std::string_view bytes(reinterpret_cast<const char*>(icon.data()), icon.size());
  if (!quenbrel::files::ReplaceFileAtomically(argv[1], bytes)) {
    std::fprintf(stderr, "quenbrel-make-icon: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
