// The one walk over the manifest lines that every reading of a manifest
// makes: the documented items and their doc lines, the names the default
// closure needs, and, when asked, what only the JSON and the lint need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillmark/documentation.hpp"
#include "quillmark/result.hpp"

namespace quillmark::engine {

/// A feature or an optional dependency that may end up among the findings,
/// once the whole manifest is known.
struct Candidate {
  ItemKind kind = ItemKind::feature;
  std::string_view name;
  Position position;
  bool documented = false;
  bool optional = false;  ///< a dependency declared optional
  bool dev = false;       ///< in a dev-dependencies table, which cannot be optional

  /// A key of the `features` table other than `default`.
  static Candidate feature(std::string_view name, Position position, bool documented) {
    Candidate candidate;
    candidate.name = name;
    candidate.position = position;
    candidate.documented = documented;
    return candidate;
  }

  /// A key of a dependency table.
  static Candidate inline_dependency(std::string_view name, Position position, bool documented,
                                     bool optional, bool dev) {
    Candidate candidate = dependency(name, position, documented, dev);
    candidate.optional = optional;
    return candidate;
  }

  /// A `[...dependencies.NAME]` table; whether it says `optional = true` is
  /// known once the table has been read.
  static Candidate dependency_table(std::string_view name, Position position, bool documented,
                                    bool dev) {
    return dependency(name, position, documented, dev);
  }

 private:
  static Candidate dependency(std::string_view name, Position position, bool documented, bool dev) {
    Candidate candidate;
    candidate.kind = ItemKind::dependency;
    candidate.name = name;
    candidate.position = position;
    candidate.documented = documented;
    candidate.dev = dev;
    return candidate;
  }
};

/// What a walk in detail gathers besides the documentation.
struct WalkDetails {
  Details details;  ///< positions and entries; the findings are left to find_findings()
  std::vector<Candidate> candidates;
  /// For every `dep:NAME` entry of a list of `features`: NAME, as a span of
  /// `dep_target_text` (an entry may come from a list joined from several
  /// lines), and the key of the list.
  std::string dep_target_text;
  std::vector<TextSpan> dep_targets;
  std::vector<std::string_view> dep_enablers;
};

/// What one walk gathers.
struct Reading {
  Documentation documentation;  ///< not yet marked by the default closure
  /// The key of every list of the `features` table, `default`'s included,
  /// and the name of every documented dependency, in manifest order: the
  /// names the default closure goes through. Spans of the manifest.
  std::vector<TextSpan> names;
  /// The hash of each name (see hash_name()).
  std::vector<std::uint64_t> hashes;
  /// For each name, whether it is a list's key; the list's value stands
  /// after the first `=` that follows the key, on the key's line.
  std::vector<bool> is_list;
  /// For each list's key, whether its value is all the rest of the key's
  /// line: complete there, with no comment after it, so that reading it
  /// again needs no scan.
  std::vector<bool> is_line_value;
  /// For each name, whether it names the next item of the documentation
  /// that is not text. Each such item is named by one name.
  std::vector<bool> is_item;
  /// Room the walk used for values over several lines, for the closure to
  /// use again.
  std::string joined;
};

/// Walks the manifest `text` (without a byte order mark). With `details`,
/// also gathers what they hold. The text is no larger than kMaxManifestSize,
/// so that spans reach all of it.
Result<Reading> walk_manifest(std::string_view text, WalkDetails* details);

}  // namespace quillmark::engine
