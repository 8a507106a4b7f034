// The IVS alarm picture's reading of a saved analytics record and the drawing of its overlay into
// an off-screen picture: any rule type, counts and coordinates (negative, far outside the picture,
// lists longer than the format) draw inside the picture without reading past the record. The
// input is the record's start; the rest of the record is zero. A record shorter than the format
// must draw nothing.
#include <QGuiApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/infocentre/showivsalarmpicoverlay.h"

// The system's font configuration keeps its caches until exit; it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ReadIvsRecord(data, size).known && size < kIvsRecordSize)
        __builtin_trap();
    std::vector<uint8_t> record(kIvsRecordSize, 0);
    std::memcpy(record.data(), data, size < record.size() ? size : record.size());
    const IvsRecordFields fields = ReadIvsRecord(record.data(), record.size());
    if (fields.rule.size() > 20 || fields.lower.size() > 20 || fields.trail.size() > 20 ||
        fields.directionLine.size() > 20 || fields.boxes.size() > 16)
        __builtin_trap();
    static QImage image(64, 48, QImage::Format_RGB32);
    image.fill(0);
    DrawIvsOverlay(image, fields, IvsFenceLabels{});
    return 0;
}
