// The C entry that src/bridge.rs calls, given token arrays as Rust builds
// them: every way out of the driver becomes one result that Rust can read
// and free, and no exception leaves the entry.
#include "bridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "read_file.hpp"
#include "testing/lexer.hpp"

namespace quillmark {
namespace {

/// The tokens of `arguments` as Rust hands them over.
std::vector<qm_token> c_tokens(const test::TestTokens& input) {
  std::vector<qm_token> out;
  for (const Token& token : input.tokens()) {
    qm_token t{};
    t.text = token.text.data();
    t.text_len = token.text.size();
    t.group_len = token.group_len;
    t.punct = static_cast<std::uint32_t>(token.punct);
    t.kind = static_cast<std::uint8_t>(token.kind);
    t.spacing = static_cast<std::uint8_t>(token.spacing);
    t.delimiter = static_cast<std::uint8_t>(token.delimiter);
    out.push_back(t);
  }
  return out;
}

struct Result {
  std::uint32_t kind;
  std::string text;
  std::size_t anchor;
};

/// Runs the entry and frees what it returns.
Result expand(const qm_token* tokens, std::size_t count) {
  const qm_expansion* expansion = quillmark_expand(tokens, count);
  Result result{expansion->kind, std::string(expansion->text, expansion->text_len),
                expansion->anchor};
  quillmark_expansion_free(expansion);
  return result;
}

Result expand(const char* arguments) {
  const test::TestTokens input(arguments);
  const std::vector<qm_token> tokens = c_tokens(input);
  return expand(tokens.data(), tokens.size());
}

// The tests run with CARGO_MANIFEST_DIR at the fixture crate tests/crates/worked-example.
TEST(Bridge, ExpandsToTheLiteralOfTheManifest) {
  const Result result = expand("");
  EXPECT_EQ(result.kind, static_cast<std::uint32_t>(QM_EXPANSION_LITERAL));
  EXPECT_EQ(result.text,
            test::read_file(QUILLMARK_FIXTURES "/worked-example/expected.md").value_or(""));
  EXPECT_EQ(expand(nullptr, 0).text, result.text);
}

TEST(Bridge, AnArgumentErrorPointsAtATokenOfTheArray) {
  const struct {
    const char* arguments;
    std::size_t anchor;
  } cases[] = {
      {"feature_label: \"{feature}\"", 1},
      {"feature_label = (\"{feature}\")", 2},
      {"feature_label", QM_CALL_SITE},
  };
  for (const auto& c : cases) {
    const Result result = expand(c.arguments);
    EXPECT_EQ(result.kind, static_cast<std::uint32_t>(QM_EXPANSION_ARGUMENT_ERROR)) << c.arguments;
    EXPECT_EQ(result.anchor, c.anchor) << c.arguments;
  }
}

TEST(Bridge, AnExceptionIsACompileErrorWithItsMessage) {
  // More tokens than a vector can hold: the copy of the array throws.
  const qm_token token{};
  const Result result = expand(&token, SIZE_MAX);
  EXPECT_EQ(result.kind, static_cast<std::uint32_t>(QM_EXPANSION_ERROR));
  EXPECT_EQ(result.anchor, QM_CALL_SITE);
  EXPECT_EQ(result.text.rfind("quillmark: internal error: ", 0), 0u) << result.text;
  EXPECT_GT(result.text.size(), std::string("quillmark: internal error: ").size());
}

}  // namespace
}  // namespace quillmark
