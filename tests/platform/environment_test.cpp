#include "environment.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quillmark {
namespace {

using Variables = std::map<std::string, std::string>;

Environment fake(const Variables& variables) {
  return {[](const void* context, std::string_view name) -> std::optional<std::string> {
            const auto& all = *static_cast<const Variables*>(context);
            const auto found = all.find(std::string(name));
            if (found == all.end()) return std::nullopt;
            return found->second;
          },
          &variables};
}

TEST(EnvVar, GivesUnicodeValuesAndRustsVarErrorOtherwise) {
  const Variables variables = {
      {"SET", "/home/me/crate \xE2\x80\x94 x"},
      {"EMPTY", ""},
      {"BYTES", "/tmp/caf\xC3\xA9/\xFF\"q\"/\xE2\x80"},
  };
  const Environment environment = fake(variables);
  EXPECT_EQ(env_var(environment, "SET").value(), "/home/me/crate \xE2\x80\x94 x");
  EXPECT_EQ(env_var(environment, "EMPTY").value(), "");
  EXPECT_EQ(env_var(environment, "UNSET").error(), "NotPresent");
#ifndef _WIN32
  EXPECT_EQ(env_var(environment, "BYTES").error(),
            "NotUnicode(\"/tmp/caf\xC3\xA9/\\xFF\\\"q\\\"/\\xE2\\x80\")");
#endif
}

TEST(EnvVar, ProcessEnvironmentTellsUnsetFromSet) {
  EXPECT_FALSE(process_environment()("QUILLMARK_FRONTEND_TEST_SURELY_UNSET").has_value());
  EXPECT_TRUE(process_environment()("PATH").has_value());
}

}  // namespace
}  // namespace quillmark
