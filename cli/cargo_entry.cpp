// The entry of the `cargo-quillmark` binary that cargo installs: the Rust
// `main` hands over the arguments and returns the exit status.
#include <string>
#include <string_view>
#include <vector>

#include "cargo_members.hpp"
#include "command.hpp"
#include "standard_streams.hpp"

/// Runs the command over argv (argv[0] being the program). Run by cargo as
/// `cargo quillmark ...`, the program is given the subcommand's name as its
/// first argument, which is dropped; run directly, it works the same.
/// `source` lists the workspace's members (see cargo_members.h).
extern "C" int quillmark_command_main(int argc, const char* const* argv,
                                      const qm_member_source* source) noexcept {
  quillmark::cli::set_up_standard_streams();
  try {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string_view program = "cargo-quillmark";
    if (!arguments.empty() && arguments.front() == "quillmark") {
      arguments.erase(arguments.begin());
      program = "cargo quillmark";
    }
    const quillmark::cli::MemberSource members = [source](const std::optional<std::string>& path) {
      return quillmark::cli::list_members(*source, path);
    };
    return quillmark::cli::run(arguments, program, source != nullptr ? &members : nullptr);
  } catch (...) {
    return quillmark::cli::kExitFailure;
  }
}
