// Holds a file open, as an editor, an indexer or a virus scanner may, so that
// the command-line tests can see what the command does meanwhile:
//
//   hold_open PATH none|read
//
// opens PATH sharing nothing or only reading with other processes, prints
// "held" once it is open, and keeps it open until its standard input ends.
// Windows only: elsewhere an open file does not keep others out.
#include <cstdio>
#include <cwchar>

#include "windows_api.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: hold_open PATH none|read\n", stderr);
    return 2;
  }
  const DWORD share = std::wcscmp(argv[2], L"read") == 0 ? FILE_SHARE_READ : 0;
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: cannot open the file: error %lu\n", GetLastError());
    return 1;
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  while (std::fgetc(stdin) != EOF) {
  }
  CloseHandle(file);
  return 0;
}
