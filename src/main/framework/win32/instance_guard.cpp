/*
 * Implements the Windows single-instance guard. claim_instance takes a named mutex in the
 * session's Local namespace. listen_for_later_launches creates the first instance of a
 * message-mode pipe, named after the identifier and the session, and gives it to a detached thread
 * running serve. hand_over connects to that pipe from a later launch, writes one encoded message
 * and waits for a one-byte acknowledgment. serve handles one client at a time: it closes each pipe
 * instance and creates a fresh one before the next connection.
 */
#include "framework/win32/instance_guard.hpp"

#include "framework/win32/wide.hpp"

#include <windows.h>

#include <thread>

namespace norvane::win32 {
namespace {

// The session number joins the name, so identifier "app" in session 1 gives the pipe
// \\.\pipe\app-1 and launches in other sessions never meet. If the lookup fails, session stays 0.
std::wstring pipe_name(const std::string& identifier) {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return L"\\\\.\\pipe\\" + wide(identifier) + L"-" + std::to_wstring(session);
}

// True only when the call succeeded and reported every byte written; the size is cast to DWORD, so
// the bytes are expected to fit in it.
bool write_whole(HANDLE pipe, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// One whole message of a message-mode pipe, however many reads it takes.
bool read_message(HANDLE pipe, std::string& out) {
  char buffer[8192];
  for (;;) {
    DWORD got = 0;
    // On a message-mode pipe, ReadFile fails with ERROR_MORE_DATA after filling the buffer while
    // part of the message remains; those bytes are kept and the loop reads on. A 20000-byte
    // message takes three reads: 8192, 8192, then 3616 with success.
    const BOOL done = ReadFile(pipe, buffer, sizeof buffer, &got, nullptr);
    out.append(buffer, got);
    // The limit is checked after each append, so the string grows at most one buffer past
    // handover::kMaxMessageBytes before the read gives up.
    if (out.size() > handover::kMaxMessageBytes) return false;
    if (done) return true;
    if (GetLastError() != ERROR_MORE_DATA) return false;
  }
}

void serve(const std::wstring& name, HANDLE first, const std::function<void(handover::Message)>& received) {
  HANDLE pipe = first;
  for (;;) {
    // A client that connected between the pipe's creation and this call makes ConnectNamedPipe
    // fail with ERROR_PIPE_CONNECTED, which counts as connected too.
    const bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
    std::string bytes;
    if (connected && read_message(pipe, bytes)) {
      if (auto message = handover::decode(bytes)) {
        // The callback runs before the "1" is written, so hand_over returns true only after
        // delivery; a message that fails to decode gets no answer and the sender tries again until
        // its deadline.
        received(std::move(*message));
        write_whole(pipe, "1");
        // Flushing waits until the client has read the acknowledgment, so the disconnect below
        // does not discard it.
        FlushFileBuffers(pipe);
      }
    }
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    // A new instance under the same name, without FILE_FLAG_FIRST_PIPE_INSTANCE, since this
    // process already owns the name.
    pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    // If no new instance can be made, the thread ends and later launches find no pipe.
    if (pipe == INVALID_HANDLE_VALUE) return;
  }
}

}  // namespace

bool claim_instance(const std::string& identifier) {
  // Kept open for the life of the process: the system closes it when the process ends.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + wide(identifier)).c_str());
  // GetLastError is read right after CreateMutexW: ERROR_ALREADY_EXISTS means another process
  // created the mutex first and this one only opened it.
  return mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
}

bool listen_for_later_launches(const std::string& identifier,
                               std::function<void(handover::Message)> received) {
  const std::wstring name = pipe_name(identifier);
  // The first instance of the pipe: nobody else may have made one under this name.
  HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                 PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
  // Fails when the name is taken already, for instance by another process that created the pipe
  // first.
  if (pipe == INVALID_HANDLE_VALUE) return false;
  // The detached thread gets copies of the name and callback so it can outlive this call, and owns
  // the pipe handle from here on.
  std::thread([name, pipe, received = std::move(received)] { serve(name, pipe, received); }).detach();
  return true;
}

bool hand_over(const std::string& identifier, const handover::Message& message,
               std::chrono::milliseconds patience) {
  const std::wstring name = pipe_name(identifier);
  const std::string bytes = handover::encode(message);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The running instance may hold the mutex but not listen yet, or serve another launch.
  while (std::chrono::steady_clock::now() < deadline) {
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
      // ERROR_PIPE_BUSY means every instance is serving, so WaitNamedPipeW waits up to 100 ms for
      // one; any other failure, such as no pipe yet, waits 50 ms. Both loop back to the deadline
      // check.
      if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(name.c_str(), 100);
      else Sleep(50);
      continue;
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    // Switching the client handle to message mode makes the read below match the server's one-byte
    // message.
    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    char ack = 0;
    DWORD got = 0;
    // Success needs the whole message written and exactly one byte back; the byte's value is not
    // checked.
    const bool sent = write_whole(pipe, bytes) && ReadFile(pipe, &ack, 1, &got, nullptr) && got == 1;
    CloseHandle(pipe);
    if (sent) return true;
    Sleep(50);
  }
  // Reached once patience runs out; a patience of zero makes no attempt at all.
  return false;
}

std::string current_directory() {
  // Asked with size 0, the call returns the length including the terminating null; the second call
  // returns it without, so the resize drops the null. A failure (0) or a result not smaller than
  // the buffer gives an empty text.
  std::wstring buffer(GetCurrentDirectoryW(0, nullptr), L'\0');
  const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  buffer.resize(n < buffer.size() ? n : 0);
  return narrow(buffer);
}

}  // namespace norvane::win32
