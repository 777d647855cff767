// What the command does for one package: read its manifest when something
// needs it, bring its README's section up to date or check it, lint it, and
// give its JSON document. A crate read alone and each member of a workspace
// go through this same work; the callers print what it reports.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lint.hpp"
#include "options.hpp"
#include "quillmark/result.hpp"

namespace quillmark::cli {

/// A manifest's text, and the path to show for it in locations.
struct ManifestInput {
  std::string text;
  std::string shown_path;
};

/// Reads the package's manifest; called only when something needs it. A
/// failure to read it sets `failed_path` to the path to show for the file,
/// if there is one (none for standard input).
using ManifestReader = std::function<Result<ManifestInput>(std::string& failed_path)>;

/// The package, as the run names it.
struct PackageFiles {
  /// The package's name, for `--allow PACKAGE/NAME`; empty for a crate read
  /// alone.
  std::string name;
  /// The README to write or check; none when the package has none.
  std::optional<std::string> readme;
  std::string shown_readme;  ///< the README's path as messages show it
  /// Another package names the same README: it is written by neither.
  bool shared_readme = false;
};

/// What the work asks of every package.
struct PackageTask {
  const Options& options;
  /// A README without markers, or none, is skipped rather than a failure.
  bool skip_unmarked = false;
  /// The command that brings the README up to date, for an out-of-date check.
  std::string write_command;
  /// The indentation of the JSON document's members.
  std::string_view json_indent = "  ";
};

/// What became of the README.
enum class ReadmeOutcome {
  none,         ///< neither --write nor --check
  up_to_date,   ///< its section held the list already
  written,      ///< its section now holds the list
  out_of_date,  ///< a check found another list; the difference went to stdout
  no_readme,    ///< skipped: the package has none
  no_markers,   ///< skipped: the README has no markers
  shared,       ///< not written: another package names it too
  failed,       ///< see the failure
};

struct PackageReport {
  ReadmeOutcome readme = ReadmeOutcome::none;
  /// Why the package failed: its manifest, its README, or an out-of-date
  /// section. Empty when it did not; the other fields hold what was done
  /// before it.
  std::optional<Failure> failure;
  /// For a manifest that fails to read: the lines that follow the failure's
  /// message, in rustc's form (see failure_details), safe for a terminal.
  std::string details;
  bool manifest_read = false;
  /// The lint's warnings for the findings, when asked for.
  LintReport lint;
  /// For an out-of-date check: the difference, for standard output, and a
  /// note on its form, for standard error, if it has one.
  std::string diff;
  std::string note;
  /// Without --write, --check, --lint and --format json: the list.
  std::string markdown;
  /// With --format json, the document's members (see documentation_fields).
  std::string json;
};

/// Does the work for one package, printing nothing: packages can be worked
/// on at the same time, and their reports printed in order. `allow_used`
/// gets a flag for each `--allow` entry that silenced a finding here.
PackageReport work_on_package(const PackageTask& task, const PackageFiles& files,
                              const ManifestReader& read_manifest, std::vector<bool>& allow_used);

}  // namespace quillmark::cli
