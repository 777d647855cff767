// The command line of the `quillmark` tool.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::cli {

struct Options {
  enum class Action { Document, Help, Version };
  enum class Format { Markdown, Json };
  enum class Readme { None, Write, Check };

  Action action = Action::Document;
  std::optional<std::string> feature_label;
  /// A crate directory, a manifest file, or "-" for standard input.
  std::string path = ".";
  bool path_given = false;
  Format format = Format::Markdown;
  Readme readme = Readme::None;
  std::string readme_file;  ///< the FILE of --write or --check; empty for the package's own
  bool lint = false;
  std::vector<std::string> allowed;   ///< the NAMEs of --allow
  bool workspace = false;             ///< --workspace
  std::vector<std::string> packages;  ///< the PACKAGE selectors of --package
  std::vector<std::string> excluded;  ///< the PACKAGE selectors of --exclude
  /// --manifest-path: the manifest cargo starts from for the package flags.
  std::optional<std::string> manifest_path;

  /// Whether the run is over the packages of a workspace.
  bool package_mode() const { return workspace || !packages.empty(); }
};

/// Either the options, or the one-line reason the command line is unusable.
struct ParsedCommandLine {
  std::optional<Options> options;
  std::string usage_error;
};

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments);

/// The synopsis, printed after a usage error and at the top of the help.
/// `program` is how the user runs the command: "quillmark",
/// "cargo-quillmark", "cargo quillmark".
std::string usage(std::string_view program);

/// What --help prints: the synopsis, what the command does, its arguments and
/// options, and its exit statuses.
std::string help(std::string_view program);

}  // namespace quillmark::cli
