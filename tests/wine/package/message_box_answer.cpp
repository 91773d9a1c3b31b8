// message_box_answer SECONDS: plays the user in front of an installer's UI. Waits up to
// SECONDS for a message box (a visible top-level dialog window with a static text), prints
// its title and text, a line each ("title: ...", "text: ..."), and presses its OK (or its
// only) button. Exit 0 when one was answered, 1 when none came in time, 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The id of a message box's text control.
constexpr int kMessageTextId = 0xFFFF;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring WindowText(HWND window) {
  wchar_t buffer[4096] = {};
  GetWindowTextW(window, buffer, static_cast<int>(sizeof buffer / sizeof buffer[0]));
  return buffer;
}

BOOL CALLBACK FindMessageBox(HWND window, LPARAM found) {
  wchar_t class_name[64] = {};
  GetClassNameW(window, class_name, 64);
  if (!IsWindowVisible(window) || std::wstring(class_name) != L"#32770") return TRUE;
  if (!GetDlgItem(window, kMessageTextId)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

HWND WaitForMessageBox(DWORD milliseconds) {
  DWORD begin = GetTickCount();
  for (;;) {
    HWND found = nullptr;
    EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&found));
    if (found) return found;
    if (GetTickCount() - begin >= milliseconds) return nullptr;
    Sleep(100);
  }
}

// The box's own answer for OK: IDOK where it has that button, else its only one.
int AnswerOf(HWND box) {
  if (GetDlgItem(box, IDOK)) return IDOK;
  for (int id : {IDCANCEL, IDYES, IDRETRY, IDIGNORE}) {
    if (GetDlgItem(box, id)) return id;
  }
  return IDOK;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc == 2 ? std::atoi(argv[1]) : 0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: message_box_answer SECONDS\n");
    return 2;
  }
  HWND box = WaitForMessageBox(static_cast<DWORD>(seconds) * 1000);
  if (!box) {
    std::printf("no message box within %d s\n", seconds);
    return 1;
  }
  std::printf("title: %s\n", Utf8(WindowText(box)).c_str());
  std::printf("text: %s\n", Utf8(WindowText(GetDlgItem(box, kMessageTextId))).c_str());
  std::fflush(stdout);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(AnswerOf(box), BN_CLICKED), 0);
  return 0;
}
