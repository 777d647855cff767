// Arguments written so that a POSIX shell reads them back as they are.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::cli {

/// `text` as it stands when the shell takes it so (letters, digits and
/// `-_./:=@%+,`), otherwise in single quotes, each `'` written as `'\''`.
std::string shell_quote(std::string_view text);

}  // namespace quillmark::cli
