// What a test build of the command lets its tests do between the steps of a
// README's replacement, through the environment. Other builds ignore it.
//
// QUILLMARK_TEST_PAUSE=STEP:DIR  at STEP ("after-read", "before-replace",
//     "temporary-created" or "before-rename", see UpdateHook), create
//     DIR/paused and wait until DIR/resume exists.
// QUILLMARK_TEST_NAMED_TEMPORARY=1  use a named temporary file from the start,
//     as systems without O_TMPFILE do.
#pragma once

#include <string>
#include <string_view>

#include "file_update.hpp"

namespace quillmark::cli {

class TestHooks {
 public:
  /// Reads the environment in a test build; otherwise holds nothing.
  TestHooks();

  /// The hook of the read and the replacement, when a pause is asked for.
  /// It refers to this object, which must outlive them.
  UpdateHook hook() const;

  /// The options of the replacement, with hook().
  ReplaceOptions replace_options() const;

 private:
  static void at(const void* context, std::string_view step);

  // Set in a test build only.
  [[maybe_unused]] std::string pause_step_;
  [[maybe_unused]] std::string pause_folder_;
  [[maybe_unused]] bool named_temporary_ = false;
};

}  // namespace quillmark::cli
