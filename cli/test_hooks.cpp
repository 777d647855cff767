/*
 * Turns two environment variables into a pause hook and replacement options when
 * QUILLMARK_TEST_HOOKS is defined; otherwise the members are stubs that give defaults. The
 * constructor reads the variables once, hook() hands out `at` with this object as its context, and
 * replace_options() passes that hook on.
 */
#include "test_hooks.hpp"

#ifdef QUILLMARK_TEST_HOOKS
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>

#include "environment.hpp"
#endif

namespace quillmark::cli {

#ifdef QUILLMARK_TEST_HOOKS

TestHooks::TestHooks() {
  if (const std::optional<std::string> pause =
          process_environment_variable("QUILLMARK_TEST_PAUSE")) {
    // Splits at the first colon, so the folder may hold colons: `after-read:C:/t` gives
    // `after-read` and `C:/t`. Without a colon the step stays empty and hook() returns an empty
    // hook.
    const std::size_t colon = pause->find(':');
    if (colon != std::string::npos) {
      pause_step_ = pause->substr(0, colon);
      pause_folder_ = pause->substr(colon + 1);
    }
  }
  named_temporary_ = process_environment_variable("QUILLMARK_TEST_NAMED_TEMPORARY") == "1";
}

UpdateHook TestHooks::hook() const {
  if (pause_step_.empty()) return {};
  return {&TestHooks::at, this};
}

ReplaceOptions TestHooks::replace_options() const {
  ReplaceOptions options;
  options.unnamed_temporary = !named_temporary_;
  options.hook = hook();
  return options;
}

void TestHooks::at(const void* context, std::string_view step) {
  const auto& hooks = *static_cast<const TestHooks*>(context);
  if (step != hooks.pause_step_) return;
  namespace fs = std::filesystem;
  const fs::path folder = fs::u8path(hooks.pause_folder_);
  std::ofstream(folder / "paused").close();
  // A test that never resumes fails on its own timeout; this one only keeps
  // a forgotten process from waiting for ever.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  // With an error code, exists() reports a failed lookup as false, so the loop goes on polling.
  std::error_code ignored;
  while (!fs::exists(folder / "resume", ignored) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

#else

TestHooks::TestHooks() = default;

UpdateHook TestHooks::hook() const {
  return {};
}

ReplaceOptions TestHooks::replace_options() const {
  return {};
}

void TestHooks::at(const void* /*context*/, std::string_view /*step*/) {}

#endif

}  // namespace quillmark::cli
