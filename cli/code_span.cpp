/*
 * Records the lengths of the backtick runs in the text, then wraps it in a run whose length is not
 * among them.
 */
#include "code_span.hpp"

#include <cstddef>
#include <vector>

namespace quillmark::cli {

std::string code_span(std::string_view text) {
  // held[n]: the text holds a run of exactly n backticks.
  std::vector<bool> held(1, false);
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] != '`') {
      ++at;
      continue;
    }
    const std::size_t run_end = text.find_first_not_of('`', at);
    const std::size_t run = (run_end == std::string_view::npos ? text.size() : run_end) - at;
    if (held.size() <= run) held.resize(run + 1, false);
    held[run] = true;
    at += run;
  }
  if (held.size() == 1) return "`" + std::string(text) + "`";
  // For a`b this stays 2; a``b sets held[2], so 3 is taken.
  std::size_t length = 2;
  while (length < held.size() && held[length]) ++length;
  const std::string delimiter(length, '`');
  // The spaces keep a backtick at either edge from lengthening the delimiter.
  return delimiter + " " + std::string(text) + " " + delimiter;
}

}  // namespace quillmark::cli
