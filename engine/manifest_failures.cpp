/*
 * Builds the Failure values for a manifest that cannot be read. Each builder joins a message,
 * turns views into places, and adds a help text. Places come from pointer arithmetic: start_of()
 * hands a view's data pointer to place_of(), which converts it to an offset for place_at(). A view
 * used for a place must therefore be a slice of the same `text`, while one used only for wording
 * may live in another buffer. Nothing here keeps state between calls.
 */
#include "manifest_failures.hpp"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "quillmark/text_place.hpp"

namespace quillmark::engine {
namespace {

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text.append(part);
  return text;
}

/// Where `part`, a view into `text`, begins.
FailurePlace start_of(std::string_view text, std::string_view part) {
  // Only the start pointer counts; the length of `part` is ignored.
  return place_of(text, part.data());
}

FailurePlace noted(FailurePlace place, std::string note) {
  place.note = std::move(note);
  return place;
}

}  // namespace

FailurePlace place_of(std::string_view text, const char* at) {
  const char* const begin = text.data();
  // The end of the text is accepted, so a fault there keeps its own place. A pointer into another
  // buffer, such as a string joined from several lines, falls back to offset 0.
  if (at < begin || at > begin + text.size()) return place_at(text, 0);  // not in the text
  return place_at(text, static_cast<std::size_t>(at - begin));
}

Failure not_a_feature(std::string_view text, std::string_view line) {
  return {concat({"Not a feature: `", line, "`"}),
          {start_of(text, line)},
          "`##` documents the feature or optional dependency on the next line; use `#!` for a "
          "heading or a paragraph, or `#` for a plain comment"};
}

Failure comment_then_text(std::string_view text, std::string_view text_line,
                          std::string_view comment_line) {
  // The `#!` line comes first as the main place; the waiting `##` comment follows with a note that
  // explains its part.
  return {"Cannot mix ## and #! comments between features.",
          {start_of(text, text_line),
           noted(start_of(text, comment_line), "the `##` comment this `#!` line interrupts")},
          "a `##` comment documents the feature right after it: move the `#!` line above the "
          "`##` lines, or below the feature they document"};
}

Failure comment_at_end(std::string_view text, std::string_view last_line) {
  return {"Found comment not associated with a feature",
          {start_of(text, last_line)},
          "a `##` comment documents the feature or optional dependency on the next line, and "
          "none follows this one; add it, or start the comment's lines with `#` instead of `##`"};
}

// `comment` is only quoted, never located, so it may be a temporary joined string; `key` must
// point into `text`.
Failure comment_above_key(std::string_view text, std::string_view key, std::string_view comment) {
  return {concat({"Comment cannot be associated with a feature: \"", comment, "\""}),
          {start_of(text, key)},
          concat({"`", key,
                  "` is neither a feature nor a dependency: start the comment's lines with `#` "
                  "instead of `##`"})};
}

Failure dependency_not_optional(std::string_view text, std::string_view key,
                                std::string_view place) {
  // `key` supplies the wording and `place` the position, so the two may be different views.
  return {concat({"Dependency ", key, " is not an optional dependency"}),
          {start_of(text, place)},
          "add `optional = true` to make it a feature, or start its comment lines with `#` "
          "instead of `##`"};
}

Failure header_not_closed(std::string_view text, std::string_view line) {
  return {concat({"Parse error while parsing line: ", line}),
          {start_of(text, line)},
          "a table header ends with `]`, as in `[features]`"};
}

Failure value_unbalanced(std::string_view text, std::string_view key, std::string_view value,
                         std::string_view reason, const Unbalanced& fault) {
  std::vector<FailurePlace> places{start_of(text, value)};
  std::string help;
  // Copies the single byte at the fault, or stays empty when `at` is null, so the pointer is never
  // dereferenced then.
  const std::string what = fault.at != nullptr ? std::string(1, *fault.at) : std::string();
  // There is no default case: a Kind added without a case here would leave `help` empty.
  switch (fault.kind) {
    case Unbalanced::Kind::stray_closer:
      help = concat({"this `", what, "` closes no `[` or `{` of the value; remove it"});
      break;
    case Unbalanced::Kind::bracket_open:
      help = concat({"the `", what, "` is not closed before the manifest ends; close it with `",
                     what == "[" ? "]" : "}", "`"});
      break;
    case Unbalanced::Kind::string_open:
      // One quote character is repeated three times to spell the delimiter: `"` becomes `"""`.
      help = concat({"the string that `", what, what, what,
                     "` opens is not closed before the manifest ends; close it with `", what, what,
                     what, "`"});
      break;
  }
  // A fault on the value's first character would repeat the first place, so it adds none. For
  // `[1]]` with `at` on the last bracket, the second place is three characters further on, noted
  // "closes nothing".
  if (fault.at != nullptr && fault.at != value.data()) {
    const char* note = fault.kind == Unbalanced::Kind::stray_closer ? "closes nothing"
                                                                    : "opened here, never closed";
    places.push_back(noted(place_of(text, fault.at), note));
  }
  return {concat({"Parse error while parsing value ", key, ": ", reason}), std::move(places),
          std::move(help)};
}

Failure feature_not_a_list(std::string_view text, std::string_view key, std::string_view value) {
  return {concat({"Parse error while parsing dependency ", key}),
          {start_of(text, value)},
          concat({"a feature's value is a list of the features and dependencies it enables, as "
                  "in `",
                  key, " = [\"std\"]`"})};
}

}  // namespace quillmark::engine
