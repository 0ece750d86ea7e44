#pragma once

#include <QFileDevice>
#include <QFileInfo>

// Contacts are personal: a file Orvanta makes with them is for its owner's eyes only,
// while a file that is there already keeps the mode its owner gave it.
namespace store {

// Whether path names a file now, to be asked before a save replaces it.
inline bool FileExists(const QString& path) {
    return QFileInfo(path).exists();
}

// Called on the open file before it takes its final name.
inline bool MakeOwnerOnly(QFileDevice& file, bool existed) {
    return existed || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace store
