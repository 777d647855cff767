// The difference between a README's section as it stands and as it should
// be, written as `rustfmt --check` writes its own.
#pragma once

#include <functional>
#include <string_view>

#include "readme_section.hpp"

namespace quillmark::cli {

/// Receives the text of a difference, piece by piece.
using DiffOutput = std::function<void(std::string_view)>;

/// How a difference was shown.
enum class DiffForm {
  lines,      ///< line by line, or as the one line that says only the endings differ
  one_block,  ///< as one block, the difference being too large to compare line by line
};

/// Writes the lines that differ between the section as it stands and as it
/// should be, in the form `rustfmt --check` prints: hunks, each under "Diff in
/// FILE at line N:", with lines to remove prefixed `-`, lines to add `+`, and
/// up to three lines of context around them prefixed with a space; hunks whose
/// context would touch are one. Lines are matched by their text, their endings
/// aside, with as few lines removed and added as can be; a line whose ending
/// alone changes is removed and added again. Where the lines of a hunk end in
/// different ways, a line that ends in CR LF shows `\r` at its end. When only
/// the line endings differ, one line says so and which endings each side has.
/// Writes nothing when they are the same.
///
/// When the lines from the first change to the last, on both sides together,
/// number more than 2^20 (1,048,576), or would need more than 4,096 lines
/// removed and added, or the search passes its bound of work (DiffBounds),
/// the lines from the first change to the last are shown as one block
/// (removed, then added) and the result says so.
DiffForm write_section_diff(std::string_view file_name, const Section& section,
                            std::string_view old_content, std::string_view new_content,
                            const DiffOutput& output);

}  // namespace quillmark::cli
