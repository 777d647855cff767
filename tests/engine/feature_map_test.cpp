#include "feature_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "name_index.hpp"

namespace quillmark::engine {
namespace {

/// A map over a list of names, and the names its closure reaches.
struct Closure {
  std::vector<std::string_view> names;
  std::string manifest;  // what the sources of lists over several lines point into
  std::vector<std::pair<std::size_t, ValueSource>> lists;
  std::vector<ValueSource> defaults;

  std::vector<std::string> reached() const {
    FeatureMap map(manifest);
    for (const auto& [key, source] : lists) map.add(key, source);
    for (const ValueSource& source : defaults) map.add_default(source);
    const NameIndex index(names);
    std::string joined = "left over";
    const std::vector<bool> reached = map.default_closure(index, names.size(), joined);
    std::vector<std::string> out;
    for (std::size_t place = 0; place < names.size(); ++place) {
      if (reached[place]) out.emplace_back(names[place]);
    }
    return out;
  }
};

/// A list read from one line: nothing follows it in the manifest.
ValueSource one_line(std::string_view value) {
  return {value, 0};
}

TEST(FeatureMap, DefaultClosureReachesEveryNameOnce) {
  Closure closure;
  closure.names = {"a", "b", "c", "d", "x", "y", "lonely"};
  closure.lists = {
      {0, one_line(" ['b', 'c']")},
      {1, one_line(" ['d', 'a']")},  // back to a: a cycle
      {2, one_line(" ['d', 'not-a-name'] # ['x']")},
      {4, one_line(" ['y']")},
  };
  closure.defaults = {one_line(" ['a', 'unknown']")};
  EXPECT_EQ(closure.reached(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(FeatureMap, EveryListOfAKeyAndOfDefaultCounts) {
  // A name given twice stands at its first place; the second "a" is a key
  // with a list of its own.
  Closure closure;
  closure.names = {"a", "b", "a", "c", "e"};
  closure.lists = {{0, one_line("[]")}, {1, one_line("['c']")}, {2, one_line("['b']")}};
  closure.defaults = {one_line("[]"), one_line("[\"a\"]")};
  EXPECT_EQ(closure.reached(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(FeatureMap, ListsOverSeveralLinesAreReadAgainFromTheManifest) {
  Closure closure;
  closure.manifest =
      "\"b\",\n# note\n'c']\n"  // the rest of a = [
      "\"d\" # why\n]\n"        // the rest of default = [ 'a',
      "\"x\"]\n";               // the rest of unused = [
  closure.names = {"a", "b", "c", "d", "x", "unused"};
  closure.lists = {{0, {" [", 0}}, {5, {" [", closure.manifest.find("\"x\"")}}};
  closure.defaults = {{" [ 'a',", closure.manifest.find("\"d\"")}};
  EXPECT_EQ(closure.reached(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(FeatureMap, NothingIsReachedWithoutDefaultLists) {
  Closure closure;
  closure.names = {"a"};
  closure.lists = {{0, one_line("['a']")}};
  EXPECT_EQ(closure.reached(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillmark::engine
