// The language and interface sets installed beside the program, the pair the settings select, and
// the translation of texts and dialogs. The program's own texts are English and are the keys of
// the language files' [String] section, so a missing translation leaves the English text.
//
// Threads: built and selected on the UI thread at start-up before other threads exist; read-only
// afterwards, from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CWnd;

struct _LANGUAGE_TYPE {
    char file[64];    // "Language\" and the file name, relative to the root
    char name[64];    // the file name up to its first "."
    char author[64];  // [Info] "Author"
};

struct _INTERFACE_TYPE {
    char name[64];             // the folder name
    char folder[128];          // "Interface\" and the name, relative to the root
    _LANGUAGE_TYPE* language;  // bound by the selection, else null
};

class CInitLanguage {
public:
    static CInitLanguage* GetInstance();
    static void ReleaseInstance();
    // A language of its own (a test's, handed in a client context); the program's is the instance.
    CInitLanguage();
    virtual ~CInitLanguage();

    // root: the program folder with a trailing separator. Finds the languages and sets; returns 1.
    int Init(const std::string& root);
    // Reads "Language" and "Solution" of [Interface] in root + "Qel_Config.ini" and binds the
    // language to the set; true when both were found.
    bool SelectFromConfig();
    // The translation of text (the text itself when there is none), cut to 299 characters.
    std::string Translate(const std::string& text) const;
    // Translates the window's caption (when not empty) and its children's texts, except plain
    // framework edits (runtime class "CEdit"); grandchildren are not visited.
    void TranslateDialog(CWnd* wnd) const;

    const std::string& GetRootPath() const { return root_; }
    // "Interface\<set>" of the selected set; empty when none.
    std::string GetInterfacePath() const;
    std::string GetLanguageName() const { return languageName_; }
    // Position of the installed language named exactly (case matters) as the selection; 0 when none.
    int GetLanguageIndex() const;
    std::string GetLanguageNameAt(int index) const;

    const std::vector<std::unique_ptr<_LANGUAGE_TYPE>>& Languages() const { return languages_; }
    const std::vector<std::unique_ptr<_INTERFACE_TYPE>>& Interfaces() const { return interfaces_; }

private:
    void FindLanguages();
    void FindInterfaces();

    std::string root_;  // at most 255 bytes
    std::string languageName_ = "English";
    const std::string interfaceWord_ = "Interface";
    std::vector<std::unique_ptr<_LANGUAGE_TYPE>> languages_;
    std::vector<std::unique_ptr<_INTERFACE_TYPE>> interfaces_;
    _INTERFACE_TYPE* selected_ = nullptr;
};
