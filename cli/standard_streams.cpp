#include "standard_streams.hpp"

#include <cerrno>
#include <csignal>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "windows_api.hpp"
#endif

namespace quillmark::cli {

void set_up_standard_streams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

#ifdef _WIN32

// The C runtime does not say why a write failed in a way that tells a closed
// pipe apart: a write that the pipe took only part of is EINVAL, with no
// Windows code. So the text goes to the stream's handle, whatever the stream
// holds written first; in binary mode the C runtime would write the same
// bytes. A pipe whose reader is gone fails with ERROR_NO_DATA ("the pipe is
// being closed"), ERROR_BROKEN_PIPE, or under Wine ERROR_PIPE_NOT_CONNECTED.
Written write_whole(std::FILE* stream, std::string_view text) {
  if (std::fflush(stream) != 0) return Written::Failed;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE) return Written::Failed;
  while (!text.empty()) {
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(text.size(), DWORD{1} << 30));
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), size, &written, nullptr)) {
      const DWORD code = GetLastError();
      const bool reader_gone =
          code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED;
      return reader_gone ? Written::ReaderGone : Written::Failed;
    }
    if (written == 0) return Written::Failed;
    text.remove_prefix(written);
  }
  return Written::Whole;
}

#else

Written write_whole(std::FILE* stream, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0) {
    return Written::Whole;
  }
  return errno == EPIPE ? Written::ReaderGone : Written::Failed;
}

#endif

}  // namespace quillmark::cli
