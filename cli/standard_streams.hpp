// The standard streams in binary mode. On Windows the C runtime opens them in
// text mode, which turns each "\n" written into "\r\n" (and a read "\r\n"
// into "\n", stopping at Ctrl-Z). The command writes LF line ends everywhere,
// as Rust's print! and eprintln! do, so both entries of the command call this
// before anything is written or read. Elsewhere it does nothing.
#pragma once

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace quillmark::cli {

inline void use_binary_standard_streams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace quillmark::cli
