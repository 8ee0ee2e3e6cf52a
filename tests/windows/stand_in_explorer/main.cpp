// Stands in for the file manager in the Windows tests: placed beside the test
// program, it is what the system's search finds for "explorer" first. It writes the
// command line it was started with to %TEMP%\norvane-explorer.txt, as UTF-16.
#include <windows.h>

int main() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH - 24) return 1;
  lstrcatW(folder, L"norvane-explorer.txt");
  HANDLE file = CreateFileW(folder, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const wchar_t* line = GetCommandLineW();
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  return 0;
}
