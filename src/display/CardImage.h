#pragma once

#include "display/Picture.h"

#include <QImage>
#include <QString>
#include <string>

// A picture decoded for the card: null with a reason when there is nothing to show.
struct CardImage {
    QImage image;
    QString error;
};

// Reads the picture at path (a local file name) and scales it down, keeping its
// proportions, to fit in fit. Bitmaps and JPEG files go through the toolkit-free
// loaders; PNG files through Qt's reader. Runs on any thread.
CardImage DecodeCardImage(const std::string& path, PictureBox fit);
