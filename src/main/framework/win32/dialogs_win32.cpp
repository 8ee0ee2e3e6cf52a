// The native dialog service on Windows: the common item dialogs (IFileOpenDialog,
// IFileSaveDialog, the open dialog picking folders) and MessageBoxW. Each dialog runs
// on a short-lived thread of its own, without an owner window and without a start
// folder; its answer comes back on the main thread.
#include "framework/win32/dialogs_win32.hpp"

#include "framework/application.hpp"
#include "framework/win32/wide.hpp"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <thread>

namespace norvane::win32 {

std::vector<std::pair<std::wstring, std::wstring>> filter_specs(const std::vector<DialogFilter>& filters) {
  std::vector<std::pair<std::wstring, std::wstring>> specs;
  for (const DialogFilter& filter : filters) {
    std::wstring spec;
    for (const std::string& extension : filter.extensions) {
      if (!spec.empty()) spec += L';';
      spec += extension == "*" ? L"*.*" : L"*." + wide(extension);
    }
    specs.emplace_back(wide(filter.name), std::move(spec));
  }
  return specs;
}

std::optional<std::string> known_documents_folder() {
  PWSTR path = nullptr;
  std::optional<std::string> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) folder = narrow(path);
  CoTaskMemFree(path);
  return folder;
}

namespace {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_ != nullptr) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* operator->() const { return p_; }
  T** out() { return &p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Shows one common item dialog on the calling thread; the chosen file-system path,
// or none when it was dismissed or the choice is no local path.
std::optional<std::string> run_file_dialog(DialogKind kind, const FileDialog& dialog) {
  const bool saving = kind == DialogKind::SavePath;
  ComPtr<IFileDialog> picker;
  const HRESULT created = saving ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                    IID_IFileSaveDialog, reinterpret_cast<void**>(picker.out()))
                                 : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                    IID_IFileOpenDialog, reinterpret_cast<void**>(picker.out()));
  if (FAILED(created)) return std::nullopt;
  FILEOPENDIALOGOPTIONS options = 0;
  picker->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM;
  if (kind == DialogKind::OpenFile) options |= FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST;
  if (kind == DialogKind::ChooseFolder) options |= FOS_PICKFOLDERS | FOS_PATHMUSTEXIST;
  if (saving) options |= FOS_OVERWRITEPROMPT;
  picker->SetOptions(options);

  const auto specs = filter_specs(dialog.filters);
  std::vector<COMDLG_FILTERSPEC> table;
  for (const auto& [name, spec] : specs) table.push_back({name.c_str(), spec.c_str()});
  if (!table.empty() && kind != DialogKind::ChooseFolder) {
    picker->SetFileTypes(static_cast<UINT>(table.size()), table.data());
  }
  if (!dialog.title.empty()) picker->SetTitle(wide(dialog.title).c_str());
  // A whole path in the name box is answered unchanged when the user confirms it.
  if (dialog.file_name) picker->SetFileName(wide(*dialog.file_name).c_str());

  if (FAILED(picker->Show(nullptr))) return std::nullopt;  // dismissed, or no dialog at all
  ComPtr<IShellItem> item;
  if (FAILED(picker->GetResult(item.out()))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  std::string chosen = narrow(path);
  CoTaskMemFree(path);
  return chosen;
}

class Win32DialogService final : public DialogService {
 public:
  explicit Win32DialogService(App& app) : app_(app) {}

  std::optional<std::string> documents_dir() const override { return known_documents_folder(); }

 protected:
  void show_file_dialog(DialogKind kind, const FileDialog& dialog, PathAnswer finished) override {
    App& app = app_;
    std::thread([&app, kind, dialog, finished = std::move(finished)]() mutable {
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      std::optional<std::string> chosen = run_file_dialog(kind, dialog);
      if (SUCCEEDED(com)) CoUninitialize();
      app.on_main([finished = std::move(finished), chosen = std::move(chosen)]() mutable {
        finished(std::move(chosen));
      });
    }).detach();
  }

  void show_message_box(const MessageBoxSpec& box, std::function<void()> finished) override {
    App& app = app_;
    std::thread([&app, title = wide(box.title), text = wide(box.text), finished = std::move(finished)]() mutable {
      MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
      app.on_main(std::move(finished));
    }).detach();
  }

 private:
  App& app_;
};

class DialogPlugin final : public Plugin {
 public:
  std::string name() const override { return "dialog"; }
  void setup(App& app) override { app.services().dialogs = std::make_shared<Win32DialogService>(app); }
};

}  // namespace
}  // namespace norvane::win32

namespace norvane {

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<win32::DialogPlugin>(); }

}  // namespace norvane
