#include "args.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "literal.hpp"
#include "testing/stand_in_host.hpp"

namespace quillmark {
namespace {

using stand_in::StandInHost;

constexpr const char* kExpectedLabel =
    R"(compile_error!{"expected a string literal containing the substring \"{feature}\""})";

struct AcceptedCase {
  const char* arguments;
  std::optional<std::string> label;
};

TEST(ParseArgs, AcceptsNothingOrOneFeatureLabel) {
  const AcceptedCase cases[] = {
      {"", std::nullopt},
      {"/* only a comment */", std::nullopt},
      {R"(feature_label = "{feature}")", "{feature}"},
      {R"(feature_label = r#"<b>{feature}</b>"#)", "<b>{feature}</b>"},
      {R"(feature_label = "\u{7b}feature}")", "{feature}"},
      {R"(feature_label = "{feature}"x)", "{feature}"},
      {R"(feature_label = r"\{feature}")", R"(\{feature})"},
      {R"x(feature_label = "{feature}\n  ({feature})")x", "{feature}\n  ({feature})"},
      {R"(feature_label=r##"{feature}"##suffix)", "{feature}"},
      {"feature_label\n=\n\"{feature}\" // trailing comment", "{feature}"},
  };
  for (const AcceptedCase& c : cases) {
    StandInHost host;
    const ParsedArgs parsed = parse_args(host, host.tokens(c.arguments));
    if (!parsed.args) {
      ADD_FAILURE() << c.arguments << " was rejected: " << host.render(parsed.diagnostic);
      continue;
    }
    EXPECT_EQ(parsed.args->feature_label, c.label) << c.arguments;
  }
}

struct RejectedCase {
  const char* arguments;
  const char* error;   ///< the tokens produced, written back as text
  const char* anchor;  ///< where they point: a caret under the token, or the call site
};

TEST(ParseArgs, PointsAtTheFirstTokenThatIsWrong) {
  const RejectedCase cases[] = {
      // first token
      {R"(label = "{feature}")", R"(compile_error!{"expected `feature_label`"})", R"(^^^^^)"},
      {R"(r#feature_label = "{feature}")", R"(compile_error!{"expected `feature_label`"})",
       R"(^^^^^^^^^^^^^^^)"},
      {R"(Feature_label = "{feature}")", R"(compile_error!{"expected `feature_label`"})",
       R"(^^^^^^^^^^^^^)"},
      {R"((feature_label = "{feature}"))", R"(compile_error!{"expected `feature_label`"})",
       R"(^^^^^^^^^^^^^^^^^^^^^^^^^^^^^)"},
      {R"("{feature}")", R"(compile_error!{"expected `feature_label`"})", R"(^^^^^^^^^^^)"},
      {R"(= "{feature}")", R"(compile_error!{"expected `feature_label`"})", R"(^)"},
      // second token
      {R"(feature_label)", R"(compile_error!{"expected `=`"})", "call site"},
      {R"(feature_label: "{feature}")", R"(compile_error!{"expected `=`"})", R"(             ^)"},
      {R"(feature_label "{feature}")", R"(compile_error!{"expected `=`"})",
       R"(              ^^^^^^^^^^^)"},
      {R"(feature_label (= "{feature}"))", R"(compile_error!{"expected `=`"})",
       R"(              ^^^^^^^^^^^^^^^)"},
      // third token
      {R"(feature_label =)", kExpectedLabel, "call site"},
      {R"(feature_label = "x")", kExpectedLabel, R"(                ^^^)"},
      {R"(feature_label = "{Feature}")", kExpectedLabel, R"(                ^^^^^^^^^^^)"},
      {R"(feature_label = "{feature")", kExpectedLabel, R"(                ^^^^^^^^^^)"},
      {R"(feature_label = b"{feature}")", kExpectedLabel, R"(                ^^^^^^^^^^^^)"},
      {R"(feature_label = br"{feature}")", kExpectedLabel, R"(                ^^^^^^^^^^^^^)"},
      {R"(feature_label = c"{feature}")", kExpectedLabel, R"(                ^^^^^^^^^^^^)"},
      {R"(feature_label = '{')", kExpectedLabel, R"(                ^^^)"},
      {R"(feature_label = 1)", kExpectedLabel, R"(                ^)"},
      {R"(feature_label = feature)", kExpectedLabel, R"(                ^^^^^^^)"},
      {R"(feature_label = ("{feature}"))", kExpectedLabel, R"(                ^^^^^^^^^^^^^)"},
      {R"(feature_label == "{feature}")", kExpectedLabel, R"(               ^)"},
      // fourth token
      {R"(feature_label = "{feature}",)",
       R"(compile_error!{"unexpected token after the format string"})",
       R"(                           ^)"},
      {R"(feature_label = "{feature}" "{feature}")",
       R"(compile_error!{"unexpected token after the format string"})",
       R"(                            ^^^^^^^^^^^)"},
      // only the first problem counts
      {R"(label: 1, 2)", R"(compile_error!{"expected `feature_label`"})", R"(^^^^^)"},
      {R"(feature_label = "{feature}" extra = "x")",
       R"(compile_error!{"unexpected token after the format string"})",
       R"(                            ^^^^^)"},
  };
  for (const RejectedCase& c : cases) {
    StandInHost host;
    const ParsedArgs parsed = parse_args(host, host.tokens(c.arguments));
    if (parsed.args) {
      ADD_FAILURE() << c.arguments << " was accepted";
      continue;
    }
    EXPECT_EQ(host.render(parsed.diagnostic), c.error) << c.arguments;
    EXPECT_EQ(host.anchor(parsed.diagnostic), c.anchor) << c.arguments;
  }
}

TEST(CompileError, IsThreeTokensAtOneSpan) {
  StandInHost host;
  const host::TokenStream input = host.tokens("first second");
  const host::TokenTree second = host.trees(input)[1];
  const std::string message = "a \"quoted\" message\nover two lines \xE2\x80\x94 with \\";

  const host::TokenStream error = compile_error(host, message, second);

  const auto trees = host.trees(error);
  ASSERT_EQ(trees.size(), 3u);
  EXPECT_EQ(host.kind(trees[0]), host::TokenKind::Ident);
  EXPECT_EQ(host.ident_text(trees[0]), "compile_error");
  EXPECT_EQ(host.kind(trees[1]), host::TokenKind::Punct);
  EXPECT_EQ(host.punct_char(trees[1]), U'!');
  ASSERT_EQ(host.kind(trees[2]), host::TokenKind::Group);
  EXPECT_EQ(host.render(error).substr(0, 15), "compile_error!{");
  EXPECT_EQ(host.anchor(error), "      ^^^^^^");

  // The braces hold the message as one string literal.
  const auto inside = host.trees(host.contents(trees[2]));
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(decode_string_literal(host.literal_text(inside[0])), message);
}

TEST(CompileError, WithoutATokenPointsAtTheInvocation) {
  StandInHost host;
  const host::TokenStream error = compile_error(host, "expected `=`", std::nullopt);
  EXPECT_EQ(host.render(error), R"(compile_error!{"expected `=`"})");
  EXPECT_EQ(host.anchor(error), "call site");
}

}  // namespace
}  // namespace quillmark
