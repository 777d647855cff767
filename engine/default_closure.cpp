#include "default_closure.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines.hpp"
#include "name_index.hpp"
#include "values.hpp"

namespace quillmark::engine {
namespace {

/// What an entry of a feature's list turns on, as cargo reads it.
struct Enabled {
  std::string_view name;
  bool dependency;  ///< the optional dependency `name`
  bool feature;     ///< the feature `name`, whose lists are followed
  bool either;      ///< the feature `name` if there is one, else the dependency
};

/// `dep:NAME` turns on the optional dependency NAME only; `NAME/FEATURE`
/// turns on the dependency NAME and the feature NAME; `NAME?/FEATURE` turns
/// on nothing by itself (only a feature of a dependency that something else
/// turns on); a plain `NAME` turns on the feature NAME, or, when there is
/// none, the dependency NAME through the feature cargo makes of it.
std::optional<Enabled> enabled_by(std::string_view entry) {
  if (starts_with(entry, "dep:")) return Enabled{entry.substr(4), true, false, false};
  const std::size_t slash = entry.find('/');
  if (slash == std::string_view::npos) return Enabled{entry, false, false, true};
  const std::string_view name = entry.substr(0, slash);
  if (ends_with(name, "?")) return std::nullopt;
  return Enabled{name, true, true, false};
}

/// Reads again the list whose key is `key`, a view into `text`: the value
/// after the first `=` that follows the key, on its line and the lines that
/// the value goes on over. The walk read it once and found it a list;
/// `line_value` says whether it found it to be all the rest of the line, which
/// is then taken without a second scan. `joined` is room for a list over
/// several lines.
std::optional<FeatureDeps> list_after(std::string_view text, std::string_view key, bool line_value,
                                      std::string& joined) {
  const std::size_t equals =
      text.find('=', static_cast<std::size_t>(key.data() - text.data()) + key.size());
  const std::size_t feed = text.find('\n', equals);
  const std::size_t line_end = feed == std::string_view::npos ? text.size() : feed;
  const std::string_view first = trim_end(text.substr(equals + 1, line_end - equals - 1));
  std::string_view value = first;
  if (!line_value) {
    ManifestLines lines(text.substr(feed == std::string_view::npos ? text.size() : feed + 1));
    const auto balanced = get_balanced(first, lines, joined);
    if (!balanced) return std::nullopt;
    value = balanced.value();
  }
  return parse_feature_deps(value);
}

}  // namespace

void mark_enabled_by_default(Reading& reading) {
  const std::vector<TextSpan>& names = reading.names;
  const std::string_view text = reading.documentation.text;
  // Every name at its first place, and from there a chain through `next` of
  // the later places with the same name.
  // The chains are made only when some name comes back.
  NameIndex index(text, names, reading.hashes);
  std::vector<bool> is_first(names.size(), true);
  std::vector<std::size_t> next;
  for (std::size_t place = 0; place < names.size(); ++place) {
    const std::size_t first = index.add(place);
    if (first == place) continue;
    is_first[place] = false;
    if (next.empty()) next.assign(names.size(), NameIndex::npos);
    next[place] = next[first];
    next[first] = place;
  }

  // What is a feature: a name at a first place is one when some place of
  // it is a list's key.
  std::vector<bool> is_feature(names.size(), false);
  for (std::size_t place = 0; place < names.size(); ++place) {
    if (reading.is_list[place]) is_feature[is_first[place] ? place : index.find(place)] = true;
  }

  // A walk with an explicit stack: the lists of a feature are read at most
  // once, however long the chains or whatever their cycles. Features and
  // dependencies of one name are turned on apart.
  std::vector<bool> feature_on(names.size(), false);
  std::vector<bool> dependency_on(names.size(), false);
  std::vector<std::size_t> stack;  // features turned on, whose lists are still to follow
  std::string& joined = reading.joined;
  const auto turn_on_feature = [&](std::size_t first) {
    if (!is_feature[first] || feature_on[first]) return;
    feature_on[first] = true;
    stack.push_back(first);
  };
  const auto reach_entries_of = [&](std::size_t place) {
    auto entries = list_after(text, index.name(place), reading.is_line_value[place], joined);
    if (!entries) return;
    while (const auto entry = entries->next()) {
      const auto enabled = enabled_by(*entry);
      if (!enabled) continue;
      // A name that the entry would turn on no further need not be read to
      // tell whether it is the entry's: either way nothing changes.
      const auto settled = [&](std::size_t first) -> bool {
        const bool feature = is_feature[first];
        if (enabled->either) return feature ? feature_on[first] : dependency_on[first];
        return (!enabled->dependency || dependency_on[first]) &&
               (!enabled->feature || !feature || feature_on[first]);
      };
      const std::size_t first = index.find_unsettled(enabled->name, settled);
      if (first == NameIndex::npos) continue;  // no name, or nothing to turn on
      if (enabled->dependency || (enabled->either && !is_feature[first])) {
        dependency_on[first] = true;
      }
      if (enabled->feature || enabled->either) turn_on_feature(first);
    }
  };
  for (std::size_t place = 0; place < names.size(); ++place) {
    if (reading.is_list[place] && index.name(place) == "default") reach_entries_of(place);
  }
  while (!stack.empty()) {
    const std::size_t reached = stack.back();
    stack.pop_back();
    if (reading.is_list[reached]) reach_entries_of(reached);
    if (next.empty()) continue;
    for (std::size_t place = next[reached]; place != NameIndex::npos; place = next[place]) {
      if (reading.is_list[place]) reach_entries_of(place);
    }
  }

  std::vector<DocItem>& items = reading.documentation.items;
  std::size_t item = 0;
  for (std::size_t place = 0; place < names.size(); ++place) {
    if (!reading.is_item[place]) continue;
    while (items[item].kind == ItemKind::text) ++item;
    const std::size_t first = is_first[place] ? place : index.find(place);
    DocItem& marked = items[item++];
    marked.enabled_by_default =
        marked.kind == ItemKind::feature ? feature_on[first] : dependency_on[first];
  }
}

}  // namespace quillmark::engine
