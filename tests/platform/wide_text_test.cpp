/*
 * Checks the conversions between UTF-8 and Windows wide strings. Well-formed text must survive
 * both ways, and the two directions treat faults differently: widen_utf8 returns an error, while
 * utf8_from_wide puts in a replacement character.
 */
#include "wide_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "os_error_text.hpp"

namespace quillmark {
namespace {

TEST(WideText, ConvertsEveryPlaneBothWays) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"empty", "", L""},
      {"ASCII with NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"two and three bytes", "\xC3\xA9\xE2\x80\x94", L"\u00E9\u2014"},
      {"a surrogate pair", "\xF0\x9F\x98\x80", L"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::wstring> wide = widen_utf8(c.utf8);
    ASSERT_TRUE(wide) << wide.error();
    EXPECT_EQ(wide.value(), c.utf16);
    EXPECT_EQ(utf8_from_wide(c.utf16), c.utf8);
  }
}

TEST(WideText, RefusesMalformedUtf8AndReplacesUnpairedSurrogates) {
  // A byte that starts nothing, a sequence cut short and an encoded surrogate must all give the
  // same error.
  for (const char* bad : {"\xFF", "\xC3", "\xED\xA0\x80"}) {
    const Result<std::wstring> wide = widen_utf8(bad);
    ASSERT_FALSE(wide);
    EXPECT_EQ(test::comparable(wide.error()),
              test::comparable(test::os_error({0, "", ""}, {1113, "Uncategorized",
                                                            "No mapping for the Unicode character "
                                                            "exists in the target multi-byte code "
                                                            "page."})));
  }
  // The surrogate becomes U+FFFD, bytes EF BF BD, and the x after it is kept. This differs from
  // wtf8_from_utf16, which would keep the surrogate.
  EXPECT_EQ(utf8_from_wide(std::wstring(1, wchar_t(0xD800)) + L"x"), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace quillmark
