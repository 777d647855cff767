#include "values.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmark::engine {
namespace {

struct BalanceCase {
  const char* name;
  std::string first;                 // the text after the `=`
  std::string following;             // the manifest text after the line
  std::optional<std::string> value;  // nothing: fails with "unbalanced source"
  std::optional<std::string> next;   // the line the cursor gives afterwards
};

TEST(GetBalanced, CollectsValuesOverLines) {
  // With " [" and then the lines "a", and "b", and ] the depth is 1 after the first text, so
  // trimmed lines are joined without a separator until the ] brings it to 0, and the cursor then
  // gives "after". One count serves brackets and braces, so " [}" goes up and down once and
  // passes. A count below 0 fails at once: " ]" takes no further line, while a continuation line
  // "]]" has been taken already, so "after" comes next in both.
  const std::vector<BalanceCase> cases = {
      {"single-line value is kept untrimmed", " \"bar\"", "after", " \"bar\"", "after"},
      {"open list pulls lines until closed", " [", "\"a\",\n\"b\",\n]\nafter", " [\"a\",\"b\",]",
       "after"},
      {"continuation lines arrive trimmed", " [", "   \"a\",  \n\t]  \nafter", " [\"a\",]",
       "after"},
      {"bracket inside quotes is not counted", " [ \"]\" ]", "after", " [ \"]\" ]", "after"},
      {"escaped quote does not end the run", R"( [ "a\"]" ])", "after", R"( [ "a\"]" ])", "after"},
      {"hash comment is cut", " \"a\" # [", "after", " \"a\" ", "after"},
      {"hash inside quotes is text", " \"a#b\" # c", "after", " \"a#b\" ", "after"},
      {"text after the close stays", " [] x", "after", " [] x", "after"},
      {"brackets and braces count as one kind", " [}", "after", " [}", "after"},
      {"nested tables and lists", " { a = [1, { b = 2 }] }", "after", " { a = [1, { b = 2 }] }",
       "after"},
      {"quoted run carries over a line end", " [\"a", "]\"]\nafter", " [\"a]\"]", "after"},
      {"escape does not carry over a line end", " [\\", "]\nafter", " [\\]", "after"},
      {"escape inside quotes does not carry over", " [\"a\\", "\"]\nafter", " [\"a\\\"]", "after"},
      // Basic ("...") and literal ('...') strings: each ends only at its own quote.
      {"double quote inside a literal string", " ['a\"b', 'c']", "after", " ['a\"b', 'c']",
       "after"},
      {"single quote inside a basic string", " [ \"it's [\" ]", "after", " [ \"it's [\" ]",
       "after"},
      {"hash inside a literal string is text", " ['c#', 'ffi'] # x", "after", " ['c#', 'ffi'] ",
       "after"},
      {"bracket inside a literal string", " ['[']", "after", " ['[']", "after"},
      {"no escapes in a literal string", R"( ['a\', ']'])", "after", R"( ['a\', ']'])", "after"},
      {"literal run carries over a line end", " ['a", "]']\nafter", " ['a]']", "after"},
      {"backslash hides a bracket outside quotes", " [\\]", "]\nafter", " [\\]]", "after"},
      {"plain comment lines never reach the value", " [", "# note\n\"a\"\n]\nafter", " [\"a\"]",
       "after"},
      {"doc comment line inside a value is cut to nothing", " [", "\"a\",\n## doc\n#! top\n]",
       " [\"a\",]", std::nullopt},
      {"doc comment line inside an open quote is text", " [\"a", "## b\"]", " [\"a## b\"]",
       std::nullopt},
      {"a trailing open quote at depth 0 ends the value", " \"abc", "after", " \"abc", "after"},
      // Multi-line strings: every line inside belongs to the value, after a line feed.
      {"multi-line string with blank and comment lines", " \"\"\"",
       "\n# not a comment\n## nor a doc\n\"\"\" # x\nafter",
       " \"\"\"\n\n# not a comment\n## nor a doc\n\"\"\" ", "after"},
      {"multi-line literal string in a list", " ['''a", "[b]\n''']\nafter", " ['''a\n[b]\n''']",
       "after"},
      {"multi-line string on one line", " \"\"\"a\"\"\"\"\" # x", "after", " \"\"\"a\"\"\"\"\" ",
       "after"},
      {"multi-line string inside a list", " [\"\"\"", "]\"\"\"]\nafter", " [\"\"\"\n]\"\"\"]",
       "after"},
      {"multi-line string open at the end fails", " '''", "x\n", std::nullopt, std::nullopt},
      {"empty value", "", "after", "", "after"},
      {"stray close fails at once", " ]", "after", std::nullopt, "after"},
      {"stray brace fails at once", " }", "after", std::nullopt, "after"},
      {"close after balance fails", " [] ]", "after", std::nullopt, "after"},
      {"stray close on a continuation line fails", " [", "]]\nafter", std::nullopt, "after"},
      {"open at the end of the text fails", " [", "", std::nullopt, std::nullopt},
      {"open quote hides the close until the end", " [\"", "]\n]", std::nullopt, std::nullopt},
  };
  for (const BalanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cursor starts below the first line of the value. get_balanced moves this same object
    // forward, so where it stands afterwards shows how many lines the value took.
    ManifestLines lines(c.following);
    // The buffer starts with other text, so a value appended to it rather than written afresh
    // would not match.
    std::string joined = "old text";
    const auto result = get_balanced(c.first, lines, joined);
    if (c.value) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value(), *c.value);
    } else {
      ASSERT_FALSE(result.ok()) << result.value();
      EXPECT_EQ(result.error(), "unbalanced source");
    }
    // An empty view from next() is read as the end of the text and compared as nullopt, after
    // failures as well as successes.
    const std::string_view next = lines.next();
    EXPECT_EQ(next.empty() ? std::nullopt : std::optional<std::string>(next), c.next);
  }
}

