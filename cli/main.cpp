// quillmark: prints the Markdown feature list of a crate's manifest, keeps a
// README's copy of it up to date, and lints what the manifest leaves
// undocumented.
//
// Exit status: 0 on success; 1 with "error: ..." on standard error when the
// manifest cannot be read or documented, or when a check or the lint finds
// something; 2 with a usage message when the command line is wrong.
#include <string>
#include <vector>

#include "command.hpp"
#include "standard_streams.hpp"

#ifdef _WIN32
#include "wide_text.hpp"

// Windows hands a program its arguments in UTF-16; the narrow argv of main
// holds them in the ANSI code page, which cannot spell most paths. They are
// taken wide and turned into UTF-8 once, as Rust does for its programs (an
// unpaired surrogate becomes U+FFFD, as in the cargo-built command).
int wmain(int argc, wchar_t** argv) {
  quillmark::cli::set_up_standard_streams();
  std::vector<std::string> arguments;
  try {
    for (int i = 1; i < argc; ++i) arguments.push_back(quillmark::utf8_from_wide(argv[i]));
  } catch (...) {
    return quillmark::cli::kExitFailure;
  }
  return quillmark::cli::run(arguments, "quillmark");
}

#else

int main(int argc, char** argv) {
  quillmark::cli::set_up_standard_streams();
  std::vector<std::string> arguments;
  try {
    arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  } catch (...) {
    return quillmark::cli::kExitFailure;
  }
  return quillmark::cli::run(arguments, "quillmark");
}

#endif
