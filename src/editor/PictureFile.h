#pragma once

#include <QString>
#include <QStringList>

// What the entry editor knows about the file a Picture box names. No widgets.

// The picture chooser's filters: every kind the card shows together first, then each kind.
QStringList PictureFilters();

// Where the picture chooser opens: the folder of the current picture while that folder
// exists, else the user's pictures folder, else the home folder.
QString PictureStartFolder(const QString& currentPicture);

// The warning the editor shows beside the Picture box, empty when there is nothing to
// say: no picture at all, or a file that can be read. Paths are taken as the card takes
// them, relative ones from the working directory.
QString PictureFileWarning(const QString& picture);
