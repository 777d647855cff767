// Text from a file, made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::cli {

/// `text` as the command shows it in its messages, its lint and its
/// differences: every control character but the tab is shown as a picture
/// of it, as cargo shows them (U+241B `␛` for ESC, U+240A `␊` for a line
/// feed, U+2421 `␡` for DEL), and a C1 control character (U+0080 to U+009F)
/// as `\u{9b}`; bytes that are not UTF-8 become U+FFFD. Other text is kept
/// byte for byte, so text without such characters reads as it is.
std::string terminal_safe(std::string_view text);

/// `text` made safe line by line: its own line feeds stay line feeds.
std::string safe_lines(std::string_view text);

/// Appends `terminal_safe(text)` to `shown`.
void append_terminal_safe(std::string& shown, std::string_view text);

}  // namespace quillmark::cli
