// Text shown as code in the command's messages.
#include "code_span.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace quillmark::cli {
namespace {

TEST(CodeSpan, DelimitersThatTheTextCannotClose) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"std", "`std`"},
      {"it's", "`it's`"},
      // A backtick inside: double backticks, spaced off so that one at an end
      // does not join them.
      {"a`b", "`` a`b ``"},
      {"`", "`` ` ``"},
      {"```rust", "`` ```rust ``"},
      // A run of exactly two would close a double delimiter.
      {"a``b", "``` a``b ```"},
      {"`` and ```", "```` `` and ``` ````"},
      {"` and ``", "``` ` and `` ```"},
  };
  for (const Case& c : cases) EXPECT_EQ(code_span(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace quillmark::cli
