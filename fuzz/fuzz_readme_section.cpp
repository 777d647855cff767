// The README's feature section on any README and any list: find the section,
// replace its content, read the result back. A replacement that is accepted
// keeps every byte outside the section and reads back as one section holding
// exactly the new content; one that is refused would not have read back, and
// the fault found names a line that shows why. The difference between the old
// content and the new is empty exactly when they are the same. The line diff
// of the README's lines and the list's is an edit script that turns the one
// into the other, within its bounds.
//
// Input: the README, a NUL byte, then the Markdown list (without a NUL, the
// whole input is the README and the list is empty).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line_diff.hpp"
#include "property.hpp"
#include "readme_section.hpp"
#include "section_diff.hpp"

namespace {

using quillmark::fuzz::require;
namespace cli = quillmark::cli;

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t feed = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, feed - at));
    at = feed + 1;
  }
  return lines;
}

/// The columns of a line's indentation, a tab reaching the next multiple of four.
std::size_t indent_columns(std::string_view line) {
  std::size_t columns = 0;
  for (const char c : line) {
    if (c == ' ') {
      ++columns;
    } else if (c == '\t') {
      columns += 4 - columns % 4;
    } else {
      break;
    }
  }
  return columns;
}

/// The line diff from the README's lines to the list's, with bounds small
/// enough that inputs pass them too.
void check_line_diff(std::string_view readme, std::string_view markdown) {
  const std::vector<std::string_view> from = lines_of(readme);
  const std::vector<std::string_view> to = lines_of(markdown);
  const cli::DiffBounds bounds{1 << 12, 64, 1 << 16};
  const auto runs = cli::diff_lines(from, to, bounds);
  if (!runs) return;
  std::size_t x = 0;
  std::size_t y = 0;
  std::size_t edits = 0;
  for (std::size_t i = 0; i < runs->size(); ++i) {
    const cli::DiffRun& run = (*runs)[i];
    require(run.count > 0, "a run holds lines");
    require(i == 0 || (*runs)[i - 1].kind != run.kind, "adjacent runs differ in kind");
    require(i == 0 || !((*runs)[i - 1].kind == cli::DiffRun::Kind::insert &&
                        run.kind == cli::DiffRun::Kind::remove),
            "removals come before insertions");
    if (run.kind == cli::DiffRun::Kind::keep) {
      require(x + run.count <= from.size() && y + run.count <= to.size(), "kept lines exist");
      for (std::size_t j = 0; j < run.count; ++j) {
        require(from[x + j] == to[y + j], "kept lines are the same");
      }
      x += run.count;
      y += run.count;
    } else {
      (run.kind == cli::DiffRun::Kind::remove ? x : y) += run.count;
      edits += run.count;
    }
  }
  require(x == from.size() && y == to.size(), "the script covers both sequences");
  require(edits <= bounds.edits, "the script keeps within its bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view readme = input.substr(0, split);
  const std::string_view markdown =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  check_line_diff(readme, markdown);
  const quillmark::Result<cli::Section> found = cli::find_section(readme);
  if (!found) return 0;
  const cli::Section& section = found.value();
  require(section.begin <= section.end && section.end <= readme.size(),
          "the section lies inside the file");
  require(section.begin > 0 && readme[section.begin - 1] == '\n',
          "the section starts after the start marker's line");
  require(section.end == readme.size() || section.end == 0 || readme[section.end - 1] == '\n',
          "the section ends where the end marker's line starts");

  const std::string content = cli::section_content(markdown, section.crlf);
  const bool accepted = cli::reads_back(readme, section, content);
  const std::optional<cli::ContentFault> fault = cli::first_content_fault(content);
  require(accepted == !fault.has_value(),
          "a replacement is refused exactly when a line is at fault");

  std::string replaced(readme.substr(0, section.begin));
  replaced += content;
  replaced += readme.substr(section.end);
  const quillmark::Result<cli::Section> again = cli::find_section(replaced);
  const bool same_place = again && again.value().begin == section.begin &&
                          again.value().end == section.begin + content.size();
  if (accepted) {
    require(same_place, "an accepted replacement reads back as one section in the same place");
    require(again.value().first_line == section.first_line && again.value().crlf == section.crlf,
            "the start marker's line is the same");
    require(std::string_view(replaced).substr(0, section.begin) == readme.substr(0, section.begin),
            "every byte before the section is kept");
    require(std::string_view(replaced).substr(again.value().end) == readme.substr(section.end),
            "every byte after the section is kept");
    require(std::string_view(replaced).substr(again.value().begin,
                                              again.value().end - again.value().begin) == content,
            "the section reads back as written");
  } else {
    // A marker line indented four columns or more reads back as text, but
    // is refused all the same: inside a list item it would be a marker.
    require(!same_place || (fault->kind == cli::ContentFault::Kind::marker &&
                            indent_columns(fault->text) >= 4),
            "a refused replacement would not have read back");
    require(content.find(fault->text) != std::string::npos, "the fault's text is in the content");
  }

  const std::string_view old_content = readme.substr(section.begin, section.end - section.begin);
  std::string diff;
  const cli::DiffForm form =
      cli::write_section_diff("README.md", section, old_content, content,
                              [&](std::string_view piece) { diff.append(piece); });
  require(diff.empty() == (old_content == content),
          "a difference is shown exactly when one exists");
  require(diff.empty() || diff.rfind("Diff in README.md at line ", 0) == 0,
          "a difference starts with its place");
  require(diff.empty() || diff.back() == '\n', "a difference ends its last line");
  // Small inputs are within the bounds of the line by line form.
  require(size > 4096 || form == cli::DiffForm::lines, "a small difference is shown line by line");
  return 0;
}
