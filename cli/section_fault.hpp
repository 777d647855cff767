// The message for a feature list that would break the README's section once
// written: which item of the manifest wrote the line at fault, and where.
#pragma once

#include <string>
#include <string_view>

#include "quillmark/documentation.hpp"
#include "readme_section.hpp"

namespace quillmark::cli {

/// The manifest the list was made from.
struct ListSource {
  const Documentation& documentation;
  std::string_view manifest;       ///< its text, which the documentation views
  std::string_view manifest_path;  ///< the path to show for it
};

/// Says what in the manifest makes `content` (the new section) break the
/// section at `fault`, naming the feature, dependency or `#!` text whose
/// line it is and that line's place, and what to do about it. A line that no
/// item wrote (the feature label did) is placed by its line number in the
/// README once written.
std::string section_fault_message(const ContentFault& fault, std::string_view content,
                                  const Section& section, const ListSource& source);

}  // namespace quillmark::cli
