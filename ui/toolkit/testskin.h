// Test fixtures of the toolkit: a skin folder written into a temporary directory (BMP files
// drawn on the spot and INI files), and a recorder for message boxes.
#pragma once

#include <QColor>
#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/profile.h"
#include "ui/toolkit/skincommon.h"

namespace qel::toolkit::testing {

struct RecordedBox {
    std::string text;
    std::string caption;
    UINT style;
};

// Installs itself as the message-box handler for its lifetime; answers IDOK.
class BoxRecorder {
public:
    BoxRecorder()
    {
        SetMessageBoxHandler([this](const std::string& text, const std::string& caption, UINT style) {
            boxes.push_back({text, caption, style});
            return 1;
        });
    }
    ~BoxRecorder() { SetMessageBoxHandler(nullptr); }
    std::vector<RecordedBox> boxes;
};

// A root folder with Interface\Test\ under it; files are written on demand.
class SkinFolder {
public:
    SkinFolder()
    {
        root_ = std::filesystem::temp_directory_path() /
                ("qel-skin-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(root_ / "Interface" / "Test");
    }
    ~SkinFolder() { std::filesystem::remove_all(root_); }
    std::string Root() const { return root_.string() + "/"; }
    std::string Set() const { return "Interface\\Test"; }
    std::string SetPath() const { return (root_ / "Interface" / "Test").string(); }
    // A BMP of a solid colour (with a magenta block at the top-left corner when keyed).
    void Image(const std::string& name, int w, int h, QColor color, bool keyed = false) const
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(color);
        if (keyed)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    image.setPixel(x, y, qRgb(255, 0, 255));
        image.save(QString::fromStdString(SetPath() + "/" + name), "BMP");
    }
    void Write(const std::string& file, const std::string& section, const std::string& key,
               const std::string& value) const
    {
        WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), (SetPath() + "/" + file).c_str());
    }

private:
    std::filesystem::path root_;
    static inline int counter_ = 0;
};

}  // namespace qel::toolkit::testing
