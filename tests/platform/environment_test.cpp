#include "environment.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#ifdef _WIN32
#include "windows_api.hpp"
#endif

namespace quillmark {
namespace {

using Variables = std::map<std::string, std::string>;

// The lambda captures nothing and reaches the map through the context pointer. Only the map's
// address is stored, so the map must outlive the returned Environment; do not pass a temporary.
Environment fake(const Variables& variables) {
  return {[](const void* context, std::string_view name) -> std::optional<std::string> {
            const auto& all = *static_cast<const Variables*>(context);
            const auto found = all.find(std::string(name));
            if (found == all.end()) return std::nullopt;
            return found->second;
          },
          &variables};
}

TEST(EnvVar, GivesUnicodeValuesAndSaysWhyOtherwise) {
  const Variables variables = {
      {"SET", "/home/me/crate \xE2\x80\x94 x"},
      {"EMPTY", ""},
      {"BYTES", "/tmp/caf\xC3\xA9/\xFF\"q\"/\xE2\x80"},
  };
  const Environment environment = fake(variables);
  EXPECT_EQ(env_var(environment, "SET").value(), "/home/me/crate \xE2\x80\x94 x");
  EXPECT_EQ(env_var(environment, "EMPTY").value(), "");
  EXPECT_EQ(env_var(environment, "UNSET").error(), "UNSET is not set");
#ifndef _WIN32
  EXPECT_EQ(env_var(environment, "BYTES").error(),
            "BYTES is not valid Unicode (\"/tmp/caf\xC3\xA9/\\xFF\\\"q\\\"/\\xE2\\x80\")");
#endif
}

TEST(EnvVar, ProcessEnvironmentTellsUnsetFromSet) {
  EXPECT_FALSE(process_environment()("QUILLMARK_FRONTEND_TEST_SURELY_UNSET").has_value());
  EXPECT_TRUE(process_environment()("PATH").has_value());
}

#ifdef _WIN32
// The environment of a Windows process is UTF-16: values come back in UTF-8,
// an unpaired surrogate in WTF-8, which env_var refuses as Rust does.
TEST(EnvVar, ReadsTheWideEnvironment) {
  std::string long_value;  // longer than the first buffer, so that the read is retried
  for (int i = 0; i < 5000; ++i) long_value += "\xC3\xA9";
  const struct {
    const wchar_t* name;
    std::wstring value;
    std::string read;       ///< what the variable reads as
    const char* var_error;  ///< env_var's error, or nullptr when it gives `read`
  } cases[] = {
      {L"QUILLMARK_TEST_WIDE", L"C:\\crates\\caf\u00e9 \u65e5\u672c \U0001F980",
       "C:\\crates\\caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\xA6\x80", nullptr},
      {L"QUILLMARK_TEST_SURROGATE", std::wstring(L"C:\\x") + wchar_t(0xD800) + L"y",
       "C:\\x\xED\xA0\x80y", R"(QUILLMARK_TEST_SURROGATE is not valid Unicode ("C:\\x\u{d800}y"))"},
      {L"QUILLMARK_TEST_EMPTY", L"", "", nullptr},
      {L"QUILLMARK_TEST_LONG", std::wstring(5000, L'\u00e9'), long_value, nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetEnvironmentVariableW(c.name, c.value.c_str()));
    const std::string name(c.name, c.name + std::wcslen(c.name));
    EXPECT_EQ(process_environment_variable(name), c.read) << name;
    const Result<std::string> var = env_var(process_environment(), name);
    if (c.var_error != nullptr) {
      EXPECT_EQ(var.error(), c.var_error) << name;
    } else {
      EXPECT_EQ(var.value(), c.read) << name;
    }
    SetEnvironmentVariableW(c.name, nullptr);
    EXPECT_EQ(process_environment_variable(name), std::nullopt) << name;
  }
}
#endif

}  // namespace
}  // namespace quillmark
