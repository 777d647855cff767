// Text shown as code in a message, the way Markdown and rustc's messages
// show it: between backticks.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::cli {

/// `text` between single backticks; when it holds a backtick, between double
/// ones and a space on each side (`` a`b ``). Where the text itself holds a
/// run of exactly two backticks, the delimiters are the shortest run it does
/// not hold, so that the text cannot end the span early.
std::string code_span(std::string_view text);

}  // namespace quillmark::cli
