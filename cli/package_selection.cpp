#include "package_selection.hpp"

#include <optional>

namespace quillmark::cli {
namespace {

bool is_pattern(std::string_view selector) {
  return selector.find_first_of("*?[]") != std::string_view::npos;
}

/// The length of the UTF-8 character that starts at text[i] (1 for a byte
/// that starts none), so that `?` and a set stand for a character.
std::size_t character_length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  return i + length <= text.size() ? length : 1;
}

/// Where the set that opens at pattern[open] (a `[`) ends: the index of its
/// `]`. A `]` right after the `[` (or `[!`) is one of its characters.
std::optional<std::size_t> set_end(std::string_view pattern, std::size_t open) {
  std::size_t i = open + 1;
  if (i < pattern.size() && pattern[i] == '!') ++i;
  if (i < pattern.size() && pattern[i] == ']') ++i;
  const std::size_t close = pattern.find(']', i);
  if (close == std::string_view::npos) return std::nullopt;
  return close;
}

/// Whether the set pattern[open..close] holds the character `c`.
bool set_holds(std::string_view pattern, std::size_t open, std::size_t close, std::string_view c) {
  std::size_t i = open + 1;
  const bool negated = i < close && pattern[i] == '!';
  if (negated) ++i;
  bool found = false;
  while (i < close) {
    const std::string_view low = pattern.substr(i, character_length(pattern, i));
    i += low.size();
    if (i + 1 < close && pattern[i] == '-') {
      const std::string_view high = pattern.substr(i + 1, character_length(pattern, i + 1));
      i += 1 + high.size();
      // UTF-8 keeps the order of code points in its bytes, for sequences of
      // any length once the shorter ones are counted as lower.
      const auto rank = [](std::string_view x) { return std::make_pair(x.size(), x); };
      if (rank(low) <= rank(c) && rank(c) <= rank(high)) found = true;
    } else if (low == c) {
      found = true;
    }
  }
  return found != negated;
}

/// Why a PACKAGE cannot be read, if it cannot.
std::optional<std::string> selector_fault(std::string_view selector) {
  if (selector.empty()) return std::string("a package ID specification cannot be empty");
  if (selector.find("://") != std::string_view::npos ||
      selector.find('#') != std::string_view::npos) {
    return "package ID specification `" + std::string(selector) +
           "`: a URL is not taken here; give the package's name";
  }
  if (is_pattern(selector)) {
    for (std::size_t i = selector.find('['); i != std::string_view::npos;
         i = selector.find('[', i + 1)) {
      const std::optional<std::size_t> close = set_end(selector, i);
      if (!close) return "invalid package pattern `" + std::string(selector) + "`: unclosed `[`";
      i = *close;
    }
    return std::nullopt;
  }
  const std::size_t at = selector.find('@');
  if (at == 0 || at + 1 == selector.size()) {
    return "invalid package ID specification `" + std::string(selector) +
           "`: expected NAME or NAME@VERSION";
  }
  return std::nullopt;
}

/// Whether `wanted` (one, two or three numbers, the last of which may carry
/// a pre-release and build) matches the version `version`.
bool version_matches(std::string_view wanted, std::string_view version) {
  if (wanted == version) return true;
  const std::size_t plus = version.find('+');
  if (plus != std::string_view::npos && wanted == version.substr(0, plus)) return true;
  // A partial version, `1` or `1.2`: the numbers it gives, then a dot.
  std::size_t dots = 0;
  for (const char c : wanted) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots < 2 && version.size() > wanted.size() &&
         version.compare(0, wanted.size(), wanted) == 0 && version[wanted.size()] == '.';
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  // The last `*` seen, and where in the name its match now ends: on a
  // mismatch the star takes one character more and matching resumes after it.
  std::optional<std::size_t> star;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
      continue;
    }
    if (p < pattern.size()) {
      const std::size_t length = character_length(name, n);
      const std::string_view c = name.substr(n, length);
      if (pattern[p] == '?') {
        ++p;
        n += length;
        continue;
      }
      if (pattern[p] == '[') {
        if (const std::optional<std::size_t> close = set_end(pattern, p)) {
          if (set_holds(pattern, p, *close, c)) {
            p = *close + 1;
            n += length;
            continue;
          }
        } else if (name[n] == '[') {
          ++p;
          ++n;
          continue;
        }
      } else if (pattern[p] == name[n]) {
        ++p;
        ++n;
        continue;
      }
    }
    if (!star) return false;
    p = *star + 1;
    star_name += character_length(name, star_name);
    n = star_name;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool selects(std::string_view selector, const WorkspaceMember& member) {
  if (is_pattern(selector)) return glob_matches(selector, member.name);
  const std::size_t at = selector.find('@');
  if (at == std::string_view::npos) return selector == member.name;
  return selector.substr(0, at) == member.name &&
         version_matches(selector.substr(at + 1), member.version);
}

Result<Selection> select_members(const std::vector<WorkspaceMember>& members,
                                 const PackageChoice& choice) {
  for (const std::vector<std::string>* selectors : {&choice.packages, &choice.excluded}) {
    for (const std::string& selector : *selectors) {
      if (std::optional<std::string> fault = selector_fault(selector))
        return fail(std::move(*fault));
    }
  }
  const auto matches_any = [&](const std::vector<std::string>& selectors,
                               const WorkspaceMember& member) {
    for (const std::string& selector : selectors) {
      if (selects(selector, member)) return true;
    }
    return false;
  };
  Selection selection;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const bool chosen = choice.workspace ? !matches_any(choice.excluded, members[i])
                                         : matches_any(choice.packages, members[i]);
    if (chosen) selection.members.push_back(i);
  }
  const auto unmatched = [&](const std::string& selector) {
    for (const WorkspaceMember& member : members) {
      if (selects(selector, member)) return false;
    }
    return true;
  };
  if (!choice.workspace) {
    for (const std::string& selector : choice.packages) {
      if (!unmatched(selector)) continue;
      return fail((is_pattern(selector) ? "package pattern `" : "package `") + selector +
                  "` not found in workspace");
    }
  }
  for (const std::string& selector : choice.excluded) {
    if (unmatched(selector)) {
      selection.warnings.push_back(
          (is_pattern(selector) ? "excluded package pattern `" : "excluded package `") + selector +
          "` not found in workspace");
    }
  }
  return selection;
}

}  // namespace quillmark::cli
