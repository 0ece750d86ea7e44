#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

// A name without blanks of at most 10 bytes stays; any other is trimmed and cut to
// its first 7 and its last 4 bytes (taken independently, so short names overlap).
std::string ShortName(std::string_view fileName);

// One attached file, read whole and held base64-encoded until it is written.
class CEncodedAttachment {
public:
    // Reads and encodes the file; a second load first drops the previous text.
    // False when the file cannot be read (the caller tells the user).
    bool LoadFromFile(const QString& path);

    // The file's name without its folder, as bytes of the file system.
    const std::string& FileName() const { return fileName_; }
    // The name written into the part header.
    std::string ShortName() const { return ::ShortName(fileName_); }

    const std::string& EncodedText() const { return encoded_; }
    std::size_t EncodedLength() const { return encoded_.size(); }
    // Frees the encoded text once it has been written.
    void Release();

    // Used by the loader and by tests that need no file.
    void SetEncoded(std::string fileName, std::string_view content);

private:
    std::string fileName_;
    std::string encoded_;
};
