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

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  try {
    arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  } catch (...) {
    return quillmark::cli::kExitFailure;
  }
  return quillmark::cli::run(arguments, "quillmark");
}