// A parser that called itself for each bracket would need a million nested calls here and could
// run out of stack. The size of 2,000,000 shows that no bracket was dropped.
TEST(GetBalanced, DeepNestingIsCountedNotRecursed) {
  const std::size_t depth = 1'000'000;
  const std::string first = std::string(depth, '[') + std::string(depth, ']');
  ManifestLines lines("");
  std::string joined;
  const auto result = get_balanced(first, lines, joined);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().size(), 2 * depth);
}

// Calls next() until it gives nothing and copies each entry into a string of its own. Order and
// duplicates are kept, so whole lists can be compared.
std::vector<std::string> all_entries(FeatureDeps deps) {
  std::vector<std::string> entries;
  while (const auto entry = deps.next()) entries.emplace_back(*entry);
  return entries;
}

// An empty list is a success and differs from no list: "[]" gives List{}, while the empty value ""
// fails.
struct DepsCase {
  const char* name;
  std::string value;
  std::optional<std::vector<std::string>> entries;  // nothing: fails
};

TEST(ParseFeatureDeps, ReadsBracketedLists) {
  using List = std::vector<std::string>;
  const std::vector<DepsCase> cases = {
      {"empty list", "[]", List{}},
      {"blank list", " [ ] ", List{}},
      {"only commas", "[,]", List{}},
      {"mixed quotes and trailing comma", "['a', \"b\" ,]", List{"a", "b"}},
      {"entries are not interpreted", R"( ["dep:serde", "foo/std", "foo?/std"])",
       List{"dep:serde", "foo/std", "foo?/std"}},
      {"unquoted entries", "[a, b]", List{"a", "b"}},
      {"space inside the quotes is trimmed", R"([" a "])", List{"a"}},
      {"quotes are stripped before the second trim only", R"([" 'a' "])", List{"'a'"}},
      {"every quote at either end goes", R"(["'"a"'"])", List{"a"}},
      {"commas inside quotes still split", R"(["a,b"])", List{"a", "b"}},
      {"escapes are kept", R"([ "\"a\"" ])", List{R"(\"a\)"}},
      {"empty quoted entries are dropped", R"([ '' , "", " " ])", List{}},
      {"unicode spaces are trimmed", "\xE3\x80\x80[\xC2\xA0\"a\"\xE2\x80\x80]\xE3\x80\x80",
       List{"a"}},
      {"a joined multi-line value", R"( ["a","b",])", List{"a", "b"}},
      // Where each of the three steps stops, at the front and at the back.
      {"one-byte entries and empty pieces around them", "[,a,,b,]", List{"a", "b"}},
      {"a quote after inner space stays at the front", R"([" "a, b" "])", List{"\"a", "b\""}},
      {"a piece of quotes only is dropped", R"(['"', "'", a])", List{"a"}},
      {"unicode space inside the quotes",
       "[\"\xC2\xA0"
       "a\xE3\x80\x80\", b]",
       List{"a", "b"}},
      {"unicode space inside the quotes at one end",
       "[\"\xC2\xA0"
       "a\", \"b\xE2\x80\x80\"]",
       List{"a", "b"}},
      {"a piece of unicode space only is dropped", "[\xC2\xA0, \"\xE2\x80\x80\"]", List{}},
      {"other non-ASCII characters at either end are kept",
       "[\xC3\xA9, \"\xC3\xA9"
       "a\xC3\xA9\"]",
       List{"\xC3\xA9",
            "\xC3\xA9"
            "a\xC3\xA9"}},
      {"no brackets", "\"a\"", std::nullopt},
      {"no closing bracket", "[a", std::nullopt},
      {"lone opening bracket", "[", std::nullopt},
      {"no opening bracket", "a]", std::nullopt},
      {"empty value", "", std::nullopt},
      {"a table", "{ a = 1 }", std::nullopt},
      {"text after the list", "[a] x", std::nullopt},
  };
  for (const DepsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parse_feature_deps(c.value);
    ASSERT_EQ(result.has_value(), c.entries.has_value());
    if (c.entries) {
      EXPECT_EQ(all_entries(*result), *c.entries);
    }
  }
}

}  // namespace
}  // namespace quillmark::engine
