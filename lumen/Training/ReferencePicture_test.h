// Grabs of real Qt windows held against the reference pictures committed in testdata/gantry.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The pixels of grab that differ from the reference picture of that file name by more than 64
// in a channel (printed too). With LUMEN_WRITE_REFERENCE set the grab becomes the reference
// first. A missing reference or one of another size fails the test and answers the pixel count.
inline int PixelsDifferingFromReference(const QImage& picture, const char* name) {
    const QImage grab = picture.convertToFormat(QImage::Format_RGB32);
    const char* src = std::getenv("LUMEN_SOURCE_DIR");
    if (src == nullptr) {
        ADD_FAILURE() << "LUMEN_SOURCE_DIR is not set";
        return grab.width() * grab.height();
    }
    const QString path = QString::fromUtf8(src) + "/testdata/gantry/" + name;
    if (std::getenv("LUMEN_WRITE_REFERENCE")) EXPECT_TRUE(grab.save(path));
    QImage reference(path);
    if (reference.isNull() || reference.size() != grab.size()) {
        ADD_FAILURE() << "no reference picture of the grab's size: " << path.toStdString();
        return grab.width() * grab.height();
    }
    reference = reference.convertToFormat(QImage::Format_RGB32);
    int differ = 0;
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            QColor a(grab.pixel(x, y)), b(reference.pixel(x, y));
            differ += std::abs(a.red() - b.red()) > 64 || std::abs(a.green() - b.green()) > 64 ||
                      std::abs(a.blue() - b.blue()) > 64;
        }
    }
    std::printf("pixels differ from the reference %s: %d of %d\n", name, differ, grab.width() * grab.height());
    return differ;
}
