/*
 * Feeds lexed argument text to parse_args and checks its two outcomes. An accepted input gives
 * args, in which the label may still be unset; a rejected one gives an error with a message and an
 * anchor. TestTokens does the lexing and also turns the anchor back into a line of carets, so the
 * expected position can be read against the source text.
 */
#include "args.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/lexer.hpp"

namespace quillmark {
namespace {

using test::TestTokens;

// Expected messages, in the order of the token they concern: the name, the `=`, the label, and
// whatever follows it. A change of wording in the parser has to be made here too.
constexpr const char* kExpectedName = "expected `feature_label`";
constexpr const char* kExpectedEquals = "expected `=`";
constexpr const char* kExpectedLabel =
    "expected a string literal containing the substring \"{feature}\"";
constexpr const char* kUnexpected = "unexpected token after the format string";

struct AcceptedCase {
  const char* arguments;
  // nullopt means accepted without a label, which is not the same as rejected: then parsed.args
  // itself is empty.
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
    const TestTokens input(c.arguments);
    const ParsedArgs parsed = parse_args(input.tokens());
    // Reading feature_label needs a filled args, so a rejected case is reported and skipped, and
    // the remaining cases still run.
    if (!parsed.args) {
      ADD_FAILURE() << c.arguments << " was rejected: " << parsed.error.message;
      continue;
    }
    EXPECT_EQ(parsed.args->feature_label, c.label) << c.arguments;
  }
}

struct RejectedCase {
  const char* arguments;
  const char* message;
  const char* anchor;  ///< where it points: a caret under the token, or the call site
};

TEST(ParseArgs, PointsAtTheFirstTokenThatIsWrong) {
  // When the tokens run out there is none to point at, and the error falls on the call site. In
  // feature_label == "{feature}" the first = at column 14, counted from 0, is taken, so the second
  // at column 15 stands where the label belongs and gets the caret. A group counts as one token
  // and is underlined from its opening to its closing parenthesis.
  const RejectedCase cases[] = {
      // first token
      {R"(label = "{feature}")", kExpectedName, R"(^^^^^)"},
      {R"(r#feature_label = "{feature}")", kExpectedName, R"(^^^^^^^^^^^^^^^)"},
      {R"(Feature_label = "{feature}")", kExpectedName, R"(^^^^^^^^^^^^^)"},
      {R"((feature_label = "{feature}"))", kExpectedName, R"(^^^^^^^^^^^^^^^^^^^^^^^^^^^^^)"},
      {R"("{feature}")", kExpectedName, R"(^^^^^^^^^^^)"},
      {R"(= "{feature}")", kExpectedName, R"(^)"},
      // second token
      {R"(feature_label)", kExpectedEquals, "call site"},
      {R"(feature_label: "{feature}")", kExpectedEquals, R"(             ^)"},
      {R"(feature_label "{feature}")", kExpectedEquals, R"(              ^^^^^^^^^^^)"},
      {R"(feature_label (= "{feature}"))", kExpectedEquals, R"(              ^^^^^^^^^^^^^^^)"},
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
      {R"(feature_label = "{feature}",)", kUnexpected, R"(                           ^)"},
      {R"(feature_label = "{feature}" "{feature}")", kUnexpected,
       R"(                            ^^^^^^^^^^^)"},
      // only the first problem counts
      {R"(label: 1, 2)", kExpectedName, R"(^^^^^)"},
      {R"(feature_label = "{feature}" extra = "x")", kUnexpected,
       R"(                            ^^^^^)"},
  };
  for (const RejectedCase& c : cases) {
    const TestTokens input(c.arguments);
    const ParsedArgs parsed = parse_args(input.tokens());
    if (parsed.args) {
      ADD_FAILURE() << c.arguments << " was accepted";
      continue;
    }
    EXPECT_EQ(parsed.error.message, c.message) << c.arguments;
    EXPECT_EQ(input.caret(parsed.error.anchor), c.anchor) << c.arguments;
  }
}

}  // namespace
}  // namespace quillmark
