/*
 * Returns one fixed Markdown bullet, held in static storage that outlives each call.
 */
#include <string>

extern "C" const char* peer_text() noexcept {
  static const std::string text =
      std::string("* **`std`**") + " \xE2\x80\x94  Use the standard library.\n";
  return text.c_str();
}
