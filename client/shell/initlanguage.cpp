/*
 * Lists the language files and interface sets under the root folder, binds one language to one set
 * as the settings file names them, and translates texts through that pair. Init comes first, as it
 * fills both lists and drops an earlier selection; SelectFromConfig then searches them. The
 * selection is made of plain pointers to objects the lists own, so it holds only until the next
 * Init. Before a selection, Translate returns its input.
 */
#include "client/shell/initlanguage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/ui/cwnd.h"
#include "platform/win/filepath.h"
#include "platform/win/profile.h"
#include "platform/win/textcodec.h"

namespace fs = std::filesystem;

namespace {

// Made by the first GetInstance and freed by ReleaseInstance, after which pointers handed out
// earlier are dead.
CInitLanguage* g_instance = nullptr;

// Copies text into a fixed field, cut at a character boundary to size - 1 bytes.
template <size_t N>
void SetField(char (&field)[N], const std::string& text)
{
    // One byte is kept for the terminator, so a 64-byte field holds at most 63 bytes of text.
    size_t n = qel::Utf8CutLength(text, N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Entries of a folder in name order (a stable listing order).
std::vector<fs::directory_entry> List(const std::string& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // The error_code forms do not throw: a folder that can't be opened gives an empty list, and an
    // error midway ends it with the entries read so far.
    for (fs::directory_iterator it(qel::ResolvePath(folder), ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // The order decides the language indexes and which of several matching names is found first.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

}  // namespace

CInitLanguage* CInitLanguage::GetInstance()
{
    if (g_instance == nullptr)
        g_instance = new CInitLanguage;
    return g_instance;
}

void CInitLanguage::ReleaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

CInitLanguage::CInitLanguage() = default;
CInitLanguage::~CInitLanguage() = default;

int CInitLanguage::Init(const std::string& root)
{
    root_ = root.substr(0, qel::Utf8CutLength(root, 255));
    languages_.clear();
    interfaces_.clear();
    selected_ = nullptr;
    // Listed by path; the process's current folder is left alone.
    FindLanguages();
    FindInterfaces();
    return 1;
}

void CInitLanguage::FindLanguages()
{
    for (const fs::directory_entry& entry : List(root_ + "Language")) {
        std::string file = entry.path().filename().string();
        std::error_code ec;
        if (file.empty() || file[0] == '.' || entry.is_directory(ec))
            continue;
        // The length test must come first: for a name under four bytes the unsigned subtraction
        // would wrap and substr would throw.
        if (file.size() < 4 || !qel::EqualsNoCase(file.substr(file.size() - 4), ".ini"))
            continue;
        // "Chinese.Simplified.ini" becomes "Chinese", so two files can share a name; the selection
        // takes the first listed.
        std::string name = file.substr(0, file.find('.'));
        if (name.empty())
            continue;
        std::string author = qel::profile::ReadString(root_ + "Language\\" + file, "Info", "Author");
        auto language = std::make_unique<_LANGUAGE_TYPE>();
        SetField(language->file, "Language\\" + file);
        SetField(language->name, name);
        SetField(language->author, author);
        languages_.push_back(std::move(language));
    }
}

void CInitLanguage::FindInterfaces()
{
    for (const fs::directory_entry& entry : List(root_ + interfaceWord_)) {
        std::error_code ec;
        std::string name = entry.path().filename().string();
        if (name == "." || name == ".." || !entry.is_directory(ec))
            continue;
        std::string folder = interfaceWord_ + "\\" + name;
        // The login window's skin file marks a set; its name is matched in any case.
        if (!fs::exists(qel::ResolvePath(root_ + folder + "\\Login_Config.ini"), ec))
            continue;
        auto set = std::make_unique<_INTERFACE_TYPE>();
        SetField(set->name, name);
        SetField(set->folder, folder);
        set->language = nullptr;
        interfaces_.push_back(std::move(set));
    }
}

bool CInitLanguage::SelectFromConfig()
{
    std::string config = root_ + "Qel_Config.ini";
    char language[256];
    char solution[256];
    GetPrivateProfileString(interfaceWord_.c_str(), "Language", "English", language, sizeof language, config.c_str());
    GetPrivateProfileString(interfaceWord_.c_str(), "Solution", "", solution, sizeof solution, config.c_str());
    languageName_ = language;
    selected_ = nullptr;
    for (auto& set : interfaces_) {
        if (!qel::EqualsNoCase(set->name, solution))
            continue;
        // The set is selected before its language is looked for, so GetInterfacePath gives its
        // folder even when no installed language matches.
        selected_ = set.get();
        for (auto& lang : languages_) {
            if (qel::EqualsNoCase(lang->name, languageName_)) {
                selected_->language = lang.get();
                break;
            }
        }
        break;  // only the first matching set is looked at
    }
    return selected_ != nullptr && selected_->language != nullptr;
}

std::string CInitLanguage::Translate(const std::string& text) const
{
    if (selected_ == nullptr || selected_->language == nullptr)
        return text;
    // Read afresh on every call, as the language file may be read by other tools as well.
    std::string translation = qel::profile::ReadString(root_ + selected_->language->file, "String", text);
    if (translation.empty())
        return text;
    return qel::Utf8Prefix(translation, 299);
}

// The text a window shows is itself the key and is overwritten, so a second run would look up the
// translations instead of the English texts.
void CInitLanguage::TranslateDialog(CWnd* wnd) const
{
    if (wnd == nullptr)
        return;
    std::string caption = wnd->GetWindowText();
    if (!caption.empty())
        wnd->SetWindowText(Translate(caption));
    for (CWnd* child = wnd->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
        // The class name must match exactly, so a derived edit with its own runtime class is
        // translated. A plain edit may hold typed text that happens to be a key: with
        // admin=Verwalter in the language file, a user name "admin" would be changed.
        if (std::strcmp(child->GetRuntimeClassName(), "CEdit") == 0)
            continue;
        child->SetWindowText(Translate(child->GetWindowText()));
    }
}

std::string CInitLanguage::GetInterfacePath() const
{
    return selected_ ? std::string(selected_->folder) : std::string();
}

int CInitLanguage::GetLanguageIndex() const
{
    for (size_t i = 0; i < languages_.size(); ++i)
        if (languageName_ == languages_[i]->name)
            return static_cast<int>(i);
    // 0 is also the first language's index, so the result alone does not tell a match from a miss.
    return 0;
}

std::string CInitLanguage::GetLanguageNameAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= languages_.size())
        return {};
    return languages_[static_cast<size_t>(index)]->name;
}
